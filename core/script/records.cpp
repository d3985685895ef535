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
  auto found = member(object, key, json::Value::Kind::String);
  if (!found) return std::move(found).error();
  return (*found)->asString();
}

Result<int64_t> integerAt(const json::Value& object, std::string_view key) {
  auto found = member(object, key, json::Value::Kind::Number);
  if (!found) return std::move(found).error();
  auto number = (*found)->toInt();
  if (!number) return malformed(std::string(key) + " is not a whole number");
  return *number;
}

Result<const json::Array*> arrayAt(const json::Value& object, std::string_view key) {
  auto found = member(object, key, json::Value::Kind::Array);
  if (!found) return std::move(found).error();
  return &(*found)->asArray();
}

// Unwraps a Result into `target`, or returns its error from the enclosing function.
#define ZEMBRA_TRY_ASSIGN(target, expression)        \
  do {                                               \
    auto result_ = (expression);                     \
    if (!result_) return std::move(result_).error(); \
    target = std::move(result_).value();             \
  } while (false)

std::set<std::string> secretKeys(const std::vector<Variable>& variables) {
  std::set<std::string> keys;
  for (const Variable& variable : variables)
    if (variable.secret) keys.insert(variable.key);
  return keys;
}

Result<std::vector<VariableChange>> changesFrom(const json::Value& changes, std::string_view scope,
                                                const std::vector<Variable>& before) {
  const json::Array* list = nullptr;
  ZEMBRA_TRY_ASSIGN(list, arrayAt(changes, scope));
  std::set<std::string> secret = secretKeys(before);
  std::vector<VariableChange> out;
  for (const json::Value& item : *list) {
    VariableChange change;
    ZEMBRA_TRY_ASSIGN(change.key, textAt(item, "key"));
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
    ZEMBRA_TRY_ASSIGN(row.key, textAt(item, "key"));
    ZEMBRA_TRY_ASSIGN(row.value, textAt(item, "value"));
    const json::Value* enabled = nullptr;
    ZEMBRA_TRY_ASSIGN(enabled, member(item, "enabled", json::Value::Kind::Bool));
    row.enabled = enabled->asBool();
    const json::Value* description = nullptr;
    ZEMBRA_TRY_ASSIGN(description, member(item, "description", json::Value::Kind::String, false));
    if (description) row.description = description->asString();
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<ScriptRequest> requestFrom(const json::Value& value) {
  ScriptRequest request;
  ZEMBRA_TRY_ASSIGN(request.method, textAt(value, "method"));
  ZEMBRA_TRY_ASSIGN(request.url, textAt(value, "url"));
  const json::Array* headers = nullptr;
  ZEMBRA_TRY_ASSIGN(headers, arrayAt(value, "headers"));
  ZEMBRA_TRY_ASSIGN(request.headers, rowsFrom(*headers));
  const json::Value* body = nullptr;
  ZEMBRA_TRY_ASSIGN(body, member(value, "body", json::Value::Kind::Object));
  ZEMBRA_TRY_ASSIGN(request.body.mode, textAt(*body, "mode"));
  static const std::set<std::string> kModes = {"none", "json", "raw", "urlencoded", "form"};
  if (!kModes.contains(request.body.mode)) return malformed("the body mode is unknown");
  ZEMBRA_TRY_ASSIGN(request.body.content, textAt(*body, "content"));
  const json::Value* rows = nullptr;
  ZEMBRA_TRY_ASSIGN(rows, member(*body, "rows", json::Value::Kind::Array, false));
  if (rows) ZEMBRA_TRY_ASSIGN(request.body.rows, rowsFrom(rows->asArray()));
  return request;
}

Result<TestResult> testFrom(const json::Value& item) {
  TestResult test;
  ZEMBRA_TRY_ASSIGN(test.name, textAt(item, "name"));
  ZEMBRA_TRY_ASSIGN(test.message, textAt(item, "message"));
  std::string status;
  ZEMBRA_TRY_ASSIGN(status, textAt(item, "status"));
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
  const json::Array* list = nullptr;
  ZEMBRA_TRY_ASSIGN(list, arrayAt(object, "headers"));
  std::vector<send::Header> headers;
  for (const json::Value& item : *list) {
    send::Header header;
    ZEMBRA_TRY_ASSIGN(header.name, textAt(item, "name"));
    ZEMBRA_TRY_ASSIGN(header.value, textAt(item, "value"));
    headers.push_back(std::move(header));
  }
  return headers;
}

Result<ExchangeEntry> exchangeFrom(const json::Value& item) {
  ExchangeEntry entry;
  const json::Value* request = nullptr;
  ZEMBRA_TRY_ASSIGN(request, member(item, "request", json::Value::Kind::Object));
  ZEMBRA_TRY_ASSIGN(entry.request.method, textAt(*request, "method"));
  ZEMBRA_TRY_ASSIGN(entry.request.url, textAt(*request, "url"));
  ZEMBRA_TRY_ASSIGN(entry.request.headers, headersFrom(*request));
  if (const json::Value* body = request->find("body"); body && body->isString()) entry.request.body = body->asString();
  const json::Value* response = nullptr;
  ZEMBRA_TRY_ASSIGN(response, member(item, "response", json::Value::Kind::Object, false));
  if (response) {
    ExchangeResponse out;
    ZEMBRA_TRY_ASSIGN(out.status, integerAt(*response, "status"));
    ZEMBRA_TRY_ASSIGN(out.headers, headersFrom(*response));
    ZEMBRA_TRY_ASSIGN(out.body, textAt(*response, "body"));
    ZEMBRA_TRY_ASSIGN(out.sizeBytes, integerAt(*response, "sizeBytes"));
    const json::Value* duration = nullptr;
    ZEMBRA_TRY_ASSIGN(duration, member(*response, "durationMs", json::Value::Kind::Number));
    out.durationMs = duration->toDouble().value_or(0);
    entry.response = std::move(out);
  }
  const json::Value* error = nullptr;
  ZEMBRA_TRY_ASSIGN(error, member(item, "error", json::Value::Kind::Object, false));
  if (error) {
    Error failure;
    ZEMBRA_TRY_ASSIGN(failure.code, textAt(*error, "code"));
    ZEMBRA_TRY_ASSIGN(failure.message, textAt(*error, "message"));
    entry.error = std::move(failure);
  }
  return entry;
}

Result<ConsoleEntry> consoleFrom(const json::Value& item) {
  std::string kind;
  ZEMBRA_TRY_ASSIGN(kind, textAt(item, "kind"));
  if (kind == "exchange") {
    auto exchange = exchangeFrom(item);
    if (!exchange) return std::move(exchange).error();
    return ConsoleEntry(std::move(exchange).value());
  }
  if (kind != "log") return malformed("a console entry has an unknown kind");
  LogEntry entry;
  std::string level;
  ZEMBRA_TRY_ASSIGN(level, textAt(item, "level"));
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
  const json::Array* values = nullptr;
  ZEMBRA_TRY_ASSIGN(values, arrayAt(item, "values"));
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
  const json::Value* changes = nullptr;
  ZEMBRA_TRY_ASSIGN(changes, member(value, "changes", json::Value::Kind::Object));
  ZEMBRA_TRY_ASSIGN(outcome.changes.local, changesFrom(*changes, "local", job.scopes.local));
  ZEMBRA_TRY_ASSIGN(outcome.changes.environment, changesFrom(*changes, "environment", job.scopes.environment));
  ZEMBRA_TRY_ASSIGN(outcome.changes.collection, changesFrom(*changes, "collection", job.scopes.collection));
  ZEMBRA_TRY_ASSIGN(outcome.changes.globals, changesFrom(*changes, "globals", job.scopes.globals));

  const json::Value* request = nullptr;
  ZEMBRA_TRY_ASSIGN(request, member(value, "request", json::Value::Kind::Object, false));
  if (request) ZEMBRA_TRY_ASSIGN(outcome.request, requestFrom(*request));

  const json::Array* tests = nullptr;
  ZEMBRA_TRY_ASSIGN(tests, arrayAt(value, "tests"));
  for (const json::Value& item : *tests) {
    TestResult test;
    ZEMBRA_TRY_ASSIGN(test, testFrom(item));
    outcome.tests.push_back(std::move(test));
  }
  const json::Array* console = nullptr;
  ZEMBRA_TRY_ASSIGN(console, arrayAt(value, "console"));
  for (const json::Value& item : *console) {
    auto entry = consoleFrom(item);
    if (!entry) return std::move(entry).error();
    outcome.console.push_back(std::move(entry).value());
  }

  const json::Value* next = nullptr;
  ZEMBRA_TRY_ASSIGN(next, member(value, "nextRequest", json::Value::Kind::Object, false));
  if (next) {
    const json::Value* name = next->find("name");
    if (!name || !(name->isString() || name->isNull())) return malformed("nextRequest has no name");
    outcome.nextRequest = NextRequest{name->isString() ? std::optional(name->asString()) : std::nullopt};
  }

  const json::Value* error = nullptr;
  ZEMBRA_TRY_ASSIGN(error, member(value, "error", json::Value::Kind::Object, false));
  if (error) {
    ScriptError failure{ScriptError::Kind::Script, job.name, {}, 0, 0};
    ZEMBRA_TRY_ASSIGN(failure.message, textAt(*error, "message"));
    int64_t line = 0, column = 0;
    ZEMBRA_TRY_ASSIGN(line, integerAt(*error, "line"));
    ZEMBRA_TRY_ASSIGN(column, integerAt(*error, "column"));
    if (line < 0 || column < 0 || line > INT32_MAX || column > INT32_MAX)
      return malformed("the error's place is out of range");
    failure.line = static_cast<int>(line);
    failure.column = static_cast<int>(column);
    outcome.error = std::move(failure);
  }
  return outcome;
}

#undef ZEMBRA_TRY_ASSIGN

}  // namespace zembra::script
