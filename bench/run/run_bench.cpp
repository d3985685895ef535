// `zembra run` against a keep-alive loopback server: the cost of a request
// through the runner (the interface's send flow in the core's JavaScript
// engine, then the engine) next to the engine's own loop, the time from
// starting the process to its first request, and the peak memory of a short
// and a very long run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "send/client.h"
#include "send/test_server.h"

extern char** environ;

namespace zembra {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSequential = 2000;

// When the latest run's first request arrived.
std::atomic<int64_t> firstArrival{0};

int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

testing::TestServer& server() {
  static const std::string body(1024, 'k');
  static testing::TestServer server(
      [](const testing::Received&, testing::Connection& c) {
        int64_t none = 0;
        firstArrival.compare_exchange_strong(none, nowNanos());
        c.write(testing::answer(200, body, {{"Content-Type", "text/plain"}}));
      },
      [] {
        testing::ServerOptions options;
        options.record = false;
        return options;
      }());
  return server;
}

// A collection of one GET, run as many times as asked.
const std::string& collectionFile() {
  static const std::string path = [] {
    auto file = std::filesystem::temp_directory_path() / ("zembra-run-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"info":{"name":"Bench","schema":"https://schema.getpostman.com/json/collection/v2.1.0/)"
                           R"(collection.json"},"item":[{"name":"Kilo","request":{"method":"GET","url":")"
                        << server().url("/kilo") << R"("}}]})";
    return file.string();
  }();
  return path;
}

struct Finished {
  double seconds = 0;         // from the spawn to the exit
  double firstRequestMs = 0;  // from the spawn to the server's first request
  long peakResidentKiB = 0;
  int status = -1;
};

Finished runZembra(int iterations) {
  std::string dataDir = (std::filesystem::temp_directory_path() / "zembra-run-bench-data").string();
  std::vector<std::string> args{ZEMBRA_EXECUTABLE,          "run",    collectionFile(), "--iteration-count",
                                std::to_string(iterations), "--quiet"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "ZEMBRA_DATA_DIR=" + dataDir};
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  Finished finished;
  firstArrival = 0;
  int64_t started = nowNanos();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return finished;
  int wait = 0;
  rusage usage{};
  ::wait4(pid, &wait, 0, &usage);
  finished.seconds = static_cast<double>(nowNanos() - started) / 1e9;
  finished.firstRequestMs = static_cast<double>(firstArrival.load() - started) / 1e6;
  finished.peakResidentKiB = usage.ru_maxrss;
  finished.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return finished;
}

// Per request through the runner: the run's time past its first request.
void RunnerSequential(benchmark::State& state) {
  for (auto _ : state) {
    auto run = runZembra(kSequential);
    if (run.status != 0) state.SkipWithError("zembra run failed");
    double perRequest = (run.seconds - run.firstRequestMs / 1000) / kSequential;
    state.SetIterationTime(perRequest * kSequential);
    state.counters["us_per_request"] = perRequest * 1e6;
  }
}

// The engine's own loop: the same GET, sent by Client::Send in turn.
void EngineSequential(benchmark::State& state) {
  auto client = send::Client::New("Zembra/bench");
  if (!client) std::abort();
  send::Request request;
  request.method = "GET";
  request.url = server().url("/kilo");
  for (auto _ : state) {
    auto started = Clock::now();
    for (int i = 0; i < kSequential; ++i) {
      CancelToken context;
      if (!(*client)->Send(context, request)) state.SkipWithError("a send failed");
    }
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(seconds);
    state.counters["us_per_request"] = seconds / kSequential * 1e6;
  }
}

void StartToFirstRequest(benchmark::State& state) {
  for (auto _ : state) {
    auto run = runZembra(1);
    if (run.status != 0) state.SkipWithError("zembra run failed");
    state.SetIterationTime(run.firstRequestMs / 1000);
  }
}

void PeakMemory(benchmark::State& state) {
  int iterations = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto run = runZembra(iterations);
    if (run.status != 0) state.SkipWithError("zembra run failed");
    state.SetIterationTime(run.seconds);
    state.counters["peak_rss_MiB"] = static_cast<double>(run.peakResidentKiB) / 1024;
  }
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Each figure is timed by hand, once per repetition, reported with its fastest.
#define ZEMBRA_RUN_BENCH(name, repetitions) \
  BENCHMARK(name)                           \
      ->Unit(benchmark::kMillisecond)       \
      ->Iterations(1)                       \
      ->Repetitions(repetitions)            \
      ->UseManualTime()                     \
      ->ComputeStatistics("min", fastest)   \
      ->ReportAggregatesOnly(true)

ZEMBRA_RUN_BENCH(RunnerSequential, 5);
ZEMBRA_RUN_BENCH(EngineSequential, 5);
ZEMBRA_RUN_BENCH(StartToFirstRequest, 10);
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1000)->Arg(100000)->UseManualTime();

}  // namespace
}  // namespace zembra

BENCHMARK_MAIN();
