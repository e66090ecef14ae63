#pragma once

#include "support/LoopbackListener.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// A TLS server on 127.0.0.1 with a fresh self-signed certificate for 127.0.0.1 (name and address
// match, so only trust can fail). It answers any request that gets through with 200 and a body,
// and counts the handshakes that the client ended by rejecting the certificate.
class SelfSignedTlsServer
{
  public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();
    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    int Port() const { return listener_.Port(); }
    // "https://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path = "/") const;
    // Blocks until `count` connections have been dealt with in full (10 s at most), so that the counts
    // below are final; the client may return before the server has read its alert.
    void WaitUntilHandled(int count);
    int Handshakes() const { return handshakes_; }
    int CertificateRejections() const { return rejections_; }
    int RequestsAnswered() const { return answered_; }

  private:
    void Serve();

    void* context_ = nullptr; // SSL_CTX
    LoopbackListener listener_;
    std::atomic<int> handshakes_{0};
    std::atomic<int> rejections_{0};
    std::atomic<int> answered_{0};
    std::mutex mutex_;
    std::condition_variable handledChanged_;
    int handled_ = 0;
    std::thread thread_;
};

} // namespace testsupport
