/*
 * Checks that decoding undoes encoding for 0 to 299 bytes, and that malformed text is refused.
 */
#include <gtest/gtest.h>

#include "base/base64.h"

namespace zembra::base64 {
namespace {

TEST(Base64, RoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    auto decoded = decode(encode(bytes));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, bytes);
    // 37 is odd, so the first 256 bytes appended take each value once.
    bytes += static_cast<char>(i * 37);
  }
  EXPECT_EQ(encode("hello"), "aGVsbG8=");
}

TEST(Base64, RejectsNonStandardText) {
  const char* cases[] = {"aGVsbG8", "aGVs bG8=", "aGVsbG8-", "a===", "aG=v", "aGVsbG8=aGVs", "*AAA"};
  for (const char* c : cases) EXPECT_FALSE(decode(c).ok()) << c;
}

}  // namespace
}  // namespace zembra::base64
