#include "send/records.h"

namespace zembra::send {
namespace {

Error badField(std::string_view what) { return plainError("read the request: " + std::string(what)); }

Result<std::string> textMember(const json::Value& object, std::string_view key, bool required) {
  const json::Value* member = object.find(key);
  if (!member || member->isNull()) {
    if (required) return badField(std::string(key) + " is missing");
    return std::string();
  }
  if (!member->isString()) return badField(std::string(key) + " must be text");
  return member->asString();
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
  if (const json::Value* body = value.find("body"); body && !body->isNull()) {
    if (!body->isString()) return badField("body must be text or null");
    request.body = body->asString();
  }
  if (const json::Value* secrets = value.find("hasSecrets"); secrets && !secrets->isNull()) {
    if (!secrets->isBool()) return badField("hasSecrets must be true or false");
    request.hasSecrets = secrets->asBool();
  }
  request.auth = TRY(authFromJson(value.find("auth")));
  return request;
}

json::Value toJson(Response response) {
  json::Array headers;
  headers.reserve(response.headers.size());
  for (const Header& header : response.headers)
    headers.push_back(json::Object{{"name", header.name}, {"value", header.value}});
  json::Array phases;
  for (const Phase& phase : response.phases)
    phases.push_back(json::Object{{"name", phase.name}, {"ms", json::millis(phase.ms)}});
  json::Object out{
      {"status", response.status},
      {"headers", std::move(headers)},
      {"body", std::move(response.body)},
      {"encoding", response.encoding},
      {"durationMs", json::millis(response.durationMs)},
      {"sizeBytes", json::Value(response.sizeBytes)},
      {"phases", std::move(phases)},
  };
  if (!response.redirectBlocked.empty()) out.emplace_back("redirectBlocked", response.redirectBlocked);
  return out;
}

json::Value toJson(const Progress& progress) {
  return json::Object{
      {"direction", progress.direction == Direction::Upload ? "upload" : "download"},
      {"done", json::Value(progress.done)},
      {"total", progress.total ? json::Value(*progress.total) : json::Value(nullptr)},
      {"elapsedMs", json::millis(progress.elapsedMs)},
  };
}

}  // namespace zembra::send
