// A script job and its outcome, as the core hands a job to the script helper
// and reads back what the script did. Failures of the script itself are part
// of the outcome; only a job that could not run at all is an error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "send/records.h"

namespace zembra::script {

// "prerequest" runs before the send and may change the request; "test" runs
// after it and sees the response.
enum class Event { PreRequest, Test };

struct Variable {
  std::string key;
  std::string value;
  bool secret = false;
};

// The scopes a script reads and writes, from the highest precedence to the
// lowest; iteration data ranks between `local` and `environment`.
struct Scopes {
  std::vector<Variable> local;
  std::vector<Variable> environment;
  std::vector<Variable> collection;
  std::vector<Variable> globals;
};

struct Row {
  std::string key;
  std::string value;
  bool enabled = true;
  std::optional<std::string> description;
};

// A body as the interface keeps it: mode "none", "json", "raw", "urlencoded",
// "form" or "graphql"; the form-like modes also carry their rows, and a GraphQL
// body its variables and operation name, passed through as the page wrote them.
struct Body {
  std::string mode = "none";
  std::string content;
  std::optional<std::vector<Row>> rows;
  std::optional<json::Value> graphql;
};

// The request a script sees, with its references ({{name}}) still in place.
struct ScriptRequest {
  std::string method;
  std::string url;  // the whole address, query included
  std::vector<Row> headers;
  Body body;
};

struct Info {
  std::string requestName;
  std::string requestId;
  int iteration = 0;
  int iterationCount = 1;
};

inline constexpr std::chrono::milliseconds kDefaultTimeLimit{5000};
inline constexpr std::chrono::milliseconds kLongestTimeLimit{600'000};

struct Job {
  std::string name;  // names the script in its errors
  std::string source;
  Event event = Event::PreRequest;
  Scopes scopes;
  json::Object iterationData;
  ScriptRequest request;
  std::optional<send::Response> response;  // for post-response scripts
  Info info;
  std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
};

struct VariableChange {
  std::string key;
  std::optional<std::string> value;  // absent: the script unset the key
  bool secret = false;               // the key is secret in its scope, so the value is too
};

struct Changes {
  std::vector<VariableChange> local;
  std::vector<VariableChange> environment;
  std::vector<VariableChange> collection;
  std::vector<VariableChange> globals;
};

enum class TestStatus { Passed, Failed, Skipped };

struct TestResult {
  std::string name;
  TestStatus status = TestStatus::Passed;
  std::string message;  // why it failed
};

enum class ConsoleLevel { Log, Info, Warn, Error, Debug };

// One console call; each value is a tagged description the console can expand
// ({"type":"object","className":…,"entries":[…]}, {"type":"string",…}, …).
struct LogEntry {
  ConsoleLevel level = ConsoleLevel::Log;
  json::Array values;
};

struct ExchangeResponse {
  int status = 0;
  std::vector<send::Header> headers;
  std::string body;  // cut at 64 KiB for the console
  double durationMs = 0;
  int64_t sizeBytes = 0;
};

// One pm.sendRequest, for the console; secret values are masked in it.
struct ExchangeEntry {
  send::Request request;
  std::optional<ExchangeResponse> response;
  std::optional<Error> error;
};

using ConsoleEntry = std::variant<LogEntry, ExchangeEntry>;

struct ScriptError {
  enum class Kind {
    Script,       // a syntax error or an error the script threw
    TimeLimit,    // stopped at its time limit
    MemoryLimit,  // stopped at the memory cap
    Stopped,      // the helper ended in the middle of the script
  };
  Kind kind = Kind::Script;
  std::string script;  // the script's name
  std::string message;
  int line = 0;  // 1-based; 0 when not known
  int column = 0;
};

// setNextRequest: the name or id of the request to run next, or none to stop
// the run.
struct NextRequest {
  std::optional<std::string> name;
};

struct Outcome {
  Changes changes;
  std::optional<ScriptRequest> request;  // pre-request scripts: the request as the script left it
  std::vector<TestResult> tests;
  std::vector<ConsoleEntry> console;
  std::optional<NextRequest> nextRequest;
  std::optional<ScriptError> error;
};

// Between the core and the helper.
json::Value toJson(const Job& job);
// Every field is checked: the helper runs what scripts make of it.
Result<Outcome> outcomeFromJson(const json::Value& value, const Job& job);

// Between the page and the core (RunScript).
// Every field is checked; a time limit outside 1 ms to 10 minutes is refused.
Result<Job> jobFromJson(const json::Value& value);
// Each variable change says whether its key is secret, each error what stopped the script.
json::Value toJson(const Outcome& outcome);
json::Value toJson(const ScriptRequest& request);

}  // namespace zembra::script
