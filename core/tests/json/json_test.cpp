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
      // A lone surrogate escape (JSON.stringify writes one so) names no
      // character and is read as U+FFFD, in values and names alike.
      {R"("\ud800")", "\"\xef\xbf\xbd\""},
      {R"("\udc00x")", "\"\xef\xbf\xbdx\""},
      {R"("a\uDBFF\u0041")",
       "\"a\xef\xbf\xbd"
       "A\""},
      {R"("\ud83d\ud83d\ude00")", "\"\xef\xbf\xbd\xf0\x9f\x98\x80\""},
      {R"("\ude00\ud83d")", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {R"({"\ud800":1})", "{\"\xef\xbf\xbd\":1}"},
      {R"("\\ud800")", R"("\\ud800")"},  // an escaped backslash, then plain letters
      {R"("\/")", R"("/")"},
      {"\"\x7f \xe2\x80\xa8 \xe2\x80\xa9\"", "\"\x7f \xe2\x80\xa8 \xe2\x80\xa9\""},  // DEL, U+2028, U+2029 as they are
      {R"("\u007f\u2028")", "\"\x7f\xe2\x80\xa8\""},
      {R"("\u0000")", R"("\u0000")"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"true", "true"},
      {"null", "null"},
      {"12", "12"},
      {R"([[],{}])", R"([[],{}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(roundTrip(c.input), c.canonical) << c.input;
}

// Text written before goes out as it is, inside whatever holds it.
TEST(Json, RawTextIsWrittenAsItIs) {
  Value record{Object{}};
  record.set("b", Array{Raw{R"({"z":1,"a":"\u0001"})"}, Raw{"[]"}});
  record.set("a", Raw{"null"});
  EXPECT_EQ(write(record), R"({"a":null,"b":[{"z":1,"a":"\u0001"},[]]})");
}

// Malformed input is an error, never silently repaired.
TEST(Json, RejectsMalformedInput) {
  const char* cases[] = {
      "",                  // nothing
      "{",                 // unterminated
      "[1,]",              // trailing comma
      "{\"a\" 1}",         // missing colon
      "01",                // leading zero
      "1.",                // fraction without digits
      "\"\xff\"",          // invalid UTF-8
      "[1] [2]",           // trailing content
      "nul",               // broken atom
      "\"a\x01\"",         // raw control character
      "\"\xed\xa0\x80\"",  // an encoded surrogate is not UTF-8
      "\"\xc0\xaf\"",      // overlong encoding
      "{\"a\":1,}",        // trailing comma in an object
      "\"\\x\"",           // unknown escape
      "NaN",               // not a JSON number
  };
  for (const char* c : cases) EXPECT_FALSE(parse(c).ok()) << c;
}

// Nesting is bounded, so a hostile text cannot exhaust the stack.
TEST(Json, NestingLimit) {
  auto nested = [](size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_TRUE(parse(nested(kMaxDepth, '[', ']')).ok());
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"one level too deep", nested(kMaxDepth + 1, '[', ']')},
      {"ten thousand lists", nested(10000, '[', ']')},
      {"unterminated", std::string(100000, '[')},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse(c.text).ok()) << c.what;
  std::string objects;
  for (int i = 0; i < 10000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(10000, '}');
  auto deepObjects = parse(objects);
  ASSERT_FALSE(deepObjects.ok());
  EXPECT_NE(deepObjects.error().message.find("nested more than 512 levels"), std::string::npos)
      << deepObjects.error().message;
}

// A large object keeps its members in order and its last value for a repeated name.
TEST(Json, LargeObjects) {
  std::string text = "{";
  for (int i = 0; i < 100000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k5\":\"last\",\"k99999\":true}";
  auto parsed = parse(text);
  ASSERT_TRUE(parsed.ok());
  const Object& members = parsed->asObject();
  ASSERT_EQ(members.size(), 100000u);
  EXPECT_EQ(members[0].first, "k0");
  EXPECT_EQ(members[5].second, Value("last"));
  EXPECT_EQ(members[99999].second, Value(true));
}

// Strings are scanned eight bytes at a time: every byte that must be
// escaped, and the bytes next to it that must not, are written the same at
// every offset within and across those words, and the size measured before
// writing is the size written. simdjson reads each text back to the string.
TEST(Json, StringsAreEscapedAtEveryOffset) {
  std::vector<std::string> pieces;
  for (int byte = 0; byte < 0x80; ++byte) pieces.emplace_back(1, static_cast<char>(byte));
  for (const char* character : {"\xc3\xa9", "\xe2\x80\xa8", "\xf0\x9f\x98\x80"}) pieces.emplace_back(character);
  for (size_t before = 0; before <= 17; ++before) {
    for (size_t after = 0; after <= 9; ++after) {
      for (const std::string& piece : pieces) {
        // The piece, then a quote that must be escaped too, among plain letters.
        std::string text = std::string(before, 'a') + piece + "\"" + std::string(after, 'b');
        std::string written;
        writeString(written, text);
        ASSERT_EQ(writtenStringSize(text), written.size()) << written;
        auto back = parse(written);
        ASSERT_TRUE(back.ok()) << written;
        ASSERT_EQ(back->asString(), text);
      }
    }
  }
  // Only what JSON requires is escaped, wherever it falls.
  std::string text = "0123456\"89abcde\\\x01\x7f/<\n";
  std::string written;
  writeString(written, text);
  EXPECT_EQ(written, R"("0123456\"89abcde\\\u0001)"
                     "\x7f"
                     R"(/<\n")");
  // The whole text is measured before it is written, members and items too.
  Value document(Object{{"b", Value(Array{Value("x\ty"), Value(nullptr), Value(false), Value(Number{"-1.5"})})},
                        {"a\"", Value(true)}});
  EXPECT_EQ(write(document), R"({"a\"":true,"b":["x\ty",null,false,-1.5]})");
}

// The search for \u escapes runs eight bytes at a time too: a lone surrogate
// is found at every offset, and an escaped backslash before a u never is.
TEST(Json, LoneSurrogatesAreFoundAtEveryOffset) {
  for (size_t before = 0; before <= 17; ++before) {
    std::string padding(before, 'a');
    auto lone = parse("\"" + padding + "\\ud800bbbbb\"");
    ASSERT_TRUE(lone.ok()) << before;
    EXPECT_EQ(lone->asString(), padding + "\xef\xbf\xbd" + "bbbbb") << before;
    auto paired = parse("\"" + padding + "\\ud83d\\ude00\"");
    ASSERT_TRUE(paired.ok()) << before;
    EXPECT_EQ(paired->asString(), padding + "\xf0\x9f\x98\x80") << before;
    auto escaped = parse("\"" + padding + "\\\\ud800\"");
    ASSERT_TRUE(escaped.ok()) << before;
    EXPECT_EQ(escaped->asString(), padding + "\\ud800") << before;
  }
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
