// What a script cannot reach: modules beyond the bundled libraries, any web
// or Node way to the network or the files, the helper's host functions; and,
// below the runtime, the helper process itself is locked down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "script/helper/sandbox.h"
#include "script_fixture.h"

namespace zembra {
namespace {

using testing::logLines;
using testing::testJob;

class SandboxTest : public testing::ScriptSuite {};

TEST_F(SandboxTest, RequireRefusesAllButTheBundledLibraries) {
  const char* refused[] = {"fs", "child_process", "net", "http", "os", "path", "../../etc/passwd", "lodash/fp"};
  for (const char* name : refused) {
    auto outcome = run(testJob(std::string("require('") + name + "');"));
    ASSERT_TRUE(outcome.error) << name;
    EXPECT_EQ(outcome.error->message, std::string("The module '") + name +
                                          "' is not available to scripts, which have no file, process or network "
                                          "access. Scripts can require ajv, chai, cheerio, crypto-js, lodash, moment, "
                                          "tv4, uuid and xml2js.")
        << name;
    EXPECT_EQ(outcome.error->line, 1) << name;
  }
  auto outcome =
      run(testJob("const names = ['ajv', 'chai', 'cheerio', 'crypto-js', 'lodash', 'moment', 'tv4', 'uuid', 'xml2js'];"
                  "console.log(names.map((name) => typeof require(name)).join(','));"));
  EXPECT_FALSE(outcome.error) << outcome.error->message;
  EXPECT_EQ(logLines(outcome),
            std::vector<std::string>{"function,object,object,object,function,function,object,function,object"});
}

TEST_F(SandboxTest, NoWayToTheNetworkOrTheFilesExists) {
  auto outcome = run(testJob(R"(
    const names = ['fetch', 'XMLHttpRequest', 'WebSocket', 'EventSource', 'importScripts', 'process', 'Deno', 'Bun',
                   'navigator', 'Worker', '__zembraHost', '__zembraRuntime'];
    console.log(names.filter((name) => typeof globalThis[name] !== 'undefined').join(',') || 'none');
    let imported = 'resolved';
    await import('data:text/javascript,export default 1').catch((error) => { imported = 'refused'; });
    console.log(imported);
  )"));
  EXPECT_FALSE(outcome.error) << outcome.error->message;
  EXPECT_EQ(logLines(outcome), (std::vector<std::string>{"none", "refused"}));
}

// The helper the engine started runs under a system call filter, without the
// right to gain privileges, and cannot be traced or dumped.
TEST_F(SandboxTest, TheHelperProcessIsLockedDown) {
  run(testJob("1"));
  auto helpers = testing::helperProcesses();
  ASSERT_EQ(helpers.size(), 1u);
  EXPECT_EQ(testing::processStatus(helpers[0], "Seccomp"), "2");
  EXPECT_EQ(testing::processStatus(helpers[0], "NoNewPrivs"), "1");
  // Its only descriptors: the standard streams and the channel, nothing of the core.
  std::vector<std::string> descriptors;
  std::string folder = "/proc/" + std::to_string(helpers[0]) + "/fd";
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') descriptors.push_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(descriptors.begin(), descriptors.end());
  // The engine may keep a descriptor of its own open (its memory reading), never one of ours.
  ASSERT_GE(descriptors.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(descriptors.begin(), descriptors.begin() + 4),
            (std::vector<std::string>{"0", "1", "2", "3"}));
}

// lockDown() in a child process of its own: what it refuses fails with EPERM,
// and what an engine needs (threads, memory) still works.
TEST(SandboxLockDown, RefusesFilesSocketsProgramsAndSignals) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    auto write = [&](char c) { (void)!::write(report[1], &c, 1); };
    if (!script::lockDown()) {
      write('!');
      ::_exit(1);
    }
    auto refused = [](int result) { return result < 0 && errno == EPERM; };
    write(refused(::open("/etc/hostname", O_RDONLY)) ? 'o' : 'O');
    write(refused(::openat(AT_FDCWD, "/tmp", O_RDONLY | O_DIRECTORY)) ? 'd' : 'D');
    write(refused(::socket(AF_INET, SOCK_STREAM, 0)) ? 's' : 'S');
    write(refused(::socket(AF_UNIX, SOCK_STREAM, 0)) ? 'u' : 'U');
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    write(refused(::execve("/bin/true", argv, nullptr)) ? 'e' : 'E');
    write(refused(static_cast<int>(::fork())) ? 'f' : 'F');
    write(refused(::kill(::getppid(), 0)) ? 'k' : 'K');
    write(refused(::unlink("/tmp/zembra-sandbox-probe")) ? 'r' : 'R');
    // The engine's way to pause a thread: a signal to it whose handler waits in sigsuspend.
    sigset_t usr1, none;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigemptyset(&none);
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    ::sigaction(SIGUSR1, &handler, nullptr);
    ::sigprocmask(SIG_BLOCK, &usr1, nullptr);
    ::raise(SIGUSR1);
    write(::sigsuspend(&none) < 0 && errno == EINTR ? 'p' : 'P');
    bool threaded = false;
    std::thread([&] { threaded = true; }).join();
    write(threaded ? 't' : 'T');
    std::vector<char> memory(64 << 20, 'x');
    write(memory.back() == 'x' ? 'm' : 'M');
    ::_exit(0);
  }
  ::close(report[1]);
  std::string seen;
  char c;
  while (::read(report[0], &c, 1) == 1) seen += c;
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Lower case: refused (or, for the last three, working) as it should be.
  EXPECT_EQ(seen, "odsuefkrptm");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zembra
