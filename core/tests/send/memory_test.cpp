// Running out of memory while an answer streams in fails that send only: the
// failure never crosses libcurl, and the same client sends on. A test of its
// own, as it caps this process's address space.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

size_t addressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) * 1024;
  return 0;
}

TEST(OutOfMemory, ASendThatRunsOutFailsAloneAndTheClientGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space cap";
#endif
  const std::string big(45 * 1024 * 1024, 'm');
  testing::TestServer server([&](const testing::Received& request, testing::Connection& c) {
    c.write(testing::answer(200, request.target == "/big" ? std::string_view(big) : std::string_view("small")));
  });
  auto client = testing::testClient();
  // The connection, the server's thread for it and the client's own are made
  // before the cap, which then leaves no room for the 45 MB body.
  ASSERT_TRUE(testing::sendOnce(*client, testing::get(server.url("/small"))).ok());
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &original), 0);
  rlimit capped = original;
  capped.rlim_cur = addressSpaceBytes() + 24 * 1024 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &capped), 0);
  auto response = testing::sendOnce(*client, testing::get(server.url("/big")));
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &original), 0);

  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, "upstream");
  EXPECT_EQ(response.error().message, "There was not enough memory to read the response.");
  auto next = testing::sendOnce(*client, testing::get(server.url("/small")));
  ASSERT_TRUE(next.ok()) << next.error().message;
  EXPECT_EQ(next->body, "small");
}

}  // namespace
}  // namespace zembra
