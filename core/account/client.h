// The client of the account service: signs in, keeps the session in the key
// ring, checks and refreshes it, signs out. It holds no session in memory:
// every operation reads the ring's "session" item afresh, so the ring is the
// only record of who is signed in.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "account/records.h"
#include "base/cancel.h"
#include "base/result.h"
#include "json/value.h"
#include "vault/ring.h"

namespace zembra::account {

inline constexpr std::string_view kSessionItem = "session";

using Clock = std::function<std::chrono::system_clock::time_point()>;

class Client {
 public:
  // Fails for an address that is not https (or http to this machine) or has
  // no host.
  static Result<std::unique_ptr<Client>> New(std::string_view base, std::string_view version, std::string_view platform,
                                             std::shared_ptr<vault::Ring> ring,
                                             Clock now = std::chrono::system_clock::now);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The stored user without asking the service; nullopt when signed out.
  Result<std::optional<User>> Current();
  // The user as the service knows them, refreshing a session close to its
  // expiry. Offline or on a confused answer the stored user stays signed in.
  Result<std::optional<User>> Check(CancelToken& context);
  Result<User> SignIn(CancelToken& context, std::string_view email, std::string_view password);
  Result<Challenge> StartCode(CancelToken& context, std::string_view email, std::string_view botToken);
  Result<User> VerifyCode(CancelToken& context, std::string_view challengeId, std::string_view code,
                          std::string_view password);
  // Forgets the session here first, then tells the service, so it works offline.
  Status SignOut(CancelToken& context);

 private:
  enum class Answer { Wanted, Ignored };

  Client(std::string base, std::string agent, std::shared_ptr<vault::Ring> ring, Clock now);

  // One exchange; the parsed answer (null when ignored) or an account error.
  Result<json::Value> call(CancelToken& context, std::string_view method, std::string_view path,
                           const std::string& token, const std::optional<json::Value>& body, Answer answer,
                           std::chrono::milliseconds limit = std::chrono::seconds(45));
  // Finishes a sign-in: stores the session the answer carries.
  Result<User> open(CancelToken& context, std::string_view path, const json::Value& body);
  Result<std::optional<Session>> load();
  Result<std::optional<Session>> read();  // callers hold mu_
  Status save(const Session& session);    // callers hold mu_
  // Change the item only while it still holds the session with `token`, so
  // a slow check never undoes a sign-in or sign-out that finished meanwhile.
  void replace(const std::string& token, const Session& session);
  Status forget(const std::string& token);

  const std::string base_;
  const std::string agent_;
  const std::shared_ptr<vault::Ring> ring_;
  const Clock now_;
  std::mutex mu_;  // serialises every read-modify-write of the session item
};

}  // namespace zembra::account
