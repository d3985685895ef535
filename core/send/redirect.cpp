#include "send/redirect.h"

#include <algorithm>

#include "send/wire_text.h"

namespace zembra::send {
namespace {

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

RedirectPlan planRedirect(const Url& from, int status, const std::optional<std::string>& location, bool hasSecrets,
                          int followed, RedirectRules rules) {
  RedirectPlan plan;
  if (!rules.follow || !isRedirectStatus(status) || !location) return plan;
  auto target = resolveReference(from, *location);
  if (!target) {
    plan.kind = RedirectPlan::Kind::Invalid;
    plan.problem = "failed to parse Location header \"" + wireText(*location) + "\": " + target.error().message;
    return plan;
  }
  if (followed >= rules.most) {
    plan.kind = RedirectPlan::Kind::TooMany;
    return plan;
  }
  plan.target = std::move(target).value();
  plan.crossOrigin = !sameOrigin(from, plan.target);
  plan.relative = !namesAuthority(*location);
  if (plan.crossOrigin && hasSecrets) {
    plan.kind = RedirectPlan::Kind::Blocked;
    return plan;
  }
  if (plan.target.scheme != "http" && plan.target.scheme != "https") {
    plan.kind = RedirectPlan::Kind::Invalid;
    plan.problem = "unsupported protocol scheme \"" + plan.target.scheme + "\"";
    return plan;
  }
  plan.kind = RedirectPlan::Kind::Follow;
  return plan;
}

Prepared redirected(Prepared previous, const RedirectPlan& plan, int status) {
  Prepared next = std::move(previous);
  Url from = std::move(next.url);
  next.url = plan.target;
  // Credentials written in the URL stay with their origin, as an
  // Authorization header does; a Location that writes its own has those.
  if (!plan.crossOrigin && from.hasCredentials && !next.url.hasCredentials) {
    next.url.user = std::move(from.user);
    next.url.password = std::move(from.password);
    next.url.hasCredentials = true;
  }
  if (status == 301 || status == 302 || status == 303) {
    if (next.method != "GET" && next.method != "HEAD") next.method = "GET";
    next.body.reset();
    next.form.reset();
    next.file.reset();
  }
  // The engine's own authorisation, like an Authorization header, stays with its origin.
  if (plan.crossOrigin) next.auth.reset();
  // A Host of the user's own applies to the host it was written for.
  if (!plan.relative) next.host.reset();
  std::erase_if(next.headers, [&](const Header& h) {
    if (h.name == "Referer") return true;
    return plan.crossOrigin && (h.name == "Authorization" || h.name == "Proxy-Authorization" || h.name == "Cookie");
  });
  return next;
}

}  // namespace zembra::send
