/*
 * Tests the process-wide abort switch of PerformHttpTransfer against a local server. While the
 * switch is on, a new transfer fails without the server seeing any request. A transfer already
 * waiting on an answer the server holds back ends as soon as the switch turns on.
 */
#include "platform/HttpTransfer.h"
#include "support/Gate.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;

namespace {

platform::HttpTransferRequest Get(const std::string& url)
{
    platform::HttpTransferRequest request;
    request.url = url;
    return request;
}

} // namespace

class HttpAbortTest : public ::testing::Test
{
protected:
    // The switch is global, so without this reset a test that stopped early would leave every
    // later transfer failing.
    void TearDown() override { platform::SetHttpTransfersAborted(false); }
};

TEST_F(HttpAbortTest, NewTransfersFailAtOnceWithoutReachingTheServer)
{
    testsupport::LocalHttpServer server;
    server.Respond("/x", 200, "body");
    platform::SetHttpTransfersAborted(true);
    const platform::HttpTransferResult result = platform::PerformHttpTransfer(Get(server.Url("/x")));
    EXPECT_FALSE(result.received);
    EXPECT_EQ(server.RequestCount(), 0u);

    platform::SetHttpTransfersAborted(false);
    EXPECT_TRUE(platform::PerformHttpTransfer(Get(server.Url("/x"))).received);
}

TEST_F(HttpAbortTest, ATransferWaitingForAnAnswerEnds)
{
    testsupport::Gate answer;
    testsupport::LocalHttpServer server;
    testsupport::GateOpener opener{answer}; // declared after the server: opens before it shuts down
    server.On("/slow", [answer](const httplib::Request&, httplib::Response& response) {
        answer.Wait();
        response.set_content("late", "text/plain");
    });
    // No time-out of its own: only the abort can end this transfer before the server answers.
    auto transfer = std::async(std::launch::async, [&] {
        return platform::PerformHttpTransfer(Get(server.Url("/slow")));
    });
    // Waits until the server has taken the request, so the abort hits a transfer in progress
    // rather than one not yet started.
    while (server.RequestCount() == 0)
        std::this_thread::sleep_for(5ms);
    platform::SetHttpTransfersAborted(true);
    // The server's handler is still blocked on the gate here; it is released only when the opener
    // goes out of scope.
    EXPECT_FALSE(transfer.get().received);
}
