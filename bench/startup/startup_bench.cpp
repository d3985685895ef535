// Start-up of the real program under a display: the time from starting the
// process to the page's first bridge call reaching the core, and the memory
// of the app with its WebKit processes once it has started.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// How long the app is left to settle after the first call before its memory is read.
constexpr auto kSettle = std::chrono::seconds(1);
// Bounds the whole wait in firstCall, not a single poll.
constexpr auto kStartLimit = std::chrono::seconds(30);

// ZEMBRA_BUILD names a build folder, so "out" runs "out/zembra"; when it is unset the path fixed
// at compile time is used.
std::string executable() {
  if (const char* build = std::getenv("ZEMBRA_BUILD")) return std::string(build) + "/zembra";
  return ZEMBRA_EXECUTABLE;
}

// The system clock, since the start taken here is subtracted from a time that another process
// printed; both count from the same epoch.
int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Pss divides a shared page among the processes that map it, so it adds up over a tree. Rss counts
// the page in full for each process, so its sum comes out higher.
struct Memory {
  double pssKiB = 0;
  double rssKiB = 0;
};

// Linux lists children under the thread that created them, so the lists of all threads are joined.
// If the process has already gone, its task folder fails to open and the result is empty rather
// than an exception.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

// Summed over the process and all its descendants (the web and network processes).
Memory memoryOfTree(pid_t root) {
  Memory total;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    pid_t pid = todo.back();
    todo.pop_back();
    for (pid_t child : childrenOf(pid)) todo.push_back(child);
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      std::istringstream fields(line);
      std::string name;
      double kib = 0;
      // A line such as "Pss:  2048 kB" gives the name "Pss:" and 2048. Comparing with the colon
      // keeps longer names such as "Pss_Anon:" out of the sum.
      fields >> name >> kib;
      if (name == "Pss:") total.pssKiB += kib;
      if (name == "Rss:") total.rssKiB += kib;
    }
  }
  return total;
}

// One run of the app in a data folder of its own; stopped like a user quitting.
class App {
 public:
  explicit App(const std::string& dataDir) {
    int fds[2];
    // Both ends close on exec, so the app keeps just the copy made as its stdout. The parent must
    // close its own write end after the spawn, or firstCall would never see the end of the stream
    // when the app exits.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // Inherited ZEMBRA_ variables are left out so the caller's settings cannot change the run; the
    // rest, the display among them, passes through.
    std::vector<std::string> env{"ZEMBRA_DATA_DIR=" + dataDir, "ZEMBRA_REPORT_FIRST_CALL=1"};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("ZEMBRA_")) env.emplace_back(*e);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change or go away before the
    // spawn.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = executable();
    char* argv[] = {program.data(), nullptr};
    // With -1 the destructor signals nothing, and firstCall reads the end of the pipe at once and
    // returns nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~App() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      // Zero means still running. After ten seconds the app is killed and then waited for, so no
      // zombie is left.
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    // Closed after the app has ended, so that output written while it shuts down still has a
    // reader.
    if (out_ >= 0) ::close(out_);
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  pid_t pid() const { return pid_; }

  // The wall-clock time (µs) the app printed for the page's first call.
  std::optional<int64_t> firstCall() {
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
      // Only a complete line is parsed, so a number split over two reads is not cut short: "first
      // call 17" followed by "42" and a newline gives 1742. Other lines are dropped.
      if (auto end = seen.find('\n'); end != std::string::npos) {
        long long micros = 0;
        if (std::sscanf(seen.c_str(), "first call %lld", &micros) == 1) return micros;
        seen.erase(0, end + 1);
        continue;
      }
      pollfd wait{out_, POLLIN, 0};
      // The short timeout brings the loop back to its deadline even when the app prints nothing.
      if (::poll(&wait, 1, 100) <= 0) continue;
      char chunk[256];
      ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      seen.append(chunk, static_cast<size_t>(n));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

void StartToFirstCall(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display; run through scripts/bench.sh");
    return;
  }
  Memory memory;
  for (auto _ : state) {
    char folder[] = "/tmp/zembra-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
      state.SkipWithError("cannot make a data folder");
      return;
    }
    {
      // Read before App is built, so setting up the pipe and the environment counts towards the
      // start. The enclosing block ends the app before its data folder is removed.
      int64_t started = nowMicros();
      App app(folder);
      auto arrived = app.firstCall();
      if (!arrived) {
        state.SkipWithError("the page's first call never reached the core");
        break;
      }
      state.SetIterationTime(static_cast<double>(*arrived - started) / 1e6);
      std::this_thread::sleep_for(kSettle);
      memory = memoryOfTree(app.pid());
    }
    std::filesystem::remove_all(folder);
  }
  state.counters["pss_MiB"] = memory.pssKiB / 1024;
  state.counters["rss_MiB"] = memory.rssKiB / 1024;
}

BENCHMARK(StartToFirstCall)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
