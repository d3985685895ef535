// The per-hop redirect policy: at most 10 redirects, secrets never follow a
// redirect to another origin, and what the next request carries.
#pragma once

#include <optional>
#include <string>

#include "send/build.h"
#include "send/url.h"

namespace zembra::send {

inline constexpr int kMaxRedirects = 10;

struct RedirectRules {
  bool follow = true;  // off: a redirect is the final response
  int most = kMaxRedirects;
};

struct RedirectPlan {
  enum class Kind {
    None,     // not a redirect: this is the final response
    Follow,   // send `target` next
    Blocked,  // cross-origin with secrets: this redirect is the final response
    TooMany,  // the most redirects allowed were followed already
    Invalid,  // a Location that cannot be followed; `problem` says why
  };
  Kind kind = Kind::None;
  Url target;
  bool crossOrigin = false;
  bool relative = false;  // the Location named no host of its own
  std::string problem;
};

// `followed`: redirects already followed during this send.
RedirectPlan planRedirect(const Url& from, int status, const std::optional<std::string>& location, bool hasSecrets,
                          int followed, RedirectRules rules = {});

// The request sent after a followed redirect of `status`; the previous one is
// taken so that a body sent again is moved, never copied.
Prepared redirected(Prepared previous, const RedirectPlan& plan, int status);

}  // namespace zembra::send
