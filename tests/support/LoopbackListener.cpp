#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

LoopbackListener::LoopbackListener()
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in `address` leaves the choice of port to bind; getsockname then writes the chosen
    // port back into `address`.
    socklen_t length = sizeof address;
    int pipeEnds[2];
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(pipeEnds) != 0) {
        throw std::runtime_error("LoopbackListener: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
}

LoopbackListener::~LoopbackListener()
{
    close(listener_);
    close(wakeRead_);
    close(wakeWrite_);
}

int LoopbackListener::Accept()
{
    for (;;) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // The wake byte is never read, so once Stop has run every later Accept returns -1 at once.
        if (poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN) != 0) {
            return -1;
        }
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            return connection;
        }
    }
}

void LoopbackListener::Stop()
{
    const char stop = 1;
    [[maybe_unused]] auto written = write(wakeWrite_, &stop, 1);
}

} // namespace testsupport
