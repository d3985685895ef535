#include "send/build.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "send/upload.h"
#include "send/wire_text.h"

namespace zembra::send {
namespace {

// libcurl builds the request head in a buffer of 1 MiB and fails beyond it
// with no more than "Out of memory"; such a head is refused here instead.
constexpr size_t kMaxRequestHeadBytes = 1'000'000;

bool isTokenCharacter(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Any control character but tab would end or split the header line.
bool isValidValue(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

// The name in quotes with unprintable bytes shown as \xNN, for messages.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Error upstream(std::string message) { return codedError(kUpstream, std::move(message)); }

// Files are looked at now, so that one that cannot be read stops the send
// before anything goes out; they are read again as they are sent.
Status checkForm(const std::vector<FormPart>& form) {
  for (const FormPart& part : form) {
    if (!isValidValue(part.contentType))
      return upstream("The content type of the form field " + quoted(part.name) + " cannot hold line breaks.");
    if (part.file) TRY(UploadFile::open(*part.file));
  }
  return {};
}

}  // namespace

bool isToken(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return isTokenCharacter(static_cast<unsigned char>(c)); });
}

std::string canonicalName(std::string_view name) {
  if (!isToken(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? text::asciiUpper(c) : text::asciiLower(c);
    upper = c == '-';
  }
  return out;
}

Result<Prepared> buildRequest(std::string_view userAgent, Request request, UrlMemo& urls) {
  auto url = urls.parse(request.url);
  if (!url) return upstream("Enter a full URL, like http://localhost:3000 or https://api.example.com.");
  if (url->scheme != "http" && url->scheme != "https") return upstream("Only http and https URLs can be sent.");

  Prepared prepared;
  prepared.url = std::move(url).value();
  if (request.body && !request.body->empty()) prepared.body = std::move(request.body);
  prepared.auth = std::move(request.auth);
  if (request.form) {
    TRY(checkForm(*request.form));
    prepared.form = std::move(request.form);
  }
  if (request.file) {
    TRY(UploadFile::open(*request.file));
    prepared.file = std::move(request.file);
  }
  std::string method = text::asciiUpper(text::trim(request.method));
  if (method.empty()) method = "GET";
  if (!isToken(method)) return upstream("Use an HTTP method such as GET or POST.");
  prepared.method = std::move(method);

  std::vector<Header>& headers = prepared.headers;
  headers = {{"User-Agent", std::string(userAgent)}, {"Accept", "*/*"}, {"Accept-Encoding", kDefaultAcceptEncoding}};
  std::vector<std::string> seen;  // names the user has given so far
  size_t hostBytes = 0;
  for (const Header& row : request.headers) {
    std::string name = canonicalName(text::trim(row.name));
    if (name.empty()) continue;
    if (!isToken(name)) return upstream("The request failed: invalid header field name " + quoted(name));
    if (!isValidValue(row.value)) return upstream("The request failed: invalid header field value for " + quoted(name));
    if (name == "Host") {
      prepared.host = row.value;
      hostBytes = row.value.size();
      continue;
    }
    if (name == "Content-Length" || name == "Transfer-Encoding") continue;
    if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
      seen.push_back(name);
      std::erase_if(headers, [&](const Header& h) { return h.name == name; });
    }
    headers.push_back({std::move(name), row.value});
  }
  if (prepared.host && prepared.host->empty()) prepared.host.reset();
  // A signature covers the body's hash, which a form libcurl frames or a file
  // read as it goes out does not have beforehand; a hash the user gives
  // (S3's UNSIGNED-PAYLOAD, say) is signed as it is.
  const auto named = [&](std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const Header& h) { return h.name == name; });
  };
  if (prepared.auth && prepared.auth->kind == Auth::Kind::AwsV4 && (prepared.form || prepared.file) &&
      !named("Authorization") && !named("X-Amz-Content-Sha256"))
    return upstream(
        "AWS Signature cannot sign a form or file body. Add an X-Amz-Content-Sha256 header, such as UNSIGNED-PAYLOAD "
        "for S3.");
  size_t headBytes = prepared.method.size() + prepared.url.normal.size() + hostBytes;
  for (const Header& header : headers) headBytes += header.name.size() + header.value.size() + 4;
  if (headBytes > kMaxRequestHeadBytes)
    return upstream("The URL and headers together are larger than 1 MB and cannot be sent.");
  return prepared;
}

std::vector<Header> headerList(const std::vector<Header>& received) {
  struct Entry {
    std::string key;
    const Header* header;
  };
  std::vector<Entry> entries;
  entries.reserve(received.size());
  for (const Header& header : received) entries.push_back({canonicalName(header.name), &header});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<Header> out;
  out.reserve(entries.size());
  for (Entry& entry : entries) {
    std::string name = std::move(entry.key);
    for (char& c : name) c = text::asciiLower(c);
    out.push_back({wireText(std::move(name)), wireText(entry.header->value)});
  }
  return out;
}

}  // namespace zembra::send
