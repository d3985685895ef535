// What scripts cost: a send of a 1 KiB JSON answer with and without a 20-line
// post-response test, the first script after the helper starts, and the
// helper's memory while idle. Each figure is a median over many runs.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "base/cancel.h"
#include "script/engine.h"
#include "send/client.h"
#include "send/test_server.h"

namespace zembra {
namespace {

using Clock = std::chrono::steady_clock;

std::string kiloJson() {
  std::string items;
  for (int id = 1; id <= 12; ++id) {
    if (!items.empty()) items += ",";
    items += R"({"id":)" + std::to_string(id) + R"(,"name":"item number )" + std::to_string(id) + R"(","active":)" +
             (id % 3 == 0 ? "true" : "false") + R"(,"tags":["a","b"]})";
  }
  std::string body = R"({"page":1,"total":12,"items":[)" + items + "]}";
  body.resize(std::max<size_t>(body.size(), 1024), ' ');
  return body;
}

testing::TestServer& server() {
  static const std::string body = kiloJson();
  static testing::TestServer server([](const testing::Received&, testing::Connection& c) {
    c.write(testing::answer(200, body, {{"Content-Type", "application/json"}}));
  });
  return server;
}

// The test both script benches run, kept once beside them.
const std::string& twentyLineTest() {
  static const std::string text = [] {
    std::ifstream file(ZEMBRA_TWENTY_LINE_TEST_PATH);
    std::string read((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (read.empty()) std::abort();
    return read;
  }();
  return text;
}

std::unique_ptr<send::Client> newClient() {
  auto client = send::Client::New("Zembra/bench");
  if (!client) std::abort();
  return std::move(client).value();
}

std::unique_ptr<script::ScriptEngine> newEngine(send::Client& client) {
  script::EngineOptions options;
  options.helperPath = ZEMBRA_SCRIPT_HELPER_PATH;
  return std::make_unique<script::ScriptEngine>(client, options);
}

script::Job testJob(const send::Response& response) {
  script::Job job;
  job.name = "List items › Post-response";
  job.source = twentyLineTest();
  job.event = script::Event::Test;
  job.request = {"GET", "{{base}}/items", {}, {}};
  job.scopes.environment = {{"base", server().url(""), false}, {"token", "s3cret", true}};
  job.response = response;
  job.info = {"List items", "req_1", 0, 1};
  return job;
}

double medianMs(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the job; a job that fails ends the benchmark, since its figures would mean nothing.
void runChecked(script::ScriptEngine& engine, const script::Job& job, size_t tests = 7) {
  CancelToken context;
  auto outcome = engine.run(context, job);
  if (outcome && !outcome->error && outcome->tests.size() == tests) return;
  std::fprintf(stderr, "the script failed: %s\n",
               !outcome         ? outcome.error().message.c_str()
               : outcome->error ? outcome->error->message.c_str()
                                : "tests");
  std::abort();
}

send::Response sendOnce(send::Client& client) {
  CancelToken context;
  send::Request request;
  request.method = "GET";
  request.url = server().url("/items");
  auto response = client.Send(context, request);
  if (!response) std::abort();
  return std::move(response).value();
}

// 1. The send alone, the same send followed by the test, and followed by an
// empty script (what a job costs by itself), in alternating rounds so that a
// change of load falls on all three.
void SendWithAndWithoutTheTest(benchmark::State& state) {
  auto client = newClient();
  auto engine = newEngine(*client);
  if (!engine->prepare()) std::abort();
  for (int warm = 0; warm < 200; ++warm) runChecked(*engine, testJob(sendOnce(*client)));
  std::vector<double> bare, scripted, empty;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      auto start = Clock::now();
      benchmark::DoNotOptimize(sendOnce(*client));
      bare.push_back(since(start));
    }
    for (int i = 0; i < 50; ++i) {
      auto start = Clock::now();
      runChecked(*engine, testJob(sendOnce(*client)));
      scripted.push_back(since(start));
    }
    for (int i = 0; i < 50; ++i) {
      auto start = Clock::now();
      auto job = testJob(sendOnce(*client));
      job.source = "";
      runChecked(*engine, job, 0);
      empty.push_back(since(start));
    }
  }
  state.counters["send_ms"] = medianMs(bare);
  state.counters["send_and_test_ms"] = medianMs(scripted);
  state.counters["added_ms"] = medianMs(scripted) - medianMs(bare);
  state.counters["added_by_empty_ms"] = medianMs(empty) - medianMs(bare);
}
BENCHMARK(SendWithAndWithoutTheTest)->Iterations(20)->Unit(benchmark::kMillisecond);

// 2. A fresh engine each round: the helper's start, the first script once it
// is ready, and the two together as a script that finds no helper running.
void FirstScriptAfterStart(benchmark::State& state) {
  auto client = newClient();
  auto response = sendOnce(*client);
  std::vector<double> start, first, cold, second;
  for (auto _ : state) {
    {
      auto engine = newEngine(*client);
      auto began = Clock::now();
      if (!engine->prepare()) std::abort();
      start.push_back(since(began));
      began = Clock::now();
      runChecked(*engine, testJob(response));
      first.push_back(since(began));
      began = Clock::now();
      runChecked(*engine, testJob(response));
      second.push_back(since(began));
    }
    auto engine = newEngine(*client);
    auto began = Clock::now();
    runChecked(*engine, testJob(response));
    cold.push_back(since(began));
  }
  state.counters["helper_start_ms"] = medianMs(start);
  state.counters["first_script_ms"] = medianMs(first);
  state.counters["second_script_ms"] = medianMs(second);
  state.counters["start_and_first_ms"] = medianMs(cold);
}
BENCHMARK(FirstScriptAfterStart)->Iterations(15)->Unit(benchmark::kMillisecond);

// The script helper this process started.
pid_t helperProcess() {
  DIR* proc = ::opendir("/proc");
  pid_t found = 0;
  while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
    pid_t pid = std::atoi(entry->d_name);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (pid > 0 && close != std::string::npos && text.find("(zembra-script)") != std::string::npos &&
        std::atoi(text.c_str() + close + 4) == ::getpid())
      found = pid;
  }
  if (proc) ::closedir(proc);
  return found;
}

// A field of /proc/PID/smaps_rollup in MiB.
double rollupMiB(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024;
  return 0;
}

// 3. The helper's memory, one second after a first and after a hundredth script.
void HelperMemoryIdle(benchmark::State& state) {
  auto client = newClient();
  auto response = sendOnce(*client);
  for (auto _ : state) {
    auto engine = newEngine(*client);
    runChecked(*engine, testJob(response));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pid_t pid = helperProcess();
    state.counters["rss_after_1_MiB"] = rollupMiB(pid, "Rss");
    state.counters["pss_after_1_MiB"] = rollupMiB(pid, "Pss");
    for (int i = 0; i < 99; ++i) runChecked(*engine, testJob(response));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (helperProcess() != pid) std::abort();
    state.counters["rss_after_100_MiB"] = rollupMiB(pid, "Rss");
    state.counters["pss_after_100_MiB"] = rollupMiB(pid, "Pss");
  }
}
BENCHMARK(HelperMemoryIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembra

BENCHMARK_MAIN();
