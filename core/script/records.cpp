/*
 * Writes a job as JSON for the helper and reads the outcome the helper sends back, checking it on
 * the way in. The two directions meet in the Job: outcomeFromJson needs the same one that toJson
 * wrote, since it takes each scope's secret keys and the script's name from there, not from the
 * reply. Writing has no error result, while reading stops at the first malformed field. Optional
 * parts of a job are left out of the JSON rather than written as null, and a part missing from the
 * outcome becomes an empty optional.
 */
#include "script/records.h"

#include "script/json_reading.h"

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
    // A missing description stays missing when the row is read back, since Reader::rows takes it
    // as optional but refuses null.
    if (row.description) item.emplace_back("description", *row.description);
    out.push_back(std::move(item));
  }
  return out;
}

json::Value requestJson(const ScriptRequest& request) {
  json::Object body{{"mode", request.body.mode}, {"content", request.body.content}};
  // Written only when present, so a body without rows stays apart from one with an empty list of
  // them.
  if (request.body.rows) body.emplace_back("rows", rowsJson(*request.body.rows));
  if (request.body.graphql) body.emplace_back("graphql", *request.body.graphql);
  return json::Object{{"method", request.method},
                      {"url", request.url},
                      {"headers", rowsJson(request.headers)},
                      {"body", std::move(body)}};
}

// --- the outcome, read -----------------------------------------------------------------------------

constexpr reading::Reader kOutcome("read the script outcome");

// A key that appears more than once is secret if at least one of its entries is.
std::set<std::string> secretKeys(const std::vector<Variable>& variables) {
  std::set<std::string> keys;
  for (const Variable& variable : variables)
    if (variable.secret) keys.insert(variable.key);
  return keys;
}

// Reads what the script did to one scope. `before` is that scope as the job sent it, and each call
// must pair the two from the same scope, or secrets would be looked up in the wrong list.
Result<std::vector<VariableChange>> changesFrom(const json::Value& changes, std::string_view scope,
                                                const std::vector<Variable>& before) {
  const json::Array* list = TRY(kOutcome.array(changes, scope));
  std::set<std::string> secret = secretKeys(before);
  std::vector<VariableChange> out;
  for (const json::Value& item : *list) {
    VariableChange change;
    change.key = TRY(kOutcome.text(item, "key"));
    const json::Value* value = item.find("value");
    // find tells a missing value from a null one: null is an unset key and leaves `change.value`
    // empty, while a missing value or another kind is malformed.
    if (!value || !(value->isString() || value->isNull())) return kOutcome.malformed("a change has no value");
    if (value->isString()) change.value = value->asString();
    // Decided by the job, not by the reply: with `token` secret beforehand, a change to `token` is
    // secret whatever the reply says, and a key new to the scope is not.
    change.secret = secret.contains(change.key);
    out.push_back(std::move(change));
  }
  return out;
}

Result<TestResult> testFrom(const json::Value& item) {
  TestResult test;
  test.name = TRY(kOutcome.text(item, "name"));
  test.message = TRY(kOutcome.text(item, "message"));
  // TestResult starts as Passed, so an unknown word must end the read instead of falling through.
  std::string status = TRY(kOutcome.text(item, "status"));
  if (status == "passed")
    test.status = TestStatus::Passed;
  else if (status == "failed")
    test.status = TestStatus::Failed;
  else if (status == "skipped")
    test.status = TestStatus::Skipped;
  else
    return kOutcome.malformed("a test has an unknown status");
  return test;
}

Result<ExchangeEntry> exchangeFrom(const json::Value& item) {
  ExchangeEntry entry;
  const json::Value* request = TRY(kOutcome.member(item, "request", json::Value::Kind::Object));
  entry.request.method = TRY(kOutcome.text(*request, "method"));
  entry.request.url = TRY(kOutcome.text(*request, "url"));
  entry.request.headers = TRY(kOutcome.headers(*request));
  // A body that is missing, null or not a string is read as no body, without an error.
  if (const json::Value* body = request->find("body"); body && body->isString()) entry.request.body = body->asString();
  const json::Value* response = TRY(kOutcome.member(item, "response", json::Value::Kind::Object, false));
  if (response) {
    ExchangeResponse out;
    out.status = TRY(kOutcome.integer(*response, "status"));
    out.headers = TRY(kOutcome.headers(*response));
    out.body = TRY(kOutcome.text(*response, "body"));
    out.sizeBytes = TRY(kOutcome.integer(*response, "sizeBytes"));
    const json::Value* duration = TRY(kOutcome.member(*response, "durationMs", json::Value::Kind::Number));
    out.durationMs = duration->toDouble().value_or(0);
    entry.response = std::move(out);
  }
  const json::Value* error = TRY(kOutcome.member(item, "error", json::Value::Kind::Object, false));
  if (error) {
    Error failure;
    failure.code = TRY(kOutcome.text(*error, "code"));
    failure.message = TRY(kOutcome.text(*error, "message"));
    entry.error = std::move(failure);
  }
  return entry;
}

// GCC 12 takes the log entry's list, in the variants made here, for one that
// may be used uninitialised: a false alarm on std::variant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
Result<ConsoleEntry> consoleFrom(const json::Value& item) {
  std::string kind = TRY(kOutcome.text(item, "kind"));
  if (kind == "exchange") {
    ConsoleEntry entry = TRY(exchangeFrom(item));
    return entry;
  }
  if (kind != "log") return kOutcome.malformed("a console entry has an unknown kind");
  LogEntry entry;
  std::string level = TRY(kOutcome.text(item, "level"));
  static const std::pair<const char*, ConsoleLevel> kLevels[] = {{"log", ConsoleLevel::Log},
                                                                 {"info", ConsoleLevel::Info},
                                                                 {"warn", ConsoleLevel::Warn},
                                                                 {"error", ConsoleLevel::Error},
                                                                 {"debug", ConsoleLevel::Debug}};
  // LogEntry starts at Log, so `known` is what tells a real "log" from a word not in the table.
  bool known = false;
  for (const auto& [name, value] : kLevels) {
    if (level == name) {
      entry.level = value;
      known = true;
    }
  }
  if (!known) return kOutcome.malformed("a console entry has an unknown level");
  const json::Array* values = TRY(kOutcome.array(item, "values"));
  // Copied without a look inside: the kinds and tags of the values are not checked here.
  entry.values = *values;
  return ConsoleEntry(std::move(entry));
}
#pragma GCC diagnostic pop

const char* eventName(Event event) { return event == Event::PreRequest ? "prerequest" : "test"; }

}  // namespace

// The time limit is not among the fields, so the helper does not learn it from this message.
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

// Gives the page's outcome the same request layout the helper gets, and Reader::request reads it
// back.
json::Value toJson(const ScriptRequest& request) { return requestJson(request); }

// `job` must be the one this outcome answers. The four scopes are paired by name, and request,
// nextRequest and error may be missing; changes, tests and console may not.
Result<Outcome> outcomeFromJson(const json::Value& value, const Job& job) {
  if (!value.isObject()) return kOutcome.malformed("the outcome is not an object");
  Outcome outcome;
  const json::Value* changes = TRY(kOutcome.member(value, "changes", json::Value::Kind::Object));
  outcome.changes.local = TRY(changesFrom(*changes, "local", job.scopes.local));
  outcome.changes.environment = TRY(changesFrom(*changes, "environment", job.scopes.environment));
  outcome.changes.collection = TRY(changesFrom(*changes, "collection", job.scopes.collection));
  outcome.changes.globals = TRY(changesFrom(*changes, "globals", job.scopes.globals));

  const json::Value* request = TRY(kOutcome.member(value, "request", json::Value::Kind::Object, false));
  if (request) outcome.request = TRY(kOutcome.request(*request));

  const json::Array* tests = TRY(kOutcome.array(value, "tests"));
  for (const json::Value& item : *tests) outcome.tests.push_back(TRY(testFrom(item)));
  const json::Array* console = TRY(kOutcome.array(value, "console"));
  for (const json::Value& item : *console) outcome.console.push_back(TRY(consoleFrom(item)));

  const json::Value* next = TRY(kOutcome.member(value, "nextRequest", json::Value::Kind::Object, false));
  if (next) {
    const json::Value* name = next->find("name");
    if (!name || !(name->isString() || name->isNull())) return kOutcome.malformed("nextRequest has no name");
    // The outer optional says whether the script chose at all, the inner one what it chose:
    // {"name": null} gives a set NextRequest with no name, which stops the run.
    outcome.nextRequest = NextRequest{name->isString() ? std::optional(name->asString()) : std::nullopt};
  }

  const json::Value* error = TRY(kOutcome.member(value, "error", json::Value::Kind::Object, false));
  if (error) {
    // The kind is always Script here and the script's name is the job's; a `kind` or `script` in
    // the reply is not read.
    ScriptError failure{ScriptError::Kind::Script, job.name, {}, 0, 0};
    failure.message = TRY(kOutcome.text(*error, "message"));
    int64_t line = 0, column = 0;
    line = TRY(kOutcome.integer(*error, "line"));
    column = TRY(kOutcome.integer(*error, "column"));
    // Tested before the casts to int; 0 passes, as it stands for a place that is not known.
    if (line < 0 || column < 0 || line > INT32_MAX || column > INT32_MAX)
      return kOutcome.malformed("the error's place is out of range");
    failure.line = static_cast<int>(line);
    failure.column = static_cast<int>(column);
    outcome.error = std::move(failure);
  }
  return outcome;
}

}  // namespace zembra::script
