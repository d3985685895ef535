// The cookie jar of a workspace. libcurl's cookie engine applies the rules
// (domain, path, expiry, Secure, HttpOnly, prefixes, the public suffix list):
// each hop's handle is loaded with the jar's cookies as the engine's lines,
// and what the engine holds after the answer is taken back. The jar keeps
// them between sends, for the store and the Cookies dialog.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zembra::send {

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, without a leading dot
  std::string path;
  bool hostOnly = true;  // sent to `domain` itself only, not to names under it
  bool secure = false;
  bool httpOnly = false;
  std::optional<int64_t> expires;  // seconds since 1970 (UTC); none for a session cookie

  friend bool operator==(const Cookie&, const Cookie&) = default;
};

// libcurl's cookie line (the cookie file format's) and back; nothing for a
// line that is not one.
std::string cookieLine(const Cookie& cookie);
std::optional<Cookie> cookieFromLine(std::string_view line);

// Browsers keep no more than this of a cookie's name and value together, and
// neither does the engine.
inline constexpr size_t kMaxCookieBytes = 4096;
// Past this many, an answer's new cookies are not kept.
inline constexpr size_t kMaxCookies = 3000;

// The code of a cookie the jar refuses to be given.
inline constexpr const char* kInvalidCookie = "invalid_cookie";

// Which cookies to remove: an empty member matches every cookie.
struct CookieFilter {
  std::string domain, path, name;
};

// A request with a Cookie header of its own is sent with that alone; the
// answer's cookies are still kept.
enum class CookieUse { SendAndKeep, KeepOnly };

class CookieJar;

// What the cookie engine of a pooled handle holds, so that a hop finding it
// holding just what the jar holds skips turning it on and loading it again.
struct CookieEngine {
  bool on = false;
  const CookieJar* matches = nullptr;  // the jar whose cookies it holds, as of `generation`
  uint64_t generation = 0;
};

class CookieJar {
 public:
  // Turns the engine on for a hop and loads it with the cookies it may send.
  // What was loaded goes back to `absorb` with the same handle.
  std::vector<Cookie> load(CURL* easy, CookieUse use, CookieEngine& engine) const;
  // After the hop: the engine's cookies replace the ones loaded, so what the
  // answer set, replaced, expired or deleted is taken into the jar.
  void absorb(CURL* easy, const std::vector<Cookie>& loaded, CookieEngine& engine);
  // Turns the engine off, its cookies gone.
  static void unload(CURL* easy, CookieEngine& engine);

  // The cookies not yet expired, by domain, path and name.
  std::vector<Cookie> cookies() const;
  // Adds a cookie or replaces the one of the same name, domain and path; one
  // the engine would not keep is an error of code kInvalidCookie.
  Status put(Cookie cookie);
  size_t remove(const CookieFilter& filter);
  // Everything at once, as stored; the version is left as it was.
  void replace(std::vector<Cookie> cookies);
  // Changes with every change of what the jar holds.
  uint64_t version() const;

 private:
  // With mu_ held.
  void upsert(Cookie cookie);

  // With mu_ held: whether the engine holds exactly what the jar holds.
  bool holdsTheJar(const std::vector<Cookie>& engine) const;

  mutable std::mutex mu_;
  std::vector<Cookie> cookies_;
  uint64_t version_ = 0;
  uint64_t generation_ = 0;  // changes with every change, replace() included
};

}  // namespace zembra::send
