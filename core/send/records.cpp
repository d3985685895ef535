/*
 * Converts send records to and from JSON: requests and cookies are read, and responses, progress
 * and cookies are written. Reading goes member by member and stops at the first bad one with a
 * plain error; TRY passes such an error straight up to the caller. For the members read directly
 * here, null counts as absent, and unknown members are ignored. Writing builds nested objects
 * through the toJson overloads and phaseList, and leaves out some optional members when they are
 * empty.
 */
#include "send/records.h"

namespace zembra::send {
namespace {

Error badField(std::string_view what) { return plainError("read the request: " + std::string(what)); }

// Absent and null are the same: an error when required, otherwise an empty string. An empty string
// that is present passes even when required, so a url of "" is accepted here.
Result<std::string> textMember(const json::Value& object, std::string_view key, bool required) {
  const json::Value* member = object.find(key);
  if (!member || member->isNull()) {
    if (required) return badField(std::string(key) + " is missing");
    return std::string();
  }
  if (!member->isString()) return badField(std::string(key) + " must be text");
  return member->asString();
}

json::Array phaseList(const std::vector<Phase>& phases) {
  json::Array out;
  out.reserve(phases.size());
  for (const Phase& phase : phases) out.push_back(json::Object{{"name", phase.name}, {"ms", json::millis(phase.ms)}});
  return out;
}

json::Value toJson(const PeerCertificate& certificate) {
  json::Array names(certificate.subjectAltNames.begin(), certificate.subjectAltNames.end());
  return json::Object{{"subject", certificate.subject},      {"issuer", certificate.issuer},
                      {"validFrom", certificate.validFrom},  {"validTo", certificate.validTo},
                      {"subjectAltNames", std::move(names)}, {"sha256", certificate.sha256}};
}

// The proxy, tls and clientCertificate keys appear only when there is something to tell, so a
// reader must expect them to be missing; a plain direct connection has just the first four keys.
json::Value toJson(const ConnectionDetails& connection) {
  json::Object out{{"httpVersion", connection.httpVersion},
                   {"remoteAddress", connection.remoteAddress},
                   {"remotePort", connection.remotePort},
                   {"reused", connection.reused}};
  if (!connection.proxy.empty()) out.emplace_back("proxy", connection.proxy);
  if (const auto& tls = connection.tls) {
    json::Array chain;
    for (const PeerCertificate& certificate : tls->chain) chain.push_back(toJson(certificate));
    json::Object details{{"protocol", tls->protocol}, {"cipher", tls->cipher},   {"alpn", tls->alpn},
                         {"verified", tls->verified}, {"resumed", tls->resumed}, {"chain", std::move(chain)}};
    if (!tls->clientCertificate.empty()) details.emplace_back("clientCertificate", tls->clientCertificate);
    out.emplace_back("tls", std::move(details));
  }
  return out;
}

}  // namespace

Result<Request> requestFromJson(const json::Value& value) {
  if (!value.isObject()) return badField("the request must be an object");
  Request request;
  request.method = TRY(textMember(value, "method", false));
  request.url = TRY(textMember(value, "url", true));

  if (const json::Value* headers = value.find("headers"); headers && !headers->isNull()) {
    if (!headers->isArray()) return badField("headers must be a list");
    for (const json::Value& row : headers->asArray()) {
      if (!row.isObject()) return badField("each header must be an object");
      auto name = TRY(textMember(row, "name", true));
      auto text = TRY(textMember(row, "value", false));
      request.headers.push_back({std::move(name), std::move(text)});
    }
  }
  // An empty string still sets body, so it counts as given in the check below that allows only one
  // of body, form and file.
  if (const json::Value* body = value.find("body"); body && !body->isNull()) {
    if (!body->isString()) return badField("body must be text or null");
    request.body = body->asString();
  }
  if (const json::Value* form = value.find("form"); form && !form->isNull()) {
    if (!form->isArray()) return badField("form must be a list");
    // Set before the loop, so an empty list is a form without rows rather than no form.
    request.form.emplace();
    for (const json::Value& row : form->asArray()) {
      if (!row.isObject()) return badField("each form field must be an object");
      FormPart part;
      part.name = TRY(textMember(row, "name", true));
      part.value = TRY(textMember(row, "value", false));
      // Looked up first because textMember alone would turn an absent file into an empty path, and
      // a path that is set marks a file row. The request's own file is read the same way.
      if (const json::Value* file = row.find("file"); file && !file->isNull())
        part.file = TRY(textMember(row, "file", true));
      part.contentType = TRY(textMember(row, "contentType", false));
      request.form->push_back(std::move(part));
    }
  }
  if (const json::Value* file = value.find("file"); file && !file->isNull())
    request.file = TRY(textMember(value, "file", true));
  // Counts which optionals are set: body with file gives 2 and is refused, while none gives 0 and
  // is accepted.
  if (int(request.body.has_value()) + int(request.form.has_value()) + int(request.file.has_value()) > 1)
    return badField("give one of body, form and file");
  // Text such as "true" or a number is refused rather than read as false, so a wrong type cannot
  // quietly drop the flag.
  if (const json::Value* secrets = value.find("hasSecrets"); secrets && !secrets->isNull()) {
    if (!secrets->isBool()) return badField("hasSecrets must be true or false");
    request.hasSecrets = secrets->asBool();
  }
  // With no auth member the pointer passed on is null, unlike transport, which is parsed only when
  // present.
  request.auth = TRY(authFromJson(value.find("auth")));
  if (const json::Value* transport = value.find("transport"); transport && !transport->isNull()) {
    request.transport = TRY(transportFromJson(*transport));
  }
  return request;
}

// Taken by value so that the body and encoding can be moved into the JSON; a caller done with the
// response should move it in to avoid a copy.
json::Value toJson(Response response) {
  json::Array headers;
  headers.reserve(response.headers.size());
  for (const Header& header : response.headers)
    headers.push_back(json::Object{{"name", header.name}, {"value", header.value}});
  json::Array hops;
  hops.reserve(response.hops.size());
  for (const Hop& hop : response.hops)
    hops.push_back(json::Object{{"method", hop.method},
                                {"url", hop.url},
                                {"status", hop.status},
                                {"durationMs", json::millis(hop.durationMs)},
                                {"phases", phaseList(hop.phases)},
                                {"connection", toJson(hop.connection)}});
  // Built member by member: an initialiser list would copy the body.
  json::Object out;
  // Room for the eight members that are always written and redirectBlocked.
  out.reserve(9);
  out.emplace_back("status", response.status);
  out.emplace_back("headers", std::move(headers));
  out.emplace_back("body", std::move(response.body));
  out.emplace_back("encoding", std::move(response.encoding));
  out.emplace_back("durationMs", json::millis(response.durationMs));
  out.emplace_back("sizeBytes", json::Value(response.sizeBytes));
  out.emplace_back("phases", phaseList(response.phases));
  out.emplace_back("hops", std::move(hops));
  if (!response.redirectBlocked.empty()) out.emplace_back("redirectBlocked", response.redirectBlocked);
  return out;
}

// An unknown total is written as null, so the key is present either way.
json::Value toJson(const Progress& progress) {
  return json::Object{
      {"direction", progress.direction == Direction::Upload ? "upload" : "download"},
      {"done", json::Value(progress.done)},
      {"total", progress.total ? json::Value(*progress.total) : json::Value(nullptr)},
      {"elapsedMs", json::millis(progress.elapsedMs)},
  };
}

json::Value toJson(const Cookie& cookie) {
  return json::Object{
      {"name", cookie.name},         {"value", cookie.value},
      {"domain", cookie.domain},     {"path", cookie.path},
      {"hostOnly", cookie.hostOnly}, {"secure", cookie.secure},
      {"httpOnly", cookie.httpOnly}, {"expires", cookie.expires ? json::Value(*cookie.expires) : json::Value(nullptr)}};
}

// No member is required: one that is absent or null keeps the default of Cookie, so a cookie
// without a name is not refused here.
Result<Cookie> cookieFromJson(const json::Value& value) {
  auto bad = [](std::string_view what) { return plainError("read the cookie: " + std::string(what)); };
  if (!value.isObject()) return bad("the cookie must be an object");
  Cookie cookie;
  for (auto [key, field] : {std::pair{"name", &cookie.name}, std::pair{"value", &cookie.value},
                            std::pair{"domain", &cookie.domain}, std::pair{"path", &cookie.path}}) {
    const json::Value* member = value.find(key);
    if (!member || member->isNull()) continue;
    if (!member->isString()) return bad(std::string(key) + " must be text");
    *field = member->asString();
  }
  for (auto [key, field] : {std::pair{"hostOnly", &cookie.hostOnly}, std::pair{"secure", &cookie.secure},
                            std::pair{"httpOnly", &cookie.httpOnly}}) {
    const json::Value* member = value.find(key);
    if (!member || member->isNull()) continue;
    if (!member->isBool()) return bad(std::string(key) + " must be true or false");
    *field = member->asBool();
  }
  // Left unset when null or absent, which toJson writes back as null.
  if (const json::Value* expires = value.find("expires"); expires && !expires->isNull()) {
    auto seconds = expires->toInt();
    if (!seconds) return bad("expires must be a whole number of seconds or null");
    cookie.expires = *seconds;
  }
  return cookie;
}

}  // namespace zembra::send
