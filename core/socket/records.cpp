/*
 * Converts between the JSON of the caller and the socket records: requests to open and messages to
 * send are read and checked, while the opened state, message batches and the ending are written.
 * Reading stops at the first bad field and returns an error that names it. Batches are written
 * straight into a string, the smaller records as json values.
 */
#include "socket/records.h"

#include <simdjson.h>

#include <charconv>

#include "base/base64.h"
#include "base/files.h"
#include "json/write.h"

namespace zembra::socket {
namespace {

Error badField(std::string_view what) { return plainError("read the connection: " + std::string(what)); }

Result<std::string> textMember(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  if (!member || !member->isString()) return badField(std::string(key) + " must be text");
  return member->asString();
}

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::Text:
      return "text";
    case Kind::Binary:
      return "binary";
    case Kind::Ping:
      return "ping";
    case Kind::Pong:
      return "pong";
  }
  return "text";
}

void appendNumber(std::string& out, int64_t number) {
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room and
  // its error code needs no look.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

Result<OpenRequest> openRequestFromJson(const json::Value& value) {
  if (!value.isObject()) return badField("the connection must be an object");
  OpenRequest request;
  request.url = TRY(textMember(value, "url"));
  // An absent member and a null one mean the same here and for protocols and transport: the
  // request keeps its default.
  if (const json::Value* headers = value.find("headers"); headers && !headers->isNull()) {
    if (!headers->isArray()) return badField("headers must be a list");
    for (const json::Value& row : headers->asArray()) {
      if (!row.isObject()) return badField("each header must be an object");
      request.headers.push_back({TRY(textMember(row, "name")), TRY(textMember(row, "value"))});
    }
  }
  if (const json::Value* protocols = value.find("protocols"); protocols && !protocols->isNull()) {
    if (!protocols->isArray()) return badField("protocols must be a list");
    for (const json::Value& protocol : protocols->asArray()) {
      if (!protocol.isString()) return badField("each protocol must be text");
      request.protocols.push_back(protocol.asString());
    }
  }
  if (const json::Value* transport = value.find("transport"); transport && !transport->isNull())
    request.transport = TRY(send::transportFromJson(*transport));
  return request;
}

Result<std::pair<Kind, std::string>> outgoingFromJson(const json::Value& value) {
  if (!value.isObject()) return badField("the message must be an object");
  const json::Value* member = value.find("kind");
  // A missing kind, or one that is not text, becomes the empty string and ends at the refusal
  // below. So does "pong", which cannot be sent from here.
  std::string_view kind = member && member->isString() ? std::string_view(member->asString()) : "";
  if (kind == "text") return std::pair{Kind::Text, TRY(textMember(value, "text"))};
  if (kind == "ping") return std::pair{Kind::Ping, TRY(textMember(value, "text"))};
  if (kind != "binary") return badField("kind must be text, binary or ping");
  // A file wins over base64 when both are present. The test is for presence alone, so a null file
  // is refused as not being text rather than passed over.
  if (value.find("file")) {
    std::string path = TRY(textMember(value, "file"));
    auto bytes = files::readWhole(path, kMaxMessageBytes);
    if (!bytes) {
      if (bytes.error().is(files::kFileTooLarge)) return plainError("A message may be at most 16 MB.");
      return plainError("The file " + path + " cannot be read.");
    }
    // The read has two layers: an error when it failed, and an empty optional when there is no
    // such file. Both must be ruled out before the double dereference below.
    if (!*bytes) return plainError("The file " + path + " is not there.");
    return std::pair{Kind::Binary, std::move(**bytes)};
  }
  auto bytes = base64::decode(TRY(textMember(value, "base64")));
  if (!bytes) return plainError("The binary message is not valid base64.");
  return std::pair{Kind::Binary, std::move(*bytes)};
}

json::Value toJson(const Opened& opened) {
  json::Array headers;
  // Written as rows rather than as one object, so repeated header names and their order survive.
  for (const auto& header : opened.headers)
    headers.push_back(json::Object{{"name", header.name}, {"value", header.value}});
  return json::Object{
      {"status", opened.status}, {"headers", std::move(headers)}, {"protocol", opened.protocol}, {"tls", opened.tls}};
}

std::string batchJson(const std::vector<Message>& messages) {
  std::string out = "{\"messages\":[";
  size_t room = 16;
  // An estimate to save reallocations: base64 turns 3 bytes into 4, and 80 covers the fixed
  // members, so 300 bytes count as 480. Escaped text may need more, and the string then grows.
  for (const Message& message : messages) room += message.data.size() * 4 / 3 + 80;
  out.reserve(room);
  for (size_t i = 0; i < messages.size(); ++i) {
    const Message& message = messages[i];
    // Pings and pongs carry any bytes; they are shown as text when they are text.
    bool binary = message.kind == Kind::Binary ||
                  (message.kind != Kind::Text && !simdjson::validate_utf8(message.data.data(), message.data.size()));
    if (i) out += ',';
    out += "{\"at\":";
    appendNumber(out, message.atMs);
    // The kind stays as it was: a ping holding the byte 0xFF goes out as kind "ping" with base64.
    // A reader must go by which of base64 and text is present, not by the kind.
    if (binary) {
      out += ",\"base64\":\"";
      out += base64::encode(message.data);
      out += '"';
    }
    out += message.incoming ? ",\"incoming\":true,\"kind\":\"" : ",\"incoming\":false,\"kind\":\"";
    out += kindName(message.kind);
    out += "\",\"size\":";
    // Counts the payload's bytes, not its characters or its base64 length: a text of "é" in UTF-8
    // has size 2.
    appendNumber(out, static_cast<int64_t>(message.data.size()));
    if (!binary) {
      out += ",\"text\":";
      json::writeString(out, message.data);
    }
    out += '}';
  }
  out += "]}";
  return out;
}

json::Value toJson(const Ended& ended) {
  json::Object out{{"code", ended.code}, {"reason", ended.reason}, {"byServer", ended.byServer}};
  // The member is left out when there was no error, so its presence alone marks a failure.
  if (!ended.error.empty()) out.emplace_back("error", ended.error);
  return out;
}

}  // namespace zembra::socket
