#include "support/SelfSignedTlsServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

SSL_CTX* MakeContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // -60 and 86400 seconds: valid from one minute before now to one day after.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, altName, -1);
    X509_EXTENSION_free(altName);
    X509_sign(cert, key, EVP_sha256());

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const bool ready =
        SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    // The context keeps its own references to the certificate and key, so the local ones are freed
    // here.
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ready) {
        SSL_CTX_free(context);
        throw std::runtime_error("SelfSignedTlsServer: cannot make a certificate");
    }
    return context;
}

bool IsCertificateAlert(unsigned long error)
{
    const int reason = ERR_GET_REASON(error);
    return reason == SSL_R_TLSV1_ALERT_UNKNOWN_CA || reason == SSL_R_SSLV3_ALERT_BAD_CERTIFICATE ||
           reason == SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN;
}

} // namespace

SelfSignedTlsServer::SelfSignedTlsServer() : context_(MakeContext())
{
    thread_ = std::thread([this] { Serve(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer()
{
    listener_.Stop();
    thread_.join();
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string SelfSignedTlsServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(listener_.Port()) + path;
}

void SelfSignedTlsServer::WaitUntilHandled(int count)
{
    std::unique_lock lock(mutex_);
    handledChanged_.wait_for(lock, std::chrono::seconds(10), [&] { return handled_ >= count; });
}

void SelfSignedTlsServer::Serve()
{
    for (int connection; (connection = listener_.Accept()) >= 0;) {
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
        SSL_set_fd(ssl, connection);
        // Clears earlier errors on this thread so that ERR_peek_last_error below reads only what
        // this handshake left.
        ERR_clear_error();
        ++handshakes_;
        if (SSL_accept(ssl) == 1) {
            // Only a client that trusts the certificate gets this far.
            char request[4096];
            // Only the first read is looked at; whatever it holds gets the same fixed answer.
            if (SSL_read(ssl, request, sizeof request) > 0) {
                static const char kAnswer[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret";
                SSL_write(ssl, kAnswer, sizeof kAnswer - 1);
                ++answered_;
            }
            SSL_shutdown(ssl);
        } else if (IsCertificateAlert(ERR_peek_last_error())) {
            ++rejections_;
        }
        SSL_free(ssl);
        close(connection);
        // Counted last, after the socket is closed, so a waiter that sees `handled_` reach its
        // count also sees the other counts final.
        std::lock_guard lock(mutex_);
        ++handled_;
        handledChanged_.notify_all();
    }
}

} // namespace testsupport
