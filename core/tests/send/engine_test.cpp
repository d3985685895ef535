// Many sends at once through the one multi handle: each gets its own answer,
// whichever thread happens to drive, and a cancel ends only its own send.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;

TEST(Engine, ConcurrentSendsEachGetTheirOwnAnswer) {
  testing::TestServer server([](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/slow") {
      c.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
      while (!c.stopping() && c.write("x")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return;
    }
    c.write(answer(200, request.target));
  });
  auto client = testing::testClient();
  constexpr int kThreads = 16, kSends = 25;
  std::atomic<int> wrong{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kSends; ++i) {
        std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        auto response = testing::sendOnce(*client, testing::get(server.url(path)));
        if (!response || response->body != path) ++wrong;
      }
    });

  // Meanwhile slow sends are cancelled one after another.
  for (int round = 0; round < 5; ++round) {
    CancelToken context;
    size_t before = server.received().size();
    std::thread canceller([&] {
      auto isSlow = [&] {
        auto all = server.received();
        for (size_t i = before; i < all.size(); ++i)
          if (all[i].target == "/slow") return true;
        return false;
      };
      while (!isSlow()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      context.cancel();
    });
    auto slow = client->Send(context, testing::get(server.url("/slow")));
    canceller.join();
    ASSERT_FALSE(slow.ok());
    EXPECT_EQ(slow.error().code, "cancelled");
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(wrong.load(), 0);

  // Afterwards a lone send still works.
  auto last = testing::sendOnce(*client, testing::get(server.url("/last")));
  ASSERT_TRUE(last.ok()) << last.error().message;
  EXPECT_EQ(last->body, "/last");
}

}  // namespace
}  // namespace zembra
