#pragma once

namespace testsupport {

// A listening TCP socket on 127.0.0.1 with a random port, for test servers that serve on a thread of
// their own: Accept blocks until a connection arrives or Stop is called from another thread.
class LoopbackListener
{
  public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    // A connected socket that the caller closes, or -1 once stopped.
    int Accept();
    void Stop();

  private:
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
};

} // namespace testsupport
