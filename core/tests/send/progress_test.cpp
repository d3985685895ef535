// Progress of a send: told at most ten times a second, only past a megabyte,
// with the last byte always told; over real exchanges both ways.
#include "send/progress.h"

#include <gtest/gtest.h>

#include <thread>

#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::Direction;
using send::Progress;
using send::ProgressMeter;
using std::chrono::milliseconds;

constexpr int64_t kMiB = 1 << 20;

TEST(ProgressMeter, ToldAtMostEveryTenthOfASecondAndOnlyPastAMegabyte) {
  std::vector<Progress> told;
  ProgressMeter meter([&](const Progress& p) { told.push_back(p); });
  auto t0 = ProgressMeter::Clock::now();
  struct Step {
    int atMs;
    Direction direction;
    int64_t done, total;
    bool told;  // intent
  } steps[] = {
      {0, Direction::Upload, 1000, 2000, false},       // small upload: never told
      {200, Direction::Upload, 2000, 2000, false},     // nor its end
      {300, Direction::Download, kMiB / 2, 0, false},  // under a megabyte, length unknown
      {400, Direction::Download, kMiB + 1, 0, true},   // past it
      {450, Direction::Download, kMiB + 2, 0, false},  // too soon after
      {501, Direction::Download, kMiB + 3, 0, true},   // a tenth later
      {502, Direction::Download, kMiB + 3, 0, false},  // nothing new
      {600, Direction::Download, 0, 3 * kMiB, false},  // nothing moved
  };
  for (const Step& step : steps) {
    size_t before = told.size();
    meter.update(step.direction, step.done, step.total, t0 + milliseconds(step.atMs));
    EXPECT_EQ(told.size(), before + (step.told ? 1 : 0)) << "at " << step.atMs;
  }
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].done, kMiB + 1);
  EXPECT_FALSE(told[0].total.has_value());
  EXPECT_DOUBLE_EQ(told[1].elapsedMs, 201);  // from the download's first byte, at 300

  // A known length: announced past a megabyte it counts from the first byte,
  // and the end is told however soon it comes.
  std::vector<Progress> big;
  ProgressMeter known([&](const Progress& p) { big.push_back(p); });
  known.update(Direction::Upload, 10, 2 * kMiB, t0);
  known.update(Direction::Upload, 2 * kMiB, 2 * kMiB, t0 + milliseconds(1));
  ASSERT_EQ(big.size(), 2u);
  EXPECT_EQ(big[1].done, 2 * kMiB);
  EXPECT_EQ(big[1].total, 2 * kMiB);
  EXPECT_EQ(big[1].direction, Direction::Upload);
}

// Both directions of one exchange, paced so that several reports fall due.
TEST(ProgressMeter, ReportsARealUploadAndDownload) {
  constexpr size_t kSize = 3 * kMiB;
  testing::TestServer server([](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/small") return void(c.write(testing::answer(200, "small")));
    c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n");
    std::string chunk(kSize / 8, 'x');
    for (int i = 0; i < 8 && !c.stopping(); ++i) {
      c.write(chunk);
      std::this_thread::sleep_for(milliseconds(50));
    }
  });
  auto client = testing::testClient();
  std::vector<Progress> told;
  auto record = [&](const Progress& p) { told.push_back(p); };

  send::Request request = testing::get(server.url("/big"));
  request.method = "POST";
  request.body = std::string(kSize, 'u');
  CancelToken context;
  auto response = client->Send(context, std::move(request), record);
  ASSERT_TRUE(response.ok()) << response.error().message;
  ASSERT_EQ(server.received().at(0).body.size(), kSize);

  std::vector<Progress> down, up;
  for (const Progress& p : told) (p.direction == Direction::Download ? down : up).push_back(p);
  ASSERT_FALSE(up.empty());
  EXPECT_EQ(up.back().done, static_cast<int64_t>(kSize));
  EXPECT_EQ(up.back().total, static_cast<int64_t>(kSize));
  ASSERT_GE(down.size(), 3u);  // the answer takes about 400 ms
  for (size_t i = 1; i < down.size(); ++i) EXPECT_GT(down[i].done, down[i - 1].done);
  EXPECT_EQ(down.back().done, static_cast<int64_t>(kSize));
  EXPECT_EQ(down.back().total, static_cast<int64_t>(kSize));
  EXPECT_GT(down.back().elapsedMs, 200);

  told.clear();
  CancelToken quiet;
  ASSERT_TRUE(client->Send(quiet, testing::get(server.url("/small")), record).ok());
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace zembra
