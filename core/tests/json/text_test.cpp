#include <gtest/gtest.h>

#include "base/text.h"

namespace zembra::text {
namespace {

// Letter case changes in ASCII only: bytes of other characters are kept, so
// UTF-8 text never comes out broken, whatever the locale.
TEST(Text, CaseIsAsciiOnly) {
  EXPECT_EQ(asciiLower("Content-TYPE"), "content-type");
  EXPECT_EQ(asciiUpper("patch"), "PATCH");
  EXPECT_EQ(asciiLower("\xC3\x80Z\xC3\xA9"), "\xC3\x80z\xC3\xA9");
  EXPECT_EQ(asciiUpper("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");
  EXPECT_TRUE(equalsIgnoringAsciiCase("Example.COM", "example.com"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("example.com", "example.co"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\x80", "\xC3\xA0"));  // À and à differ beyond ASCII
}

// Trimming takes the given characters off both ends, nothing inside.
TEST(Text, TrimTakesOnlyTheEnds) {
  struct Case {
    std::string_view text, space, trimmed;
  } cases[] = {
      {"  a b  ", kWhiteSpace, "a b"}, {"\t\r\n a\n", kWhiteSpace, "a"}, {" \t ", kWhiteSpace, ""},
      {"", kWhiteSpace, ""},           {"\r a \r", kBlanks, "\r a \r"},  {" \ta\t ", kBlanks, "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text, c.space), c.trimmed) << c.text;
}

}  // namespace
}  // namespace zembra::text
