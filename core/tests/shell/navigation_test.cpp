#include "shell/gtk/navigation.h"

#include <gtest/gtest.h>

namespace zembra::shell {
namespace {

// Only the asset scheme's own host counts as our page; look-alikes do not.
TEST(Navigation, OwnPages) {
  struct Case {
    const char* uri;
    bool own;
  } cases[] = {
      {"zembra://app/", true},
      {"zembra://app/index.html?x=1#token=2", true},
      {"zembra://app/assets/index.js", true},
      {"zembra://app", false},
      {"zembra://app.evil/", false},
      {"zembra://app@evil/", false},
      {"zembra://app:80/", false},
      {"zembra://other/", false},
      {"https://app/", false},
      {"https://zembra.app/bot-check", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOwnPage(c.uri), c.own) << c.uri;
}

// What frames load may start (the answer decides for the main frame); local
// files and other schemes never do.
TEST(Navigation, WhatMayStart) {
  struct Case {
    const char* uri;
    bool starts;
  } cases[] = {
      {"zembra://app/", true},
      {"https://zembra.app/bot-check", true},
      {"HTTPS://ZEMBRA.APP/", true},
      {"http://127.0.0.1:8080/", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"data:text/html,hi", true},
      {"blob:https://zembra.app/0f3c", true},
      {"file:///etc/passwd", false},
      {"zembra://other/", false},
      {"zembra://app", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"mailto:someone@example.com", false},
      {"httpsx://example.com/", false},
      {"https", false},
      {"//zembra.app/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mayStartNavigation(c.uri), c.starts) << c.uri;
}

}  // namespace
}  // namespace zembra::shell
