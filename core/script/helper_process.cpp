/*
 * Starts the script helper as a child process and talks to it in frames over a socket pair. start
 * spawns it with a bare environment and hands it out only after its first message says it is
 * ready. From then on send and receive carry the messages, residentBytes reads its memory use from
 * /proc, and the destructor kills and reaps it. The reader keeps partial frames between calls to
 * receive, so a caller can wait in short slices without losing data.
 */
#include "script/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "json/parse.h"

namespace zembra::script {
namespace {

// The helper's main has the same number as its own constant; the two must change together.
constexpr int kChannel = 3;

// The error code is a parameter because posix_spawn returns its error instead of setting errno.
Error failed(const char* what, int code) { return plainError(std::string(what) + ": " + std::strerror(code)); }

// The helper's environment: none of the core's, so no setting or secret of
// the user's leaks into it; only the time zone, so local times match.
std::vector<std::string> helperEnvironment() {
  std::vector<std::string> out;
  if (const char* zone = std::getenv("TZ")) out.push_back(std::string("TZ=") + zone);
  return out;
}

// Releases both spawn objects on every way out of start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

Result<std::unique_ptr<HelperProcess>> HelperProcess::start(const std::string& path,
                                                            std::chrono::milliseconds timeout) {
  int pair[2];
  // Close-on-exec keeps both ends out of other programs the core may start.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return failed("make the helper's channel", errno);
  SpawnSetup setup;
  // The standard streams lead nowhere; the channel becomes descriptor 3 (and
  // loses close-on-exec there); every other descriptor of the core closes.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, pair[1], kChannel);
  // Must come after the dup2: pair[1] is usually above 3 and would already be closed.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, kChannel + 1);
  // Signals as a new program expects them, whatever the calling thread blocks.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  // Without these flags posix_spawn ignores the mask and the default set given above.
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> environment = helperEnvironment();
  std::vector<char*> envp;
  // envp points into the strings of environment, which must stay unchanged until the spawn is
  // done.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  // The core's copy of pair[1] is closed whether or not this succeeds; while it stayed open, the
  // end of the helper would not show as a closed channel.
  int spawned = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv, envp.data());
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    return failed(("start " + path).c_str(), spawned);
  }
  // From here the object owns the process and the socket, so each failure below also kills and
  // reaps the helper.
  std::unique_ptr<HelperProcess> helper(new HelperProcess(pid, pair[0]));

  auto first = helper->receive(timeout);
  if (!first) return wrapError("start the script helper", std::move(first).error());
  if (!*first) return plainError("the script helper did not start in time");
  auto said = json::parse(**first);
  const json::Value* type = said ? said->find("type") : nullptr;
  if (type && type->isString() && type->asString() == "ready") return helper;
  const json::Value* message = said ? said->find("message") : nullptr;
  if (message && message->isString()) return plainError("the script sandbox cannot start: " + message->asString());
  return plainError("the script helper said something unexpected while starting");
}

HelperProcess::~HelperProcess() {
  ::close(channel_);
  ::kill(pid_, SIGKILL);
  // Collects the exit status, so that no zombie is left behind; a signal only restarts the wait.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

Status HelperProcess::send(std::string_view message) { return writeFrame(channel_, message); }

Result<std::optional<std::string>> HelperProcess::receive(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    auto frame = reader_.next();
    // Returns an error or a whole frame; an empty result means more bytes are needed.
    if (!frame || *frame) return frame;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{channel_, POLLIN, 0};
    // Once the deadline has passed the timeout is held at 0, since a negative one would make poll
    // wait forever. A wait of 0 therefore still picks up what has already arrived.
    int polled = ::poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return failed("wait for the script helper", errno);
    // Running out of time is an empty result, not an error; the engine uses this to check its
    // limits between slices.
    if (polled == 0) return std::optional<std::string>();
    switch (reader_.fill(channel_)) {
      case FrameReader::Fill::Data:
        break;
      case FrameReader::Fill::Closed:
        return plainError("the script helper has ended");
      case FrameReader::Fill::Failed:
        return failed("read from the script helper", errno);
    }
  }
}

uint64_t HelperProcess::residentBytes() const {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid_));
  FILE* file = std::fopen(path, "re");
  // An unreadable size counts as 0, which never exceeds the engine's memory limit.
  if (!file) return 0;
  unsigned long size = 0, resident = 0;
  int read = std::fscanf(file, "%lu %lu", &size, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  // statm counts in pages: 2,560 resident pages of 4,096 bytes are 10,485,760 bytes.
  return static_cast<uint64_t>(resident) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace zembra::script
