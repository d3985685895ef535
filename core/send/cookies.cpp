/*
 * Keeps a mutex-guarded list of cookies in step with the cookie engines of libcurl handles. For a
 * hop, load writes the jar into the engine and returns what it wrote; absorb later reads the
 * engine and applies only the differences, so it needs the same handle, list and CookieEngine.
 * generation_ lets load skip a handle that is already in step, while version_ leaves replace out.
 * A cookie given to put goes through a throwaway engine before it is stored.
 */
#include "send/cookies.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>

#include "base/text.h"
#include "send/curl.h"

namespace zembra::send {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// The value, flags and expiry are not part of the key, so a host-only cookie and a domain-wide one
// of the same name, domain and path replace each other.
bool sameKey(const Cookie& a, const Cookie& b) { return a.name == b.name && a.domain == b.domain && a.path == b.path; }

bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and would
    // count as a control character.
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

bool isDomainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == ':' || c == '[' ||
         c == ']';
}

// A cookie is already expired in the very second of its expiry; a session cookie has none and does
// not expire here.
bool expired(const Cookie& cookie, int64_t now) { return cookie.expires && *cookie.expires <= now; }

int64_t systemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// What the engine of a handle holds now; `whole` is false when some of it
// could not be read.
std::vector<Cookie> engineCookies(CURL* easy, bool& whole) {
  // Stays false on the early return, so a failed read is not taken for an empty engine that was
  // read in full.
  whole = false;
  curl_slist* raw = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &raw) != CURLE_OK) return {};
  curl::HeaderList lines(raw);
  std::vector<Cookie> cookies;
  whole = true;
  for (curl_slist* line = lines.get(); line; line = line->next) {
    if (auto cookie = cookieFromLine(line->data))
      cookies.push_back(std::move(*cookie));
    else
      whole = false;
  }
  return cookies;
}

Error invalid(std::string message) { return codedError(kInvalidCookie, std::move(message)); }

}  // namespace

// Writes seven fields with tabs between them: domain, whether names under it match, path, secure,
// expiry, name, value. With tabs shown as spaces, a secure host-only session cookie a=b of
// example.com gives "example.com FALSE / TRUE 0 a b". The expiry 0 stands for a session cookie,
// and cookieFromLine reads it back as none.
std::string cookieLine(const Cookie& cookie) {
  std::string line;
  if (cookie.httpOnly) line += kHttpOnlyPrefix;
  if (!cookie.hostOnly) line += '.';
  line += cookie.domain;
  line += cookie.hostOnly ? "\tFALSE\t" : "\tTRUE\t";
  line += cookie.path;
  line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
  line += std::to_string(cookie.expires.value_or(0));
  line += '\t' + cookie.name + '\t' + cookie.value;
  return line;
}

std::optional<Cookie> cookieFromLine(std::string_view line) {
  Cookie cookie;
  if (line.starts_with(kHttpOnlyPrefix)) {
    cookie.httpOnly = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  }
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t tab = line.find('\t', start);
    // Empty fields are kept, so a line that ends in a tab still has its seventh field: a cookie
    // with an empty value.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 7 || fields[0].empty() || fields[5].empty()) return std::nullopt;
  std::string_view domain = fields[0];
  if (domain.starts_with('.')) domain.remove_prefix(1);
  cookie.domain = std::string(domain);
  cookie.hostOnly = fields[1] != "TRUE";
  cookie.path = std::string(fields[2]);
  cookie.secure = fields[3] == "TRUE";
  int64_t expires = 0;
  auto [end, ec] = std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), expires);
  // The whole field must be a number that fits: "12x", an empty field and an overflowing one are
  // refused alike.
  if (ec != std::errc() || end != fields[4].data() + fields[4].size()) return std::nullopt;
  if (expires != 0) cookie.expires = expires;
  cookie.name = std::string(fields[5]);
  cookie.value = std::string(fields[6]);
  return cookie;
}

std::vector<Cookie> CookieJar::load(CURL* easy, CookieUse use, CookieEngine& engine) const {
  std::lock_guard lock(mu_);
  // The handle may be reused as it stands only if it was matched to this jar and the jar has not
  // changed since. KeepOnly does not qualify, because the engine must then hold nothing it could
  // send.
  if (use == CookieUse::SendAndKeep && engine.on && engine.matches == this && engine.generation == generation_)
    return cookies_;
  unload(easy, engine);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the engine on, reading no file
  engine.on = true;
  // With an empty list returned, absorb finds nothing to delete and treats each cookie in the
  // engine as new.
  if (use == CookieUse::KeepOnly) return {};
  for (const Cookie& cookie : cookies_) curl_easy_setopt(easy, CURLOPT_COOKIELIST, cookieLine(cookie).c_str());
  return cookies_;
}

void CookieJar::unload(CURL* easy, CookieEngine& engine) {
  if (engine.on) curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);  // frees the engine and its cookies
  engine = {};
}

// Merges by comparing the engine with what was loaded. Say a=1 was loaded: if the answer sets a=2,
// the key is still there and a=2, not among the loaded, is upserted. If the answer deletes it, a=1
// is erased, but only where the jar still holds exactly that; an a=3 stored meanwhile by another
// send stays.
void CookieJar::absorb(CURL* easy, const std::vector<Cookie>& loaded, CookieEngine& engine) {
  bool whole = false;
  std::vector<Cookie> now = engineCookies(easy, whole);
  std::lock_guard lock(mu_);
  // A cookie loaded but gone from the engine was deleted or expired; one the
  // jar has changed since (another send's answer) is left as it is.
  for (const Cookie& gone : loaded) {
    bool kept = std::any_of(now.begin(), now.end(), [&](const Cookie& c) { return sameKey(c, gone); });
    if (!kept && std::erase(cookies_, gone) > 0) {
      ++version_;
      ++generation_;
    }
  }
  for (const Cookie& cookie : now) {
    auto wasLoaded = std::find(loaded.begin(), loaded.end(), cookie);
    // A cookie that came back unchanged is skipped, since writing it again could undo a newer
    // value in the jar.
    if (wasLoaded == loaded.end()) upsert(cookie);
  }
  // Decided after the merge, so the generation noted is the one the comparison was made against;
  // without a match the next load starts afresh.
  engine.matches = whole && holdsTheJar(now) ? this : nullptr;
  engine.generation = generation_;
}

bool CookieJar::holdsTheJar(const std::vector<Cookie>& engine) const {
  // The sizes must agree too, or a jar cookie that the engine lacks would go unnoticed.
  return engine.size() == cookies_.size() && std::all_of(engine.begin(), engine.end(), [&](const Cookie& c) {
           return std::find(cookies_.begin(), cookies_.end(), c) != cookies_.end();
         });
}

void CookieJar::upsert(Cookie cookie) {
  auto existing = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) { return sameKey(c, cookie); });
  if (existing != cookies_.end()) {
    // An identical cookie leaves both counters alone, so handles already matched to the jar stay
    // matched.
    if (*existing == cookie) return;
    *existing = std::move(cookie);
  } else {
    // A full jar drops a new key without a word but still lets a known one be replaced; put checks
    // for this first so that it can report it.
    if (cookies_.size() >= kMaxCookies) return;
    cookies_.push_back(std::move(cookie));
  }
  ++version_;
  ++generation_;
}

uint64_t CookieJar::version() const {
  std::lock_guard lock(mu_);
  return version_;
}

std::vector<Cookie> CookieJar::cookies() const {
  const int64_t now = systemSeconds();
  std::vector<Cookie> out;
  {
    std::lock_guard lock(mu_);
    for (const Cookie& cookie : cookies_)
      if (!expired(cookie, now)) out.push_back(cookie);
  }
  std::sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
    return std::tie(a.domain, a.path, a.name) < std::tie(b.domain, b.path, b.name);
  });
  return out;
}

Status CookieJar::put(Cookie cookie) {
  // A tab in the name would also shift the fields of the cookie line.
  if (cookie.name.empty() || hasControl(cookie.name) || cookie.name.find_first_of(" \t;,=") != std::string::npos)
    return invalid("A cookie needs a name without spaces, commas, semicolons or equals signs.");
  if (hasControl(cookie.value) || cookie.value.find_first_of(";\t") != std::string::npos)
    return invalid("A cookie's value cannot hold semicolons or control characters.");
  if (cookie.name.size() + cookie.value.size() > kMaxCookieBytes)
    return invalid("A cookie's name and value together can hold at most " + std::to_string(kMaxCookieBytes) +
                   " bytes.");
  // " .Example.com" becomes "example.com", the form the jar compares by.
  std::string domain = text::asciiLower(text::trim(cookie.domain));
  if (domain.starts_with('.')) domain.erase(0, 1);
  if (domain.empty() || !std::all_of(domain.begin(), domain.end(), isDomainCharacter))
    return invalid("Enter the cookie's domain, such as example.com.");
  if (cookie.path.empty()) cookie.path = "/";
  if (cookie.path[0] != '/' || hasControl(cookie.path) || cookie.path.find_first_of(";\t") != std::string::npos)
    return invalid("A cookie's path starts with /, like /api.");
  if (expired(cookie, systemSeconds())) return invalid("The cookie's expiry is in the past.");
  cookie.domain = std::move(domain);

  // Through the engine and back, so the jar holds the cookie as it is sent.
  curl::Easy easy(curl_easy_init());
  if (!easy) return plainError("keep the cookie: libcurl cannot allocate");
  // Setting a cookie line turns the engine on by itself, so this fresh handle needs no cookie file
  // option.
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, cookieLine(cookie).c_str());
  bool whole = false;
  std::vector<Cookie> read = engineCookies(easy.get(), whole);
  // The engine drops a cookie it refuses without an error from the call, so the refusal shows only
  // as an empty list.
  if (read.size() != 1) return invalid("That cookie cannot be kept.");
  std::lock_guard lock(mu_);
  // Checked under the same lock as the upsert, so no other thread can fill the jar in between.
  bool known = std::any_of(cookies_.begin(), cookies_.end(), [&](const Cookie& c) { return sameKey(c, read.front()); });
  if (!known && cookies_.size() >= kMaxCookies) return invalid("The jar is full: delete some cookies to add another.");
  upsert(std::move(read.front()));
  return {};
}

size_t CookieJar::remove(const CookieFilter& filter) {
  // Brought to the same form as in put, so ".Example.com" finds "example.com"; path and name are
  // compared as given.
  std::string domain = text::asciiLower(text::trim(filter.domain));
  if (domain.starts_with('.')) domain.erase(0, 1);
  std::lock_guard lock(mu_);
  size_t removed = std::erase_if(cookies_, [&](const Cookie& c) {
    return (domain.empty() || c.domain == domain) && (filter.path.empty() || c.path == filter.path) &&
           (filter.name.empty() || c.name == filter.name);
  });
  if (removed > 0) {
    ++version_;
    ++generation_;
  }
  return removed;
}

void CookieJar::replace(std::vector<Cookie> cookies) {
  std::lock_guard lock(mu_);
  cookies_ = std::move(cookies);
  // Handles matched to the old contents must load again.
  ++generation_;
}

}  // namespace zembra::send
