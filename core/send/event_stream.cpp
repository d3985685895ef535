#include "send/event_stream.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>

namespace zembra::send {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A lead byte's sequence length and the range of its first continuation
// byte, which rules out overlong forms, surrogates and code points past
// U+10FFFF; 0 for a byte that starts no sequence.
struct Lead {
  int continuations = 0;
  unsigned char lower = 0x80, upper = 0xBF;
};

Lead leadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1};
  if (b == 0xE0) return {2, 0xA0};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2};
  if (b == 0xF0) return {3, 0x90};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  if (b >= 0xF1 && b <= 0xF3) return {3};
  return {0};
}

}  // namespace

std::string decodeUtf8(std::string_view bytes, bool& replaced) {
  if (simdjson::validate_utf8(bytes.data(), bytes.size())) return std::string(bytes);
  replaced = true;
  std::string out;
  out.reserve(bytes.size() + 16);
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    Lead lead = leadOf(b);
    size_t j = i + 1;
    int seen = 0;
    for (unsigned char lower = lead.lower, upper = lead.upper; seen < lead.continuations; ++seen, ++j) {
      if (j >= bytes.size()) break;
      auto c = static_cast<unsigned char>(bytes[j]);
      if (c < lower || c > upper) break;
      lower = 0x80;
      upper = 0xBF;
    }
    if (lead.continuations > 0 && seen == lead.continuations)
      out.append(bytes.substr(i, j - i));
    else
      out.append(kReplacement);  // the byte that broke the sequence starts the next one
    i = lead.continuations > 0 ? j : i + 1;
  }
  return out;
}

size_t wholeUtf8(std::string_view bytes) {
  size_t n = bytes.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    Lead lead = leadOf(b);
    return static_cast<size_t>(lead.continuations) >= back ? n - back : n;
  }
  return n;
}

std::string EventStreamParser::text(std::string_view bytes) { return decodeUtf8(bytes, invalidUtf8_); }

void EventStreamParser::feed(std::string_view bytes, double atMs, std::vector<StreamEvent>& out) {
  if (!started_) {
    // The BOM may come split over chunks: hold the first bytes until it is
    // known whether they are one.
    size_t take = std::min(kBom.size() - head_.size(), bytes.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < kBom.size() && kBom.starts_with(head_)) return;
    started_ = true;
    std::string head = std::move(head_);
    if (head != kBom) feedLines(head, atMs, out);
  }
  feedLines(bytes, atMs, out);
}

void EventStreamParser::feedLines(std::string_view bytes, double atMs, std::vector<StreamEvent>& out) {
  if (afterCr_ && !bytes.empty()) {
    afterCr_ = false;
    if (bytes.front() == '\n') bytes.remove_prefix(1);
  }
  while (!bytes.empty()) {
    size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      line_.append(bytes);
      return;
    }
    if (line_.empty()) {
      takeLine(bytes.substr(0, end), atMs, out);
    } else {
      line_.append(bytes.substr(0, end));
      std::string line = std::move(line_);
      line_.clear();
      takeLine(line, atMs, out);
    }
    bool cr = bytes[end] == '\r';
    bytes.remove_prefix(end + 1);
    if (cr) {
      if (bytes.empty())
        afterCr_ = true;
      else if (bytes.front() == '\n')
        bytes.remove_prefix(1);
    }
  }
}

void EventStreamParser::takeLine(std::string_view line, double atMs, std::vector<StreamEvent>& out) {
  if (line.empty()) {
    // A blank line ends the event; one without data is no event.
    if (!data_.empty()) {
      data_.pop_back();  // the newline after the last data line
      out.push_back({text(lastId_), type_.empty() ? "message" : text(type_), text(data_), atMs});
    }
    data_.clear();
    type_.clear();
    return;
  }
  if (line.front() == ':') return;  // a comment
  size_t colon = line.find(':');
  std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "data") {
    data_.append(value);
    data_.push_back('\n');
  } else if (field == "event") {
    type_.assign(value);
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos) lastId_.assign(value);
  } else if (field == "retry") {
    int64_t ms = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (!value.empty() && value.front() != '-' && ec == std::errc() && end == value.data() + value.size())
      retryMs_ = ms;
  }
}

}  // namespace zembra::send
