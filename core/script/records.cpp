#include "script/records.h"

#include <set>

namespace zembra::script {
namespace {

// --- the job, written ------------------------------------------------------------------------------

json::Value variablesJson(const std::vector<Variable>& variables) {
  json::Array out;
  for (const Variable& variable : variables)
    out.push_back(json::Object{{"key", variable.key}, {"value", variable.value}, {"secret", variable.secret}});
  return out;
}

json::Value rowsJson(const std::vector<Row>& rows) {
  json::Array out;
  for (const Row& row : rows) {
    json::Object item{{"key", row.key}, {"value", row.value}, {"enabled", row.enabled}};
    if (row.description) item.emplace_back("description", *row.description);
    out.push_back(std::move(item));
  }
  return out;
}

json::Value requestJson(const ScriptRequest& request) {
  json::Object body{{"mode", request.body.mode}, {"content", request.body.content}};
  if (request.body.rows) body.emplace_back("rows", rowsJson(*request.body.rows));
  return json::Object{{"method", request.method},
                      {"url", request.url},
                      {"headers", rowsJson(request.headers)},
                      {"body", std::move(body)}};
}

// --- the outcome, read -----------------------------------------------------------------------------

Error malformed(std::string_view what) { return plainError("read the script outcome: " + std::string(what)); }

Result<const json::Value*> member(const json::Value& object, std::string_view key, json::Value::Kind kind,
                                  bool required = true) {
  const json::Value* found = object.find(key);
  if (!found) {
    if (required) return malformed(std::string(key) + " is missing");
    return static_cast<const json::Value*>(nullptr);
  }
  if (found->kind() != kind) return malformed(std::string(key) + " has the wrong type");
  return found;
}

Result<std::string> textAt(const json::Value& object, std::string_view key) {
  return TRY(member(object, key, json::Value::Kind::String))->asString();
}

Result<int64_t> integerAt(const json::Value& object, std::string_view key) {
  auto number = TRY(member(object, key, json::Value::Kind::Number))->toInt();
  if (!number) return malformed(std::string(key) + " is not a whole number");
  return *number;
}

Result<const json::Array*> arrayAt(const json::Value& object, std::string_view key) {
  return &TRY(member(object, key, json::Value::Kind::Array))->asArray();
}

std::set<std::string> secretKeys(const std::vector<Variable>& variables) {
  std::set<std::string> keys;
  for (const Variable& variable : variables)
    if (variable.secret) keys.insert(variable.key);
  return keys;
}

Result<std::vector<VariableChange>> changesFrom(const json::Value& changes, std::string_view scope,
                                                const std::vector<Variable>& before) {
  const json::Array* list = TRY(arrayAt(changes, scope));
  std::set<std::string> secret = secretKeys(before);
  std::vector<VariableChange> out;
  for (const json::Value& item : *list) {
    VariableChange change;
    change.key = TRY(textAt(item, "key"));
    const json::Value* value = item.find("value");
    if (!value || !(value->isString() || value->isNull())) return malformed("a change has no value");
    if (value->isString()) change.value = value->asString();
    change.secret = secret.contains(change.key);
    out.push_back(std::move(change));
  }
  return out;
}

Result<std::vector<Row>> rowsFrom(const json::Array& list) {
  std::vector<Row> rows;
  for (const json::Value& item : list) {
    Row row;
    row.key = TRY(textAt(item, "key"));
    row.value = TRY(textAt(item, "value"));
    const json::Value* enabled = TRY(member(item, "enabled", json::Value::Kind::Bool));
    row.enabled = enabled->asBool();
    const json::Value* description = TRY(member(item, "description", json::Value::Kind::String, false));
    if (description) row.description = description->asString();
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<ScriptRequest> requestFrom(const json::Value& value) {
  ScriptRequest request;
  request.method = TRY(textAt(value, "method"));
  request.url = TRY(textAt(value, "url"));
  const json::Array* headers = TRY(arrayAt(value, "headers"));
  request.headers = TRY(rowsFrom(*headers));
  const json::Value* body = TRY(member(value, "body", json::Value::Kind::Object));
  request.body.mode = TRY(textAt(*body, "mode"));
  static const std::set<std::string> kModes = {"none", "json", "raw", "urlencoded", "form"};
  if (!kModes.contains(request.body.mode)) return malformed("the body mode is unknown");
  request.body.content = TRY(textAt(*body, "content"));
  const json::Value* rows = TRY(member(*body, "rows", json::Value::Kind::Array, false));
  if (rows) request.body.rows = TRY(rowsFrom(rows->asArray()));
  return request;
}

Result<TestResult> testFrom(const json::Value& item) {
  TestResult test;
  test.name = TRY(textAt(item, "name"));
  test.message = TRY(textAt(item, "message"));
  std::string status = TRY(textAt(item, "status"));
  if (status == "passed")
    test.status = TestStatus::Passed;
  else if (status == "failed")
    test.status = TestStatus::Failed;
  else if (status == "skipped")
    test.status = TestStatus::Skipped;
  else
    return malformed("a test has an unknown status");
  return test;
}

Result<std::vector<send::Header>> headersFrom(const json::Value& object) {
  const json::Array* list = TRY(arrayAt(object, "headers"));
  std::vector<send::Header> headers;
  for (const json::Value& item : *list) {
    send::Header header;
    header.name = TRY(textAt(item, "name"));
    header.value = TRY(textAt(item, "value"));
    headers.push_back(std::move(header));
  }
  return headers;
}

Result<ExchangeEntry> exchangeFrom(const json::Value& item) {
  ExchangeEntry entry;
  const json::Value* request = TRY(member(item, "request", json::Value::Kind::Object));
  entry.request.method = TRY(textAt(*request, "method"));
  entry.request.url = TRY(textAt(*request, "url"));
  entry.request.headers = TRY(headersFrom(*request));
  if (const json::Value* body = request->find("body"); body && body->isString()) entry.request.body = body->asString();
  const json::Value* response = TRY(member(item, "response", json::Value::Kind::Object, false));
  if (response) {
    ExchangeResponse out;
    out.status = TRY(integerAt(*response, "status"));
    out.headers = TRY(headersFrom(*response));
    out.body = TRY(textAt(*response, "body"));
    out.sizeBytes = TRY(integerAt(*response, "sizeBytes"));
    const json::Value* duration = TRY(member(*response, "durationMs", json::Value::Kind::Number));
    out.durationMs = duration->toDouble().value_or(0);
    entry.response = std::move(out);
  }
  const json::Value* error = TRY(member(item, "error", json::Value::Kind::Object, false));
  if (error) {
    Error failure;
    failure.code = TRY(textAt(*error, "code"));
    failure.message = TRY(textAt(*error, "message"));
    entry.error = std::move(failure);
  }
  return entry;
}

Result<ConsoleEntry> consoleFrom(const json::Value& item) {
  std::string kind = TRY(textAt(item, "kind"));
  if (kind == "exchange") {
    return ConsoleEntry(TRY(exchangeFrom(item)));
  }
  if (kind != "log") return malformed("a console entry has an unknown kind");
  LogEntry entry;
  std::string level = TRY(textAt(item, "level"));
  static const std::pair<const char*, ConsoleLevel> kLevels[] = {{"log", ConsoleLevel::Log},
                                                                 {"info", ConsoleLevel::Info},
                                                                 {"warn", ConsoleLevel::Warn},
                                                                 {"error", ConsoleLevel::Error},
                                                                 {"debug", ConsoleLevel::Debug}};
  bool known = false;
  for (const auto& [name, value] : kLevels) {
    if (level == name) {
      entry.level = value;
      known = true;
    }
  }
  if (!known) return malformed("a console entry has an unknown level");
  const json::Array* values = TRY(arrayAt(item, "values"));
  entry.values = *values;
  return ConsoleEntry(std::move(entry));
}

const char* eventName(Event event) { return event == Event::PreRequest ? "prerequest" : "test"; }

}  // namespace

json::Value toJson(const Job& job) {
  json::Object scopes{{"local", variablesJson(job.scopes.local)},
                      {"environment", variablesJson(job.scopes.environment)},
                      {"collection", variablesJson(job.scopes.collection)},
                      {"globals", variablesJson(job.scopes.globals)}};
  json::Object out{
      {"name", job.name},
      {"source", job.source},
      {"event", eventName(job.event)},
      {"scopes", std::move(scopes)},
      {"iterationData", job.iterationData},
      {"request", requestJson(job.request)},
      {"info", json::Object{{"requestName", job.info.requestName},
                            {"requestId", job.info.requestId},
                            {"iteration", job.info.iteration},
                            {"iterationCount", job.info.iterationCount}}},
  };
  if (job.response) out.emplace_back("response", send::toJson(*job.response));
  return out;
}

Result<Outcome> outcomeFromJson(const json::Value& value, const Job& job) {
  if (!value.isObject()) return malformed("the outcome is not an object");
  Outcome outcome;
  const json::Value* changes = TRY(member(value, "changes", json::Value::Kind::Object));
  outcome.changes.local = TRY(changesFrom(*changes, "local", job.scopes.local));
  outcome.changes.environment = TRY(changesFrom(*changes, "environment", job.scopes.environment));
  outcome.changes.collection = TRY(changesFrom(*changes, "collection", job.scopes.collection));
  outcome.changes.globals = TRY(changesFrom(*changes, "globals", job.scopes.globals));

  const json::Value* request = TRY(member(value, "request", json::Value::Kind::Object, false));
  if (request) outcome.request = TRY(requestFrom(*request));

  const json::Array* tests = TRY(arrayAt(value, "tests"));
  for (const json::Value& item : *tests) outcome.tests.push_back(TRY(testFrom(item)));
  const json::Array* console = TRY(arrayAt(value, "console"));
  for (const json::Value& item : *console) outcome.console.push_back(TRY(consoleFrom(item)));

  const json::Value* next = TRY(member(value, "nextRequest", json::Value::Kind::Object, false));
  if (next) {
    const json::Value* name = next->find("name");
    if (!name || !(name->isString() || name->isNull())) return malformed("nextRequest has no name");
    outcome.nextRequest = NextRequest{name->isString() ? std::optional(name->asString()) : std::nullopt};
  }

  const json::Value* error = TRY(member(value, "error", json::Value::Kind::Object, false));
  if (error) {
    ScriptError failure{ScriptError::Kind::Script, job.name, {}, 0, 0};
    failure.message = TRY(textAt(*error, "message"));
    int64_t line = TRY(integerAt(*error, "line"));
    int64_t column = TRY(integerAt(*error, "column"));
    if (line < 0 || column < 0 || line > INT32_MAX || column > INT32_MAX)
      return malformed("the error's place is out of range");
    failure.line = static_cast<int>(line);
    failure.column = static_cast<int>(column);
    outcome.error = std::move(failure);
  }
  return outcome;
}

}  // namespace zembra::script
