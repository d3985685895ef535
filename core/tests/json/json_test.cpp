#include <gtest/gtest.h>

#include "json/parse.h"
#include "json/write.h"

namespace zembra::json {
namespace {

std::string roundTrip(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return "error: " + parsed.error().message;
  return write(*parsed);
}

// Canonical form: compact, members sorted by bytes, numbers as written.
TEST(Json, CanonicalWriting) {
  struct Case {
    const char* input;
    const char* canonical;
  } cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"( { "z" : [ 1 , 2.50 , -0, 1e400 ] } )", R"({"z":[1,2.50,-0,1e400]})"},
      {R"({"é":1,"z":2,"Z":3})", R"({"Z":3,"z":2,"é":1})"},
      {R"("<a href=\"x\">&amp;</a>")", R"("<a href=\"x\">&amp;</a>")"},
      {R"("tab\tnew\nline\u0001\u001f")", R"("tab\tnew\nline\u0001\u001f")"},
      {R"("\u00e9\ud83d\ude00")", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {R"("\/")", R"("/")"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"true", "true"},
      {"null", "null"},
      {"12", "12"},
      {R"([[],{}])", R"([[],{}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(roundTrip(c.input), c.canonical) << c.input;
}

// Malformed input is an error, never silently repaired.
TEST(Json, RejectsMalformedInput) {
  const char* cases[] = {
      "",             // nothing
      "{",            // unterminated
      "[1,]",         // trailing comma
      "{\"a\" 1}",    // missing colon
      "01",           // leading zero
      "1.",           // fraction without digits
      "\"\xff\"",     // invalid UTF-8
      "[1] [2]",      // trailing content
      "nul",          // broken atom
      "\"a\x01\"",    // raw control character
  };
  for (const char* c : cases) EXPECT_FALSE(parse(c).ok()) << c;
}

TEST(Json, NumberHelpers) {
  EXPECT_EQ(Value(Number{"42"}).toInt(), 42);
  EXPECT_EQ(Value(Number{"1e3"}).toInt(), 1000);
  EXPECT_EQ(Value(Number{"1.5"}).toInt(), std::nullopt);
  EXPECT_EQ(write(Value(millis(12.5))), "12.5");
  EXPECT_EQ(write(Value(millis(3.0))), "3");
  EXPECT_EQ(write(Value(millis(0.12345))), "0.123");
}

}  // namespace
}  // namespace zembra::json
