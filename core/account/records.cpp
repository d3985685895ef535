/*
 * Converts the account records between their C++ types and JSON, and times between Instant and
 * text. The stored session is written by sessionText and read back by parseSession, which relies
 * on parseTime accepting what formatTime writes. readText, readUser and readExpiry treat a missing
 * or null member as an empty value and only a wrong type or format as an error, so callers must
 * test for emptiness themselves where a value is required.
 */
#include "account/records.h"

#include "json/parse.h"
#include "json/write.h"

namespace zembra::account {
namespace {

using namespace std::chrono;

Error unreadable(std::string_view what) { return plainError("unreadable " + std::string(what)); }

// Reads exactly `width` decimal digits at `at`, advancing it.
std::optional<int> digits(std::string_view text, size_t& at, size_t width) {
  // On failure `at` stays where it was.
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < width; ++i) {
    char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += width;
  return value;
}

bool expect(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

void twoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

Instant Instant::from(system_clock::time_point point) {
  // Rounds down rather than towards zero, so the nanoseconds are not negative before 1970 either:
  // a quarter second before the epoch becomes -1 s and 750,000,000 ns.
  auto whole = floor<seconds>(point);
  auto rest = duration_cast<nanoseconds>(point - whole);
  return {sys_seconds(whole.time_since_epoch()), static_cast<int32_t>(rest.count())};
}

std::string formatTime(const Instant& instant) {
  auto day = floor<days>(instant.whole);
  year_month_day date{day};
  hh_mm_ss clock{instant.whole - day};
  std::string out;
  // The digits below assume a year from 0 to 9999, the range parseTime enforces.
  int y = static_cast<int>(date.year());
  out += static_cast<char>('0' + y / 1000 % 10);
  out += static_cast<char>('0' + y / 100 % 10);
  twoDigits(out, static_cast<unsigned>(y % 100));
  out += '-';
  twoDigits(out, static_cast<unsigned>(date.month()));
  out += '-';
  twoDigits(out, static_cast<unsigned>(date.day()));
  out += 'T';
  twoDigits(out, static_cast<unsigned>(clock.hours().count()));
  out += ':';
  twoDigits(out, static_cast<unsigned>(clock.minutes().count()));
  out += ':';
  twoDigits(out, static_cast<unsigned>(clock.seconds().count()));
  if (instant.nanos != 0) {
    std::string fraction = std::to_string(instant.nanos);
    // Restores the leading zeros that to_string drops: 5,000,000 ns becomes "005000000", then
    // "005" once trailing zeros go. The trimming ends because the value is not zero.
    fraction.insert(0, 9 - fraction.size(), '0');
    while (fraction.back() == '0') fraction.pop_back();
    out += '.';
    out += fraction;
  }
  out += 'Z';
  return out;
}

// Reads a date, a "T", a time with seconds, an optional fraction and a required "Z" or numeric
// offset, with nothing left over. Separators and digit counts are strict, so "2026-1-5" is
// refused.
std::optional<Instant> parseTime(std::string_view text) {
  size_t at = 0;
  auto y = digits(text, at, 4);
  if (!y || !expect(text, at, '-')) return std::nullopt;
  auto mo = digits(text, at, 2);
  if (!mo || !expect(text, at, '-')) return std::nullopt;
  auto d = digits(text, at, 2);
  if (!d || !expect(text, at, 'T')) return std::nullopt;
  auto h = digits(text, at, 2);
  if (!h || !expect(text, at, ':')) return std::nullopt;
  auto mi = digits(text, at, 2);
  if (!mi || !expect(text, at, ':')) return std::nullopt;
  auto s = digits(text, at, 2);
  if (!s) return std::nullopt;

  year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // date.ok() refuses days such as 30 February; a leap second written as 60 is refused too.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;

  int32_t nanos = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    size_t first = at;
    // The first digit is worth 100,000,000 ns and each next one a tenth of that, so ".25" gives
    // 200,000,000 + 50,000,000. After nine digits the scale is 0.
    int64_t scale = 100000000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      nanos += static_cast<int32_t>((text[at] - '0') * scale);  // digits past the ninth are dropped
      scale /= 10;
      ++at;
    }
    if (at == first) return std::nullopt;
  }

  seconds offset{0};
  // The branch is empty because expect has already consumed the "Z" and the offset is 0.
  if (expect(text, at, 'Z')) {
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int sign = text[at] == '+' ? 1 : -1;
    ++at;
    auto oh = digits(text, at, 2);
    if (!oh || !expect(text, at, ':')) return std::nullopt;
    auto om = digits(text, at, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset = sign * (hours{*oh} + minutes{*om});
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  // The offset is subtracted to reach UTC: 01:30+02:00 becomes 23:30 on the day before.
  Instant instant{sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} - offset, nanos};
  // Checked after the offset is applied, since it can move a time across a year boundary:
  // 0000-01-01T00:00:00+01:00 falls in the year before 0.
  int utcYear = static_cast<int>(year_month_day{floor<days>(instant.whole)}.year());
  if (utcYear < 0 || utcYear > 9999) return std::nullopt;
  return instant;
}

json::Value toJson(const User& user) {
  return json::Object{{"id", user.id}, {"name", user.name}, {"email", user.email}};
}

json::Value toJson(const Challenge& challenge) {
  return json::Object{{"challengeId", challenge.id}, {"resendAfterS", challenge.resendAfterSeconds}};
}

// writeString quotes each value, so only the fixed member names are written by hand. They must
// match those parseSession looks up.
std::string sessionText(const Session& session) {
  std::string out = "{\"token\":";
  json::writeString(out, session.token);
  out += ",\"expiresAt\":";
  json::writeString(out, formatTime(session.expiresAt));
  out += ",\"user\":{\"id\":";
  json::writeString(out, session.user.id);
  out += ",\"name\":";
  json::writeString(out, session.user.name);
  out += ",\"email\":";
  json::writeString(out, session.user.email);
  out += "}}";
  return out;
}

// A missing token or user still parses, as empty values; Client::read then rejects the empty
// token.
std::optional<Session> parseSession(std::string_view text) {
  auto value = json::parse(text);
  if (!value || !value->isObject()) return std::nullopt;
  auto token = readText(*value, "token");
  auto user = readUser(value->find("user"));
  if (!token || !user) return std::nullopt;
  Session session{*token, {}, *user};
  // A missing expiry is allowed, but one that cannot be parsed makes the whole session unreadable.
  if (const json::Value* expires = value->find("expiresAt"); expires && !expires->isNull()) {
    if (!expires->isString()) return std::nullopt;
    auto instant = parseTime(expires->asString());
    if (!instant) return std::nullopt;
    session.expiresAt = *instant;
  }
  return session;
}

Result<std::string> readText(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  if (!member || member->isNull()) return std::string();
  if (!member->isString()) return unreadable(key);
  return member->asString();
}

Result<User> readUser(const json::Value* value) {
  if (!value || value->isNull()) return User{};
  if (!value->isObject()) return unreadable("user");
  auto id = TRY(readText(*value, "id"));
  auto name = TRY(readText(*value, "name"));
  auto email = TRY(readText(*value, "email"));
  return User{std::move(id), std::move(name), std::move(email)};
}

// In service answers the expiry sits inside a "session" object, unlike the stored text, where it
// is a top-level member.
Result<Instant> readExpiry(const json::Value& answer) {
  const json::Value* session = answer.find("session");
  if (!session || session->isNull()) return Instant{};
  if (!session->isObject()) return unreadable("session");
  const json::Value* expires = session->find("expiresAt");
  if (!expires || expires->isNull()) return Instant{};
  if (!expires->isString()) return unreadable("expiresAt");
  auto instant = parseTime(expires->asString());
  if (!instant) return unreadable("expiresAt");
  return *instant;
}

}  // namespace zembra::account
