/*
 * Looks up members of a JSON object by key and kind, and builds rows, headers and requests out of
 * them. The `member` check is the base: `text`, `integer` and `array` call it and unwrap the
 * value, and the record readers are built on these. The first mismatch ends the whole read,
 * because TRY passes the error straight up, so no half-filled record comes back. Pointers returned
 * here point into the JSON value passed in, which must outlive them.
 */
#include "script/json_reading.h"

#include <set>

namespace zembra::script::reading {

Error Reader::malformed(std::string_view problem) const {
  return plainError(std::string(what_) + ": " + std::string(problem));
}

// Succeeds with a null pointer only when the key is absent and `required` is false; a present JSON
// null still fails unless its kind is asked for.
Result<const json::Value*> Reader::member(const json::Value& object, std::string_view key, json::Value::Kind kind,
                                          bool required) const {
  const json::Value* found = object.find(key);
  if (!found) {
    if (required) return malformed(std::string(key) + " is missing");
    return static_cast<const json::Value*>(nullptr);
  }
  if (found->kind() != kind) return malformed(std::string(key) + " has the wrong type");
  return found;
}

Result<std::string> Reader::text(const json::Value& object, std::string_view key) const {
  // A required member never comes back null, so the pointer needs no test.
  return TRY(member(object, key, json::Value::Kind::String))->asString();
}

Result<int64_t> Reader::integer(const json::Value& object, std::string_view key) const {
  // toInt gives no value for a number it cannot turn into an integer, which becomes its own error.
  auto number = TRY(member(object, key, json::Value::Kind::Number))->toInt();
  if (!number) return malformed(std::string(key) + " is not a whole number");
  return *number;
}

Result<const json::Array*> Reader::array(const json::Value& object, std::string_view key) const {
  return &TRY(member(object, key, json::Value::Kind::Array))->asArray();
}

Result<std::vector<Row>> Reader::rows(const json::Array& list) const {
  std::vector<Row> rows;
  for (const json::Value& item : list) {
    Row row;
    row.key = TRY(text(item, "key"));
    row.value = TRY(text(item, "value"));
    const json::Value* enabled = TRY(member(item, "enabled", json::Value::Kind::Bool));
    row.enabled = enabled->asBool();
    const json::Value* description = TRY(member(item, "description", json::Value::Kind::String, false));
    if (description) row.description = description->asString();
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<ScriptRequest> Reader::request(const json::Value& value) const {
  ScriptRequest request;
  request.method = TRY(text(value, "method"));
  request.url = TRY(text(value, "url"));
  const json::Array* headers = TRY(array(value, "headers"));
  request.headers = TRY(rows(*headers));
  const json::Value* body = TRY(member(value, "body", json::Value::Kind::Object));
  request.body.mode = TRY(text(*body, "mode"));
  static const std::set<std::string> kModes = {"none", "json", "raw", "urlencoded", "form", "graphql"};
  // A request that comes back holds one of these six modes.
  if (!kModes.contains(request.body.mode)) return malformed("the body mode is unknown");
  request.body.content = TRY(text(*body, "content"));
  const json::Value* bodyRows = TRY(member(*body, "rows", json::Value::Kind::Array, false));
  // Missing rows stay unset, which differs from an empty list.
  if (bodyRows) request.body.rows = TRY(rows(bodyRows->asArray()));
  const json::Value* graphql = TRY(member(*body, "graphql", json::Value::Kind::Object, false));
  if (graphql) request.body.graphql = *graphql;
  return request;
}

Result<std::vector<send::Header>> Reader::headers(const json::Value& object) const {
  const json::Array* list = TRY(array(object, "headers"));
  std::vector<send::Header> out;
  for (const json::Value& item : *list) {
    send::Header header;
    header.name = TRY(text(item, "name"));
    header.value = TRY(text(item, "value"));
    out.push_back(std::move(header));
  }
  return out;
}

}  // namespace zembra::script::reading
