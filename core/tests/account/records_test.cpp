/*
 * Checks how times and sessions turn into text and back. Accepted times are parsed and then
 * written again, so one table covers both directions, and a second table lists texts that must not
 * parse. The session test compares the whole text, so member order, spacing and escaping all
 * count.
 */
#include <gtest/gtest.h>

#include "account/records.h"

namespace zembra::testing {
namespace {

using account::formatTime;
using account::parseTime;

TEST(AccountTimeTest, TimesAreWrittenInUtcWithTheFractionTheyNeed) {
  struct Case {
    const char* given;
    const char* written;
  } cases[] = {
      {"2030-01-02T03:04:05Z", "2030-01-02T03:04:05Z"},
      {"2030-01-02T03:04:05.500Z", "2030-01-02T03:04:05.5Z"},
      {"2030-01-02T03:04:05.000000001Z", "2030-01-02T03:04:05.000000001Z"},
      {"2030-01-02T03:04:05.0000000019Z", "2030-01-02T03:04:05.000000001Z"},  // past nanoseconds dropped
      {"2030-01-02T03:04:05.000Z", "2030-01-02T03:04:05Z"},
      {"2030-01-02T01:30:00+02:00", "2030-01-01T23:30:00Z"},
      {"2029-12-31T23:30:00-01:00", "2030-01-01T00:30:00Z"},
      {"2028-02-29T12:00:00Z", "2028-02-29T12:00:00Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  // An offset is taken off to reach UTC: 01:30 at +02:00 is 23:30 on the day before, and 23:30 at
  // -01:00 on 31 December is 00:30 in the next year.
  for (const auto& c : cases) {
    auto parsed = parseTime(c.given);
    ASSERT_TRUE(parsed.has_value()) << c.given;
    EXPECT_EQ(formatTime(*parsed), c.written) << c.given;
  }
  // A default Instant is the zero time, and it is written as the first moment of year 1. Sessions
  // without an expiry are stored with this text.
  EXPECT_TRUE(account::Instant{}.isZero());
  EXPECT_EQ(formatTime(account::Instant{}), "0001-01-01T00:00:00Z");
}

// Fields must be in range and fit the calendar: 2029 is no leap year, so it has no 29 February.
// The range holds after conversion too: 23:00 at -02:00 on the last day of 9999 would be 01:00 in
// year 10000.
TEST(AccountTimeTest, TextThatIsNotAnRfc3339TimeIsRefused) {
  const char* cases[] = {
      "",
      "2030-01-02",
      "2030-01-02T03:04:05",    // no zone
      "2030-01-02 03:04:05Z",   // space for T
      "2030-01-02T03:04:05.Z",  // empty fraction
      "2030-02-30T00:00:00Z",   // no such day
      "2029-02-29T00:00:00Z",
      "2030-13-01T00:00:00Z",
      "2030-01-01T24:00:00Z",
      "2030-01-01T00:60:00Z",
      "2030-01-01T00:00:60Z",
      "2030-01-01T00:00:00+2:00",
      "2030-01-01T00:00:00+24:00",
      "2030-01-01T00:00:00Zjunk",
      "9999-12-31T23:00:00-02:00",  // past year 9999 in UTC
      "+2030-01-01T00:00:00Z",
  };
  for (const char* text : cases) EXPECT_FALSE(parseTime(text).has_value()) << text;
}

TEST(AccountSessionTextTest, WritesTokenExpiryUserInThatOrderAndReadsItBack) {
  // The quote in the token and the backslash in the name make the comparison fail unless both are
  // escaped.
  account::Session session{"t\"ok", *parseTime("2030-01-02T03:04:05.25Z"), {"u1", "Ada \\ L", "ada@example.com"}};
  std::string text = account::sessionText(session);
  EXPECT_EQ(
      text,
      R"({"token":"t\"ok","expiresAt":"2030-01-02T03:04:05.25Z","user":{"id":"u1","name":"Ada \\ L","email":"ada@example.com"}})");
  auto back = account::parseSession(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, session);
  // Members it does not know, or missing ones, do not stop it.
  auto sparse = account::parseSession(R"({"user":{"id":"u1"},"token":"t","extra":[1]})");
  ASSERT_TRUE(sparse.has_value());
  // A missing expiry reads as the zero time, not as a failure.
  EXPECT_TRUE(sparse->expiresAt.isZero());
  EXPECT_EQ(sparse->user.id, "u1");
}

}  // namespace
}  // namespace zembra::testing
