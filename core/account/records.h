// The account records: what crosses the bridge (User, Challenge) and the
// session kept in the key ring, with their JSON forms.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace zembra::account {

// A point in time with nanoseconds, wide enough for the zero time
// 0001-01-01T00:00:00Z that stands for "the service gave no expiry".
struct Instant {
  std::chrono::sys_seconds whole = std::chrono::sys_days{std::chrono::year{1} / 1 / 1};
  int32_t nanos = 0;  // 0 to 999999999

  static Instant from(std::chrono::system_clock::time_point point);
  bool isZero() const { return *this == Instant{}; }
  Instant plus(std::chrono::seconds delta) const { return {whole + delta, nanos}; }

  friend bool operator==(const Instant&, const Instant&) = default;
  friend auto operator<=>(const Instant&, const Instant&) = default;
};

// RFC 3339 with as many fraction digits as needed, always in UTC.
std::string formatTime(const Instant& instant);
// RFC 3339 with "Z" or a numeric offset; years 0000 to 9999 once in UTC.
std::optional<Instant> parseTime(std::string_view text);

struct User {
  std::string id;
  std::string name;
  std::string email;
  friend bool operator==(const User&, const User&) = default;
};

struct Challenge {
  std::string id;
  int64_t resendAfterSeconds = 0;
};

struct Session {
  std::string token;
  Instant expiresAt;
  User user;
  friend bool operator==(const Session&, const Session&) = default;
};

json::Value toJson(const User& user);
json::Value toJson(const Challenge& challenge);

// The ring item's text: members in the order token, expiresAt, user.
std::string sessionText(const Session& session);
// nullopt for a text that is not a session; the token may still be empty.
std::optional<Session> parseSession(std::string_view text);

// Readers of the service's answers. Members the client does not know are
// ignored; a known member of the wrong type makes the answer unreadable.
Result<User> readUser(const json::Value* value);
Result<std::string> readText(const json::Value& object, std::string_view key);
// The `expiresAt` inside the answer's `session` object; zero when absent.
Result<Instant> readExpiry(const json::Value& answer);

}  // namespace zembra::account
