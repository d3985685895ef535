// The job as the page hands it to RunScript, and the outcome as the page reads
// it back. The page is outside input: every field of a job is checked before
// the helper sees it.
#include <utility>

#include "script/json_reading.h"
#include "script/records.h"

namespace zembra::script {
namespace {

// Its text opens every error made here: a job without a name gives "read the script job: name is
// missing".
constexpr reading::Reader kJob("read the script job");

// Reads one scope's list in the order given. A missing scope is an error while an empty array is
// an empty scope, and a repeated key is kept as it comes.
Result<std::vector<Variable>> variablesFrom(const json::Value& scopes, std::string_view scope) {
  const json::Array* list = TRY(kJob.array(scopes, scope));
  std::vector<Variable> variables;
  for (const json::Value& item : *list) {
    Variable variable;
    variable.key = TRY(kJob.text(item, "key"));
    variable.value = TRY(kJob.text(item, "value"));
    const json::Value* secret = TRY(kJob.member(item, "secret", json::Value::Kind::Bool, false));
    // Without the flag `secret` is null and the variable counts as not secret; a flag of another
    // kind has already ended the read.
    variable.secret = secret && secret->asBool();
    variables.push_back(std::move(variable));
  }
  return variables;
}

Result<send::Response> responseFrom(const json::Value& value) {
  send::Response response;
  int64_t status = TRY(kJob.integer(value, "status"));
  // Tested while still 64 bits wide, so the cast below cannot cut a large number into a valid one:
  // 0 and 999 pass, -1 and 1000 fail.
  if (status < 0 || status > 999) return kJob.malformed("the response status is out of range");
  response.status = static_cast<int>(status);
  response.headers = TRY(kJob.headers(value));
  response.body = TRY(kJob.text(value, "body"));
  response.encoding = TRY(kJob.text(value, "encoding"));
  if (response.encoding != "utf-8" && response.encoding != "base64") return kJob.malformed("the encoding is unknown");
  const json::Value* duration = TRY(kJob.member(value, "durationMs", json::Value::Kind::Number));
  response.durationMs = duration->toDouble().value_or(0);
  response.sizeBytes = TRY(kJob.integer(value, "sizeBytes"));
  return response;
}

Result<Info> infoFrom(const json::Value& value) {
  Info info;
  info.requestName = TRY(kJob.text(value, "requestName"));
  info.requestId = TRY(kJob.text(value, "requestId"));
  int64_t iteration = TRY(kJob.integer(value, "iteration"));
  int64_t count = TRY(kJob.integer(value, "iterationCount"));
  // Iterations count from 0, so 2 of 3 passes and 3 of 3 fails. Since `iteration` is below
  // `count`, the INT32_MAX bound on `count` covers both casts.
  if (iteration < 0 || count < 1 || iteration >= count || count > INT32_MAX)
    return kJob.malformed("the iteration is out of range");
  info.iteration = static_cast<int>(iteration);
  info.iterationCount = static_cast<int>(count);
  return info;
}

// An unset key is written with a null value, which keeps it apart from a key set to the empty
// string.
json::Value changesJson(const std::vector<VariableChange>& changes) {
  json::Array out;
  for (const VariableChange& change : changes) {
    out.push_back(json::Object{{"key", change.key},
                               {"value", change.value ? json::Value(*change.value) : json::Value(nullptr)},
                               {"secret", change.secret}});
  }
  return out;
}

// A value outside the enum falls past the switch and is reported as failed, so it cannot show up
// as a passed test.
const char* statusName(TestStatus status) {
  switch (status) {
    case TestStatus::Passed:
      return "passed";
    case TestStatus::Failed:
      return "failed";
    case TestStatus::Skipped:
      return "skipped";
  }
  return "failed";
}

// These five words are the ones consoleFrom accepts for a level, so a new level needs a case here
// and an entry in its kLevels.
const char* levelName(ConsoleLevel level) {
  switch (level) {
    case ConsoleLevel::Log:
      return "log";
    case ConsoleLevel::Info:
      return "info";
    case ConsoleLevel::Warn:
      return "warn";
    case ConsoleLevel::Error:
      return "error";
    case ConsoleLevel::Debug:
      return "debug";
  }
  return "log";
}

const char* failureName(ScriptError::Kind kind) {
  switch (kind) {
    case ScriptError::Kind::Script:
      return "script";
    case ScriptError::Kind::TimeLimit:
      return "timeLimit";
    case ScriptError::Kind::MemoryLimit:
      return "memoryLimit";
    case ScriptError::Kind::Stopped:
      return "stopped";
  }
  return "stopped";
}

// A list of objects, not one object keyed by name, so repeated headers and their order survive.
json::Value headersJson(const std::vector<send::Header>& headers) {
  json::Array out;
  for (const send::Header& header : headers)
    out.push_back(json::Object{{"name", header.name}, {"value", header.value}});
  return out;
}

// The request part is present in each entry; `response` and `error` are added only when set, so
// the reader has to test for both. A missing request body is null, not empty text.
json::Value exchangeJson(const ExchangeEntry& entry) {
  const send::Request& request = entry.request;
  json::Object out{
      {"kind", "exchange"},
      {"request", json::Object{{"method", request.method},
                               {"url", request.url},
                               {"headers", headersJson(request.headers)},
                               {"body", request.body ? json::Value(*request.body) : json::Value(nullptr)}}},
  };
  if (const auto& response = entry.response) {
    out.emplace_back("response", json::Object{{"status", response->status},
                                              {"headers", headersJson(response->headers)},
                                              {"body", response->body},
                                              {"durationMs", json::millis(response->durationMs)},
                                              {"sizeBytes", json::Value(response->sizeBytes)}});
  }
  if (entry.error)
    out.emplace_back("error", json::Object{{"code", entry.error->code}, {"message", entry.error->message}});
  return out;
}

json::Value consoleJson(const ConsoleEntry& entry) {
  // get_if gives null for the other alternative, and the variant has just two, so std::get below
  // finds a LogEntry.
  if (const auto* exchange = std::get_if<ExchangeEntry>(&entry)) return exchangeJson(*exchange);
  const auto& log = std::get<LogEntry>(entry);
  return json::Object{{"kind", "log"}, {"level", levelName(log.level)}, {"values", log.values}};
}

}  // namespace

// Fields are read in turn and the first bad one ends the read with an error naming the problem, so
// a Job comes back only when every check passed.
Result<Job> jobFromJson(const json::Value& value) {
  if (!value.isObject()) return kJob.malformed("the job is not an object");
  Job job;
  job.name = TRY(kJob.text(value, "name"));
  job.source = TRY(kJob.text(value, "source"));
  std::string event = TRY(kJob.text(value, "event"));
  if (event == "prerequest")
    job.event = Event::PreRequest;
  else if (event == "test")
    job.event = Event::Test;
  else
    return kJob.malformed("the event is unknown");

  const json::Value* scopes = TRY(kJob.member(value, "scopes", json::Value::Kind::Object));
  job.scopes.local = TRY(variablesFrom(*scopes, "local"));
  job.scopes.environment = TRY(variablesFrom(*scopes, "environment"));
  job.scopes.collection = TRY(variablesFrom(*scopes, "collection"));
  job.scopes.globals = TRY(variablesFrom(*scopes, "globals"));

  const json::Value* data = TRY(kJob.member(value, "iterationData", json::Value::Kind::Object));
  // Only the outer object is checked; the values inside may be of any kind and are taken over
  // unchanged.
  job.iterationData = data->asObject();
  const json::Value* request = TRY(kJob.member(value, "request", json::Value::Kind::Object));
  job.request = TRY(kJob.request(*request));
  // Looked up with find because member would refuse null: here a null response means the same as
  // none.
  if (const json::Value* response = value.find("response"); response && !response->isNull()) {
    if (!response->isObject()) return kJob.malformed("response has the wrong type");
    job.response = TRY(responseFrom(*response));
  }
  const json::Value* info = TRY(kJob.member(value, "info", json::Value::Kind::Object));
  job.info = TRY(infoFrom(*info));

  const json::Value* limit = TRY(kJob.member(value, "timeLimitMs", json::Value::Kind::Number, false));
  // Without a limit the Job keeps its default of 5000 ms; of the given ones, 1 and 600000 pass, 0
  // and 600001 fail.
  if (limit) {
    auto ms = limit->toInt();
    if (!ms || *ms < 1 || *ms > kLongestTimeLimit.count()) return kJob.malformed("the time limit is out of range");
    job.timeLimit = std::chrono::milliseconds(*ms);
  }
  return job;
}

// changes, tests and console are in every outcome, with empty arrays when nothing happened;
// request, nextRequest and error appear only when set.
json::Value toJson(const Outcome& outcome) {
  json::Object changes{{"local", changesJson(outcome.changes.local)},
                       {"environment", changesJson(outcome.changes.environment)},
                       {"collection", changesJson(outcome.changes.collection)},
                       {"globals", changesJson(outcome.changes.globals)}};
  json::Array tests;
  for (const TestResult& test : outcome.tests)
    tests.push_back(json::Object{{"name", test.name}, {"status", statusName(test.status)}, {"message", test.message}});
  json::Array console;
  for (const ConsoleEntry& entry : outcome.console) console.push_back(consoleJson(entry));

  json::Object out{{"changes", std::move(changes)}, {"tests", std::move(tests)}, {"console", std::move(console)}};
  if (outcome.request) out.emplace_back("request", toJson(*outcome.request));
  if (outcome.nextRequest) {
    // Three cases reach the page: no nextRequest at all, one with a null name to stop the run, and
    // one naming a request.
    const auto& name = outcome.nextRequest->name;
    out.emplace_back("nextRequest", json::Object{{"name", name ? json::Value(*name) : json::Value(nullptr)}});
  }
  if (const auto& error = outcome.error) {
    out.emplace_back("error", json::Object{{"kind", failureName(error->kind)},
                                           {"script", error->script},
                                           {"message", error->message},
                                           {"line", error->line},
                                           {"column", error->column}});
  }
  return out;
}

}  // namespace zembra::script
