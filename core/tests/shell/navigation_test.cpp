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

// What may start: our page, the frames our page holds (the bot check from the
// web application, the preview's srcdoc), and whatever the pages in those
// frames load; never another address our own page asks for (it would replace
// the app), nor local files, blank pages or other schemes.
TEST(Navigation, WhatMayStart) {
  const std::string web = "https://zembra.app";
  const std::string ours = "zembra://app/";
  const std::string theirs = "https://zembra.app/bot-check";
  struct Case {
    const char* uri;
    std::string referer;
    bool starts;
  } cases[] = {
      {"zembra://app/", "", true},
      {"zembra://app/index.html#token=1", ours, true},
      {"about:srcdoc", ours, true},
      {"https://zembra.app/bot-check", ours, true},
      {"https://zembra.app/bot-check", "", true},  // a secure page may send no referrer
      {"HTTPS://ZEMBRA.APP/x", ours, true},
      {"https://challenges.example/frame", theirs, true},  // what the bot check loads
      {"http://127.0.0.1:8080/", theirs, true},
      {"https://evil.example/?secret=1", ours, false},
      {"http://127.0.0.1:8080/", "", false},
      {"https://zembra.app.evil/", ours, false},
      {"https://zembra.app:8443/", ours, false},
      {"about:blank", ours, false},
      {"about:blank", theirs, false},
      {"data:text/html,hi", ours, false},
      {"blob:zembra://app/0f3c", ours, false},
      {"file:///etc/passwd", theirs, false},
      {"zembra://other/", ours, false},
      {"zembra://app", ours, false},
      {"javascript:alert(1)", ours, false},
      {"ftp://example.com/", theirs, false},
      {"mailto:someone@example.com", ours, false},
      {"httpsx://example.com/", theirs, false},
      {"//zembra.app/", ours, false},
      {"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mayStartNavigation(c.uri, c.referer, web), c.starts) << c.uri << " from " << c.referer;
}

}  // namespace
}  // namespace zembra::shell
