#include "shell/gtk/navigation.h"

#include <algorithm>

#include "base/text.h"

namespace zembra::shell {
namespace {

std::string lowerScheme(std::string_view uri) {
  std::string scheme;
  for (char c : uri) {
    if (c == ':') return scheme;
    bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return "";
    scheme += text::asciiLower(c);
  }
  return "";
}

// "scheme://host[:port]" in lower case; "" for an address without one.
std::string originOf(std::string_view uri) {
  auto separator = uri.find("://");
  if (separator == std::string_view::npos) return "";
  auto end = uri.find_first_of("/?#", separator + 3);
  return text::asciiLower(uri.substr(0, end));
}

struct Guard {
  std::string webAppUrl;
};

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(request);
      SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
      const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
      if (!uri || !mayStartNavigation(uri, referer ? referer : "", static_cast<Guard*>(data)->webAppUrl)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;  // the content policy decides for frames
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Links meant for the user's browser go through the core's methods.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (uri && isOwnPage(uri)) return FALSE;
      // Ignoring the answer leaves the current page as it is.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

bool isOwnPage(std::string_view uri) { return uri.starts_with("zembra://app/"); }

bool mayStartNavigation(std::string_view uri, std::string_view referer, std::string_view webAppUrl) {
  if (isOwnPage(uri) || uri == "about:srcdoc") return true;
  std::string scheme = lowerScheme(uri);
  if (scheme != "http" && scheme != "https") return false;
  // A page in a frame (the bot check's, or one it holds) asked for it.
  if (!referer.empty() && !isOwnPage(referer)) return true;
  // Our page (which may send no referrer at all) loads frames from the web
  // application only; anything else it asks for would replace it.
  return !originOf(uri).empty() && originOf(uri) == originOf(webAppUrl);
}

void guardNavigation(WebKitWebView* view, std::string webAppUrl) {
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decide), new Guard{std::move(webAppUrl)},
      [](gpointer guard, GClosure*) { delete static_cast<Guard*>(guard); }, GConnectFlags{});
}

}  // namespace zembra::shell
