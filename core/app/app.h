// The service object the interface calls through the bridge. It owns the
// request engine, the script engine, the key vault, the account client and,
// from the first successful Load until shutdown, the row store.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account/client.h"
#include "app/locations.h"
#include "app/platform.h"
#include "base/cancel.h"
#include "base/result.h"
#include "bridge/dispatcher.h"
#include "bridge/events.h"
#include "json/value.h"
#include "script/engine.h"
#include "send/body_store.h"
#include "send/client.h"
#include "socket/sessions.h"
#include "store/store.h"
#include "vault/vault.h"

namespace zembra {

inline constexpr std::string_view kVersion = "0.1.0";
// The platform word the account service sees in the User-Agent.
inline constexpr std::string_view kPlatformWord = "linux";

struct Addresses {
  std::string webApp;  // scheme and host, no trailing slash
  std::string account;
};

class App {
 public:
  App(Locations locations, Addresses addresses, Platform platform, std::unique_ptr<account::Client> account,
      std::unique_ptr<send::Client> client, std::unique_ptr<vault::Vault> vault,
      script::EngineOptions scriptOptions = {});
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // nullopt when the call was cancelled, whatever the engine answered. A
  // large transfer posts "progress" events as it goes.
  Result<std::optional<json::Value>> Send(CancelToken& context, const bridge::Events& events,
                                          const json::Value& request);
  // The workspace without its history, which LoadHistory gives.
  Result<json::Value> Load(bool dropLocked);
  // The stored history, secrets opened by the rule of the last Load.
  Result<json::Value> LoadHistory();
  Status Save(const json::Value& workspace);
  Result<bool> SaveFile(const std::string& suggestedName, const std::string& contentBase64);
  // A kept response body (the id a response of Send gave) read again:
  // {body, encoding, partial}; the code "body_gone" when it is not kept.
  Result<json::Value> ReadBody(const std::string& id);
  // The save panel, then the whole kept body copied into the file chosen;
  // false when the panel was cancelled.
  Result<bool> SaveBody(const std::string& id, const std::string& suggestedName);
  // Drops the kept bodies of every tab not in {tabs: [tab ids]}.
  Status KeepBodies(const json::Value& wanted);
  // The open panel: the chosen file's path, nothing when it was cancelled.
  Result<std::optional<std::string>> ChooseFile();
  // Whether a file to send can be read now, and its size: {readable, size}.
  json::Value FileInfo(const std::string& path);
  Result<json::Value> Account();
  Result<json::Value> CheckAccount(CancelToken& context);
  Result<json::Value> SignIn(CancelToken& context, const std::string& email, const std::string& password);
  Result<json::Value> StartEmailCode(CancelToken& context, const std::string& email, const std::string& botToken);
  Result<json::Value> VerifyEmailCode(CancelToken& context, const std::string& challengeId, const std::string& code,
                                      const std::string& password);
  Status SignOut(CancelToken& context);
  std::string WebApp() const;
  Status OpenSignUp();
  Status OpenForgotPassword();
  // Runs one script job of the page in the script helper; what went wrong
  // in the script is in the outcome.
  Result<json::Value> RunScript(CancelToken& context, const json::Value& job);
  // Starts the script helper, so that the first script does not wait for it.
  Status PrepareScripts();
  // OAuth 2.0 tokens through the request engine: client credentials,
  // password or refresh in one request; the authorization code through the
  // browser and a loopback redirect; the device code started, then polled.
  Result<json::Value> OAuth2Token(CancelToken& context, const json::Value& settings);
  Result<json::Value> OAuth2Authorize(CancelToken& context, const json::Value& settings);
  Result<json::Value> OAuth2DeviceStart(CancelToken& context, const json::Value& settings);
  Result<json::Value> OAuth2DevicePoll(CancelToken& context, const json::Value& settings, const json::Value& device);

  // A WebSocket connection, {id, url, headers, protocols, transport?}: the
  // call runs while the connection is open and answers how it ended
  // ({code, reason, byServer, error?}); a handshake that fails is its error.
  // It posts "socket-open" once the handshake passed and "socket-messages"
  // with batches of the messages in and out. Cancelling it drops the
  // connection.
  Result<json::Value> SocketOpen(CancelToken& context, const bridge::Events& events, const json::Value& connection);
  // A message to an open connection (socket/records.h has its form).
  Status SocketSend(const std::string& id, const json::Value& message);
  // Starts the closing handshake: {code, reason}.
  Status SocketClose(const std::string& id, const json::Value& close);

  // The cookie jar, as the Cookies dialog sees and edits it. Each change is
  // stored at once; each answer is the whole jar.
  Result<json::Value> Cookies();
  // `replacing`: the cookie being edited (domain, path and name), or {} for a new one.
  Result<json::Value> SetCookie(const json::Value& cookie, const json::Value& replacing);
  // Every cookie whose domain, path and name match the filter's members; an
  // empty filter matches all.
  Result<json::Value> DeleteCookies(const json::Value& filter);

  // Starts the first Load(false) on a thread of its own while the window
  // and the page are still starting. The hand-over is the relay's too
  // (web/src/native/relay.js): the first Load(false) takes the result; a Save
  // or any other Load before it drops it. Not reachable from the page.
  void preload();

  // The shutdown hook; not reachable from the page.
  void close();

  const Locations& locations() const { return locations_; }

 private:
  struct Preloaded {
    std::unique_ptr<store::Store> store;  // null when opening failed
    Result<json::Value> record;
  };
  Status openLoginPage(std::string_view tab);
  // The preload's result, once; nothing when none was started or it was taken.
  std::optional<Preloaded> takePreloaded();
  // Waits for a preload not taken and closes its store.
  void dropPreloaded();
  // With mu_ held: the jar from the store, or the jar into it when it changed.
  Status loadCookies(bool dropLocked);
  void storeCookies();
  Result<json::Value> cookieList();

  Locations locations_;
  Addresses addresses_;
  Platform platform_;
  std::unique_ptr<account::Client> account_;
  std::unique_ptr<send::Client> client_;           // one connection pool, shared by all sends
  std::unique_ptr<script::ScriptEngine> scripts_;  // sends through client_
  std::unique_ptr<vault::Vault> vault_;            // handed to the store when it opens
  send::BodyStore bodies_;                         // each tab's last response body
  socket::Sessions sockets_;                       // the open WebSocket connections
  std::mutex mu_;                                  // guards the store
  std::unique_ptr<store::Store> store_;            // from the first successful Load until close
  uint64_t storedCookies_ = 0;                     // the jar's version the store holds
  std::mutex preloadMu_;                           // guards preload_
  std::future<Preloaded> preload_;                 // last: its thread uses the members above
};

// Registers the bound methods of `app` with the dispatcher.
void bindApp(App& app, bridge::Dispatcher& dispatcher);

}  // namespace zembra
