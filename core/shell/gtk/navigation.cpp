#include "shell/gtk/navigation.h"

#include <array>
#include <string>

namespace zembra::shell {
namespace {

std::string lowerScheme(std::string_view uri) {
  std::string scheme;
  for (char c : uri) {
    if (c == ':') return scheme;
    bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return "";
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return "";
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (!uri || !mayStartNavigation(uri)) {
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

bool mayStartNavigation(std::string_view uri) {
  if (isOwnPage(uri)) return true;
  static constexpr std::array<std::string_view, 5> kFrameSchemes{"https", "http", "about", "data", "blob"};
  std::string scheme = lowerScheme(uri);
  for (std::string_view allowed : kFrameSchemes)
    if (scheme == allowed) return true;
  return false;
}

void guardNavigation(WebKitWebView* view) { g_signal_connect(view, "decide-policy", G_CALLBACK(decide), nullptr); }

}  // namespace zembra::shell
