#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "app/platform.h"

extern char** environ;

namespace zembra {

Status openWithSystemBrowser(const std::string& url) {
  pid_t pid = 0;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  if (int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ))
    return plainError("open the browser: " + std::string(std::strerror(failed)));
  // Reap the opener when it ends; nothing waits for the browser itself.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace zembra
