// An OAuth 2.0 authorization server on 127.0.0.1 for the tests: it checks
// client authentication (Basic or in the body), scopes, PKCE verifiers and
// redirect addresses the way a strict server does, issues tokens that expire,
// and can be told to misbehave (a web page, an answer without a token).
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zembra::testing {

struct OAuthServerOptions {
  std::string clientId = "zembra";
  std::string clientSecret = "s3cr3t-client";
  std::string username = "alice";
  std::string password = "wonderland";
  std::set<std::string> scopes{"read", "write"};
  double lifetimeSeconds = 3600;  // of each access token
  // Device code: polls answered "authorization_pending" before the answer
  // below; -1 keeps it pending for ever.
  int pendingPolls = 2;
  double deviceInterval = 0.05;
  double deviceLifetime = 2;
};

enum class Misbehaviour {
  None,
  WebPage,          // the token endpoint answers with an HTML page
  NoAccessToken,    // a JSON answer without access_token
  DenyConsent,      // the authorization endpoint sends the browser back with access_denied
  DenyDevice,       // the device is refused (access_denied)
  RegisteredOther,  // the code was issued for another registered redirect address
  EchoSecret,       // an error that repeats the client secret it was sent
};

// A request the token endpoint received, as its form.
struct TokenCall {
  std::map<std::string, std::string> form;
  std::string authorization;  // the header, empty when none
};

class OAuthServer {
 public:
  explicit OAuthServer(OAuthServerOptions options = {});
  ~OAuthServer();
  OAuthServer(const OAuthServer&) = delete;
  OAuthServer& operator=(const OAuthServer&) = delete;

  std::string url(std::string_view path = "") const;
  void misbehave(Misbehaviour misbehaviour);

  std::vector<TokenCall> tokenCalls() const;
  // The redirect addresses the authorization endpoint was asked to send to.
  std::vector<std::string> redirects() const;
  // Whether `token` is a valid, unexpired access token it issued.
  bool accepts(const std::string& token) const;

 private:
  void authorize(const httplib::Request& request, httplib::Response& response);
  void token(const httplib::Request& request, httplib::Response& response);
  void device(const httplib::Request& request, httplib::Response& response);
  void resource(const httplib::Request& request, httplib::Response& response);
  // The client named and proven by the request; false when it answered already.
  bool clientProven(const httplib::Request& request, httplib::Response& response);
  bool scopeAllowed(const std::string& scope) const;
  void issue(httplib::Response& response, const std::string& scope);

  struct Code {
    std::string challenge, redirect, scope;
  };
  struct Device {
    int polls = 0;
  };

  OAuthServerOptions options_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  Misbehaviour misbehaviour_ = Misbehaviour::None;
  int issued_ = 0;
  std::map<std::string, Code> codes_;
  std::map<std::string, Device> devices_;
  std::set<std::string> refreshTokens_;
  std::map<std::string, std::chrono::steady_clock::time_point> accessTokens_;
  std::vector<TokenCall> tokenCalls_;
  std::vector<std::string> redirects_;
};

// Sends an error answer of RFC 6749 (5.2).
void oauthError(httplib::Response& response, int status, const std::string& error, const std::string& description);

}  // namespace zembra::testing
