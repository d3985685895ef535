// The request engine against a local keep-alive server, each figure next to
// its baseline: a bare libcurl loop, Node's fetch, gzip -dc, and the time a
// cancel takes to end a send.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "base/cancel.h"
#include "bridge/messages.h"
#include "send/client.h"
#include "send/codings.h"
#include "send/records.h"
#include "send/test_server.h"

extern char** environ;

namespace zembra {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSequential = 2000;
constexpr int kConcurrency = 64;
constexpr int kPerWorker = 32;

const std::string& kiloBody() {
  static const std::string body(1024, 'k');
  return body;
}

testing::TestServer& kiloServer() {
  static testing::TestServer server([](const testing::Received&, testing::Connection& c) {
    c.write(testing::answer(200, kiloBody(), {{"Content-Type", "text/plain"}}));
  });
  return server;
}

std::unique_ptr<send::Client> newClient() {
  auto client = send::Client::New("Zembra/bench");
  if (!client) std::abort();
  return std::move(client).value();
}

// Answers the 1 KiB body to POSTs, keeping none of what it received.
testing::TestServer& postServer() {
  static testing::TestServer server(
      [](const testing::Received&, testing::Connection& c) { c.write(testing::answer(200, kiloBody())); },
      [] {
        testing::ServerOptions options;
        options.record = false;
        return options;
      }());
  return server;
}

send::Request plainRequest(std::string method, std::string url, std::optional<std::string> body = std::nullopt) {
  send::Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.body = std::move(body);
  return request;
}

// GET of the 1 KiB body.
send::Request kiloRequest() { return plainRequest("GET", kiloServer().url("/kilo")); }

size_t collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A bare libcurl handle for the 1 KiB body, collecting it into `body`.
Easy kiloEasy(std::string& body) {
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  curl_easy_setopt(easy.get(), CURLOPT_URL, kiloServer().url("/kilo").c_str());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
  return easy;
}

// Microseconds a send, from `sends` sends an iteration.
benchmark::Counter perSend(int sends) {
  return benchmark::Counter(sends, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 1. Sequential sends of a 1 KiB body over one kept-alive connection.
void ClientSendSequential(benchmark::State& state) {
  auto client = newClient();
  send::Request request = kiloRequest();
  for (auto _ : state) {
    for (int i = 0; i < kSequential; ++i) {
      CancelToken context;
      auto response = client->Send(context, request);
      if (!response || response->sizeBytes != 1024) state.SkipWithError("send failed");
    }
  }
  state.counters["per_send_us"] = perSend(kSequential);
}

void BareCurlEasyLoop(benchmark::State& state) {
  std::string body;
  Easy easy = kiloEasy(body);
  for (auto _ : state) {
    for (int i = 0; i < kSequential; ++i) {
      body.clear();
      if (curl_easy_perform(easy.get()) != CURLE_OK || body.size() != 1024) state.SkipWithError("perform failed");
    }
  }
  state.counters["per_send_us"] = perSend(kSequential);
}

// Runs two loops in interleaved rounds of equal size, the order swapped each
// round (ABBA) so that neither side is always the one that runs on warm
// caches or right after the other's connection work; the figure is the
// median of the per-round ratios, so a burst of load on the shared machine
// spoils one round rather than the sum.
struct Pairing {
  std::vector<double> ratios;  // ours / bare, one a round
  Clock::duration bare{}, ours{};

  template <typename Bare, typename Ours>
  void round(int index, Bare&& bareRound, Ours&& oursRound) {
    auto timed = [](auto& work) {
      auto start = Clock::now();
      work();
      return Clock::now() - start;
    };
    Clock::duration b{}, o{};
    if (index % 2 == 0) {
      b = timed(bareRound);
      o = timed(oursRound);
    } else {
      o = timed(oursRound);
      b = timed(bareRound);
    }
    bare += b;
    ours += o;
    ratios.push_back(std::chrono::duration<double>(o) / std::chrono::duration<double>(b));
  }

  double median() const {
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

  void report(benchmark::State& state, double sends) const {
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / sends;
    state.counters["client_us"] = std::chrono::duration<double, std::micro>(ours).count() / sends;
    state.counters["client_per_bare"] = median();
  }
};

// The two loops above, paired in rounds of 100 sends each.
void SequentialPaired(benchmark::State& state) {
  auto client = newClient();
  send::Request request = kiloRequest();
  std::string body;
  Easy easy = kiloEasy(body);
  constexpr int kRound = 100;
  Pairing pairing;
  auto bareRound = [&] {
    for (int i = 0; i < kRound; ++i) {
      body.clear();
      if (curl_easy_perform(easy.get()) != CURLE_OK) state.SkipWithError("perform failed");
    }
  };
  auto oursRound = [&] {
    for (int i = 0; i < kRound; ++i) {
      CancelToken context;
      if (!client->Send(context, request)) state.SkipWithError("send failed");
    }
  };
  for (auto _ : state)
    for (int round = 0; round < kSequential / kRound; ++round) pairing.round(round, bareRound, oursRound);
  pairing.report(state, static_cast<double>(state.iterations()) * kSequential);
}

// 2. A POST of a 3 MB body over the kept-alive connection, against a bare
// libcurl handle doing the same (without libcurl's Expect: 100-continue,
// which the engine never sends either), in alternating rounds. Each send is
// timed alone, so making the body (a copy in the client's case) is left out.
void PostPaired3MB(benchmark::State& state) {
  constexpr int kRound = 10, kRounds = 10;
  const std::string body(3'000'000, 'p');
  auto client = newClient();
  send::Request request = plainRequest("POST", postServer().url("/post"), body);
  std::string answer;
  Easy easy = kiloEasy(answer);
  curl_slist* noExpect = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(easy.get(), CURLOPT_URL, postServer().url("/post").c_str());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, noExpect);
  Clock::duration bare{}, ours{};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kRound; ++i) {
        answer.clear();
        auto start = Clock::now();
        CURLcode rc = curl_easy_perform(easy.get());
        bare += Clock::now() - start;
        if (rc != CURLE_OK || answer.size() != 1024) state.SkipWithError("perform failed");
      }
      for (int i = 0; i < kRound; ++i) {
        send::Request copy = request;
        CancelToken context;
        auto start = Clock::now();
        auto response = client->Send(context, std::move(copy));
        ours += Clock::now() - start;
        if (!response || response->sizeBytes != 1024) state.SkipWithError("send failed");
      }
    }
  }
  curl_slist_free_all(noExpect);
  double sends = static_cast<double>(state.iterations()) * kRound * kRounds;
  state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / sends;
  state.counters["client_us"] = std::chrono::duration<double, std::micro>(ours).count() / sends;
  state.counters["client_per_bare"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(bare);
}

// Runs a program, returns its standard output.
std::string run(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  ssize_t n;
  while (spawned == 0 && (n = ::read(out[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  ::close(out[0]);
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  return text;
}

// Node's own timing of the same loop (after a warm-up send), as manual time.
void NodeFetchSequential(benchmark::State& state) {
  const char* script = R"(
    const url = process.argv[1], n = Number(process.argv[2]);
    (async () => {
      await (await fetch(url)).text();
      const start = process.hrtime.bigint();
      for (let i = 0; i < n; i++) { const r = await fetch(url); await r.text(); }
      console.log(Number(process.hrtime.bigint() - start) / 1e9);
    })();)";
  for (auto _ : state) {
    std::string seconds = run({"node", "-e", script, kiloServer().url("/kilo"), std::to_string(kSequential)});
    if (seconds.empty()) {
      state.SkipWithError("node did not run");
      break;
    }
    state.SetIterationTime(std::stod(seconds));
  }
  state.counters["per_send_us"] = perSend(kSequential);
}

// 3. Many sends at once: 64 senders, 32 sends each.
bool clientConcurrentRound(send::Client& client, const send::Request& request) {
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kConcurrency; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < kPerWorker; ++i) {
        CancelToken context;
        if (!client.Send(context, request)) ++failures;
      }
    });
  for (auto& worker : workers) worker.join();
  return failures == 0;
}

void ClientSendConcurrent(benchmark::State& state) {
  auto client = newClient();
  send::Request request = kiloRequest();
  for (auto _ : state)
    if (!clientConcurrentRound(*client, request)) state.SkipWithError("sends failed");
  state.counters["sends_per_s"] =
      benchmark::Counter(kConcurrency * kPerWorker, benchmark::Counter::kIsIterationInvariantRate);
}

// A single-threaded multi loop keeping 64 handles busy until 64 × 32 sends are done.
class BareMulti {
 public:
  BareMulti() : multi_(curl_multi_init()), handles_(kConcurrency), bodies_(kConcurrency) {
    std::string url = kiloServer().url("/kilo");
    for (int i = 0; i < kConcurrency; ++i) {
      handles_[i] = curl_easy_init();
      curl_easy_setopt(handles_[i], CURLOPT_URL, url.c_str());
      curl_easy_setopt(handles_[i], CURLOPT_WRITEFUNCTION, &collect);
      curl_easy_setopt(handles_[i], CURLOPT_WRITEDATA, &bodies_[i]);
    }
  }
  ~BareMulti() {
    for (CURL* easy : handles_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
  }
  BareMulti(const BareMulti&) = delete;
  BareMulti& operator=(const BareMulti&) = delete;

  void round() {
    int started = 0, done = 0;
    for (CURL* easy : handles_) {
      curl_multi_add_handle(multi_, easy);
      ++started;
    }
    while (done < kConcurrency * kPerWorker) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        curl_multi_remove_handle(multi_, easy);
        ++done;
        if (started < kConcurrency * kPerWorker) {
          curl_multi_add_handle(multi_, easy);
          ++started;
        }
      }
      if (done < kConcurrency * kPerWorker) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
  }

 private:
  CURLM* multi_;
  std::vector<CURL*> handles_;
  std::vector<std::string> bodies_;
};

void BareCurlMultiLoop(benchmark::State& state) {
  BareMulti bare;
  for (auto _ : state) bare.round();
  state.counters["sends_per_s"] =
      benchmark::Counter(kConcurrency * kPerWorker, benchmark::Counter::kIsIterationInvariantRate);
}

// The two above paired round by round (one round = 2,048 sends of each);
// client_per_bare is time, so throughput is its inverse.
void ConcurrentPaired(benchmark::State& state) {
  auto client = newClient();
  send::Request request = kiloRequest();
  BareMulti bare;
  Pairing pairing;
  constexpr int kRounds = 8;
  for (auto _ : state)
    for (int round = 0; round < kRounds; ++round)
      pairing.round(
          round, [&] { bare.round(); },
          [&] {
            if (!clientConcurrentRound(*client, request)) state.SkipWithError("sends failed");
          });
  pairing.report(state, static_cast<double>(state.iterations()) * kRounds * kConcurrency * kPerWorker);
}

// 4. A 50 MB JSON body sent gzip-compressed.
struct BigJson {
  static inline bool made = false;  // so that a filtered run does not make it only to remove it
  std::string gzipped;
  std::filesystem::path file;
  size_t decodedSize = 0;
};

const BigJson& bigJson() {
  static const BigJson made = [] {
    BigJson big;
    std::string json = "[";
    for (int i = 0; json.size() < 50'000'000; ++i)
      json += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i * 7919 % 100003) +
              "\",\"tags\":[\"a\",\"b\"],\"score\":" + std::to_string((i * 31) % 1000) + ".5},";
    json.back() = ']';
    big.decodedSize = json.size();
    big.gzipped = testing::gzip(json);
    big.file = std::filesystem::temp_directory_path() / ("zembra-bench-" + std::to_string(::getpid()) + ".json.gz");
    std::ofstream(big.file, std::ios::binary) << big.gzipped;
    BigJson::made = true;
    return big;
  }();
  return made;
}

testing::TestServer& bigServer() {
  static testing::TestServer server([](const testing::Received&, testing::Connection& c) {
    c.write(
        testing::answer(200, bigJson().gzipped, {{"Content-Encoding", "gzip"}, {"Content-Type", "application/json"}}));
  });
  return server;
}

void ClientSendGzipped50MB(benchmark::State& state) {
  auto client = newClient();
  send::Request request = plainRequest("GET", bigServer().url("/big.json"));
  for (auto _ : state) {
    CancelToken context;
    auto response = client->Send(context, request);
    if (!response || static_cast<size_t>(response->sizeBytes) != bigJson().decodedSize)
      state.SkipWithError("send failed");
  }
  state.counters["decoded_MB"] = static_cast<double>(bigJson().decodedSize) / 1e6;
}

void GzipDecompressToDevNull(benchmark::State& state) {
  for (auto _ : state) {
    auto start = Clock::now();
    run({"sh", "-c", "gzip -dc '" + bigJson().file.string() + "' > /dev/null"});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

// The bridge reply of that response, written as the window and the dev
// transport send it; the copy of the response it is made from is left out.
void ReplyOf50MB(benchmark::State& state) {
  auto client = newClient();
  CancelToken context;
  auto response = client->Send(context, plainRequest("GET", bigServer().url("/big.json")));
  if (!response) {
    state.SkipWithError("send failed");
    return;
  }
  size_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    send::Response copy = *response;
    state.ResumeTiming();
    written = bridge::replyText(send::toJson(std::move(copy))).size();
  }
  state.counters["reply_MB"] = static_cast<double>(written) / 1e6;
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(written) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The peak resident memory of a fresh process that makes the one send.
// `mode` is --probe-memory for the send alone, --probe-reply for the send
// and its bridge reply; the figure is what the process added to its size.
void peakMemory(benchmark::State& state, const char* mode) {
  char self[4096];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    state.SkipWithError("cannot find this executable");
    return;
  }
  self[length] = '\0';
  double peakKiB = 0;
  for (auto _ : state) {
    std::string out = run({self, mode, bigServer().url("/big.json")});
    if (out.empty())
      state.SkipWithError("the probe failed");
    else
      peakKiB = std::stod(out);
  }
  state.counters["added_MB"] = peakKiB * 1024 / 1e6;
  state.counters["added_per_body"] = peakKiB * 1024 / static_cast<double>(bigJson().decodedSize);
}

void PeakMemoryOfGzipped50MB(benchmark::State& state) { peakMemory(state, "--probe-memory"); }
void PeakMemoryOfReply50MB(benchmark::State& state) { peakMemory(state, "--probe-reply"); }

// A line of /proc/self/status, in KiB.
long statusKiB(std::string_view name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name)) return std::stol(line.substr(name.size()));
  return 0;
}

// VmHWM rather than getrusage: the latter keeps the high-water mark of the
// process that spawned this one across exec. What the process held before
// the send (code, libraries, the client) is taken off.
int probeMemory(const char* url, bool reply) {
  auto client = newClient();
  long before = statusKiB("VmRSS:");
  CancelToken context;
  auto response = client->Send(context, plainRequest("GET", url));
  if (!response) return 1;
  if (reply) {
    std::string text = bridge::replyText(send::toJson(std::move(response).value()));
    if (text.empty()) return 1;
  }
  std::printf("%ld\n", statusKiB("VmHWM:") - before);
  return 0;
}

// 5. From cancel to Send returning, against a server that trickles.
void CancelLatency(benchmark::State& state) {
  static testing::TestServer trickle([](const testing::Received&, testing::Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
    while (!c.stopping() && c.write("x")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  auto client = newClient();
  send::Request request = plainRequest("GET", trickle.url("/trickle"));
  for (auto _ : state) {
    CancelToken context;
    size_t before = trickle.received().size();
    std::atomic<Clock::time_point> cancelledAt{};
    std::thread canceller([&] {
      while (trickle.received().size() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      cancelledAt = Clock::now();
      context.cancel();
    });
    auto response = client->Send(context, request);
    auto returned = Clock::now();
    canceller.join();
    double seconds = std::chrono::duration<double>(returned - cancelledAt.load()).count();
    state.SetIterationTime(seconds);
    if (response || response.error().code != "cancelled") state.SkipWithError("the send was not cancelled");
  }
}

// The machine may be busy: every figure is the best of several repetitions.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double slowest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

#define ZEMBRA_BENCH(name, repetitions)   \
  BENCHMARK(name)                         \
      ->Unit(benchmark::kMillisecond)     \
      ->Iterations(1)                     \
      ->Repetitions(repetitions)          \
      ->ComputeStatistics("min", fastest) \
      ->ComputeStatistics("max", slowest) \
      ->ReportAggregatesOnly(true)

ZEMBRA_BENCH(BareCurlEasyLoop, 9)->UseRealTime();
ZEMBRA_BENCH(ClientSendSequential, 9)->UseRealTime();
ZEMBRA_BENCH(NodeFetchSequential, 3)->UseManualTime();
ZEMBRA_BENCH(SequentialPaired, 5)->UseRealTime();
ZEMBRA_BENCH(PostPaired3MB, 5)->UseRealTime();
ZEMBRA_BENCH(BareCurlMultiLoop, 9)->UseRealTime();
ZEMBRA_BENCH(ClientSendConcurrent, 9)->UseRealTime();
ZEMBRA_BENCH(ConcurrentPaired, 5)->UseRealTime();
ZEMBRA_BENCH(GzipDecompressToDevNull, 5)->UseManualTime();
ZEMBRA_BENCH(ClientSendGzipped50MB, 5)->UseRealTime();
ZEMBRA_BENCH(ReplyOf50MB, 5)->UseRealTime();
ZEMBRA_BENCH(PeakMemoryOfGzipped50MB, 1)->UseRealTime();
ZEMBRA_BENCH(PeakMemoryOfReply50MB, 1)->UseRealTime();
ZEMBRA_BENCH(CancelLatency, 20)->UseManualTime();

// Prints the comparisons the figures are for once every benchmark has run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "min") seconds_[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
    for (const Run& run : runs)
      if (run.aggregate_name == "median" && run.counters.count("client_per_bare"))
        pairedRatios_[run.run_name.function_name] = run.counters.at("client_per_bare").value;
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* a, const char* b) {
      if (!seconds_.count(a) || !seconds_.count(b) || seconds_[b] == 0) return;
      std::printf("  %-24s / %-24s = %.2f\n", a, b, seconds_[a] / seconds_[b]);
    };
    std::printf("\nRatios of the best times (lower is faster):\n");
    ratio("ClientSendSequential", "BareCurlEasyLoop");
    if (pairedRatios_.count("SequentialPaired"))
      std::printf("  %-24s   %-24s = %.2f (median)\n", "same, in alternating rounds", "",
                  pairedRatios_["SequentialPaired"]);
    if (pairedRatios_.count("PostPaired3MB"))
      std::printf("  %-24s / %-24s = %.2f (median)\n", "3 MB POSTs, ours", "bare libcurl's",
                  pairedRatios_["PostPaired3MB"]);
    ratio("ClientSendSequential", "NodeFetchSequential");
    ratio("ClientSendConcurrent", "BareCurlMultiLoop");
    if (pairedRatios_.count("ConcurrentPaired"))
      std::printf("  %-24s   %-24s = %.2f (median; throughput %.2fx)\n", "same, in alternating rounds", "",
                  pairedRatios_["ConcurrentPaired"], 1 / pairedRatios_["ConcurrentPaired"]);
    ratio("ClientSendGzipped50MB", "GzipDecompressToDevNull");
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> pairedRatios_;
};

}  // namespace
}  // namespace zembra

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--probe-memory") return zembra::probeMemory(argv[2], false);
  if (argc == 3 && std::string_view(argv[1]) == "--probe-reply") return zembra::probeMemory(argv[2], true);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  zembra::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (zembra::BigJson::made) std::filesystem::remove(zembra::bigJson().file);
  benchmark::Shutdown();
  return 0;
}
