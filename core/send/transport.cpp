/*
 * Turns the request's JSON transport record into a TransportOptions and later picks the client
 * certificate for a host and port. transportFromJson starts from the struct's defaults and hands
 * each member to a small reader, which overwrites its target only when the member is present and
 * not null. The first malformed member ends the reading with an error that names it, so a caller
 * gets complete options or none. clientCertificateFor is separate: it only searches the finished
 * list, whose order decides between overlapping entries.
 */
#include "send/transport.h"

#include <algorithm>

namespace zembra::send {
namespace {

// The text passed in continues "transport." directly, so it starts with the member's name: "proxy
// must be an object" becomes "read the request: transport.proxy must be an object".
Error badMember(std::string_view what) { return plainError("read the request: transport." + std::string(what)); }

// Each reader leaves `out` as it is when the member is missing or null.
Status readBool(const json::Value& object, std::string_view key, bool& out) {
  const json::Value* member = object.find(key);
  if (!member || member->isNull()) return {};
  if (!member->isBool()) return badMember(std::string(key) + " must be true or false");
  out = member->asBool();
  return {};
}

// The shared reader, its error naming where in the record ("transport.proxy.mode must be text").
Status readMemberText(const json::Value& object, std::string_view key, std::string& out, std::string_view where = {}) {
  if (auto read = json::readText(object, key, out); !read) return badMember(std::string(where) + read.error().message);
  return {};
}

// Both ends of the range are allowed. A missing or null member leaves `out` alone, so the caller
// must load it with the default first.
Status readCount(const json::Value& object, std::string_view key, int64_t most, int64_t& out) {
  const json::Value* member = object.find(key);
  if (!member || member->isNull()) return {};
  auto number = member->toInt();
  if (!number || *number < 0 || *number > most)
    return badMember(std::string(key) + " must be a whole number from 0 to " + std::to_string(most));
  out = *number;
  return {};
}

// A day is the longest time-out anyone means; a larger one is a mistake.
constexpr int64_t kLongestTimeoutMs = 24LL * 60 * 60 * 1000;

// Starts from the current time-out, so an absent member writes the same value back. Zero passes
// the range check and means no time-out.
Status readTimeout(const json::Value& object, std::string_view key, std::chrono::milliseconds& out) {
  int64_t ms = out.count();
  TRY(readCount(object, key, kLongestTimeoutMs, ms));
  out = std::chrono::milliseconds(ms);
  return {};
}

// `where` is the path of the member within the record and only serves the error text.
Result<Material> materialFromJson(const json::Value& value, std::string_view where) {
  if (!value.isObject()) return badMember(std::string(where) + " must be an object");
  struct Form {
    const char* key;
    Material::Kind kind;
  };
  // The order is the precedence: the first form that is present and not null wins and the rest are
  // not looked at, so a record with both "pem" and "file" is read as PEM.
  static constexpr Form kForms[] = {{"pem", Material::Kind::Pem},
                                    {"base64", Material::Kind::Base64},
                                    {"file", Material::Kind::File},
                                    {"folder", Material::Kind::Folder}};
  for (const Form& form : kForms) {
    const json::Value* member = value.find(form.key);
    if (!member || member->isNull()) continue;
    if (!member->isString()) return badMember(std::string(where) + "." + form.key + " must be text");
    return Material{form.kind, member->asString()};
  }
  return badMember(std::string(where) + " must hold pem, base64, file or folder");
}

// For a certificate, key or bundle, which must be one item, so a folder is refused here although
// materialFromJson accepts it. `where` ends with its own dot: "clientCertificates." and "key" give
// "clientCertificates.key".
Status readMaterial(const json::Value& object, std::string_view key, std::optional<Material>& out,
                    std::string_view where) {
  const json::Value* member = object.find(key);
  if (!member || member->isNull()) return {};
  Material material = TRY(materialFromJson(*member, std::string(where) + std::string(key)));
  if (material.kind == Material::Kind::Folder)
    return badMember(std::string(where) + std::string(key) + " cannot be a folder");
  out = std::move(material);
  return {};
}

Result<HttpVersion> httpVersionOf(std::string_view text) {
  if (text == "auto") return HttpVersion::Automatic;
  if (text == "1.1") return HttpVersion::Http11;
  if (text == "2") return HttpVersion::Http2;
  if (text == "2-prior-knowledge") return HttpVersion::Http2PriorKnowledge;
  return badMember("httpVersion must be auto, 1.1, 2 or 2-prior-knowledge");
}

Status readProxy(const json::Value& object, ProxySettings& out) {
  const json::Value* proxy = object.find("proxy");
  if (!proxy || proxy->isNull()) return {};
  if (!proxy->isObject()) return badMember("proxy must be an object");
  // Used when the proxy object has no mode, so an object holding only other members still means
  // the environment's proxy.
  std::string mode = "environment";
  if (auto read = readMemberText(*proxy, "mode", mode, "proxy."); !read) return read;
  if (mode == "environment")
    out.mode = ProxyMode::Environment;
  else if (mode == "none")
    out.mode = ProxyMode::None;
  else if (mode == "custom")
    out.mode = ProxyMode::Custom;
  else
    return badMember("proxy.mode must be environment, none or custom");
  // These are read and type-checked whatever the mode is, so a malformed url is an error even with
  // mode "none".
  for (auto [key, field] : {std::pair{"url", &out.url}, std::pair{"username", &out.username},
                            std::pair{"password", &out.password}, std::pair{"bypass", &out.bypass}})
    if (auto read = readMemberText(*proxy, key, *field, "proxy."); !read) return read;
  return {};
}

Result<ClientCertificate> clientCertificateFromJson(const json::Value& value) {
  constexpr std::string_view kWhere = "clientCertificates.";
  if (!value.isObject()) return badMember("clientCertificates must hold objects");
  ClientCertificate certificate;
  TRY(readMemberText(value, "host", certificate.host, kWhere));
  if (const json::Value* port = value.find("port"); port && !port->isNull()) {
    // The port is kept as text because clientCertificateFor compares it as text. A number must be
    // from 1 to 65535: 8443 becomes "8443", while 0 and 65536 are errors.
    auto number = port->toInt();
    if (port->isString())
      certificate.port = port->asString();
    else if (number && *number > 0 && *number < 65536)
      certificate.port = std::to_string(*number);
    else
      return badMember("clientCertificates.port must be a port number");
  }
  for (auto [key, field] : {std::pair{"certificate", &certificate.certificate}, std::pair{"key", &certificate.key},
                            std::pair{"pkcs12", &certificate.pkcs12}})
    TRY(readMaterial(value, key, *field, kWhere));
  TRY(readMemberText(value, "passphrase", certificate.passphrase, kWhere));
  // Without a host the entry could match no server. This check comes last, so a malformed member
  // is reported before a missing host.
  if (certificate.host.empty()) return badMember("clientCertificates.host is missing");
  return certificate;
}

// The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
// The lambda takes unsigned char since std::tolower is undefined for negative values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

Result<TransportOptions> transportFromJson(const json::Value& value) {
  if (!value.isObject()) return badMember("must be an object");
  TransportOptions options;
  TRY(readBool(value, "verify", options.verify));
  TRY(readTimeout(value, "timeoutMs", options.timeout));
  TRY(readTimeout(value, "connectTimeoutMs", options.connectTimeout));
  TRY(readBool(value, "followRedirects", options.followRedirects));
  // readCount fills an int64_t, so the default goes through a wider copy. The cast back loses
  // nothing, as the value is at most kMaxRedirectsAllowed.
  int64_t redirects = options.maxRedirects;
  TRY(readCount(value, "maxRedirects", kMaxRedirectsAllowed, redirects));
  options.maxRedirects = static_cast<int>(redirects);
  std::string version = "auto";
  TRY(readMemberText(value, "httpVersion", version));
  options.httpVersion = TRY(httpVersionOf(version));
  TRY(readProxy(value, options.proxy));
  TRY(readBool(value, "cookies", options.cookies));

  if (const json::Value* list = value.find("caCertificates"); list && !list->isNull()) {
    if (!list->isArray()) return badMember("caCertificates must be a list");
    for (const json::Value& entry : list->asArray()) {
      Material material = TRY(materialFromJson(entry, "caCertificates"));
      // Unlike a client certificate's material, a folder is accepted here and base64 is not.
      if (material.kind == Material::Kind::Base64)
        return badMember("caCertificates must be PEM text, files or folders");
      options.caCertificates.push_back(std::move(material));
    }
  }
  if (const json::Value* list = value.find("clientCertificates"); list && !list->isNull()) {
    if (!list->isArray()) return badMember("clientCertificates must be a list");
    for (const json::Value& entry : list->asArray()) {
      // The record's order is kept, because the first matching entry wins in clientCertificateFor.
      options.clientCertificates.push_back(TRY(clientCertificateFromJson(entry)));
    }
  }
  return options;
}

// Returns a pointer into `certificates`, valid only while that vector is unchanged, or null when
// nothing matches. Ports are compared as text, so an entry for "443" is found only if the caller
// passes "443" and not an empty port.
const ClientCertificate* clientCertificateFor(const std::vector<ClientCertificate>& certificates, std::string_view host,
                                              std::string_view port) {
  for (const ClientCertificate& certificate : certificates) {
    if (!certificate.port.empty() && certificate.port != port) continue;
    std::string_view pattern = certificate.host;
    if (pattern.starts_with("*.")) {
      std::string_view domain = pattern.substr(1);  // ".domain"
      // The size test keeps the subtraction from wrapping and demands something before the dot.
      // For "*.example.com" the domain is ".example.com", 12 characters: "api.example.com" and
      // "a.b.example.com" match, "example.com" with 11 does not.
      if (host.size() > domain.size() && equalsIgnoringCase(host.substr(host.size() - domain.size()), domain))
        return &certificate;
    } else if (equalsIgnoringCase(pattern, host)) {
      return &certificate;
    }
  }
  return nullptr;
}

}  // namespace zembra::send
