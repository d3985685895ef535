// Runs a program to its end the way a shell would, with exactly the given
// environment (nothing inherited), and keeps what it printed.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace zembra::testing {

struct Ran {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline Ran runProgram(const std::vector<std::string>& argvText, const std::vector<std::string>& environment,
                      const char* workingDir = nullptr) {
  std::vector<std::string> args = argvText;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = environment;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  Ran ran;
  char* out = nullptr;
  char* err = nullptr;
  int wait = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(workingDir, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait,
                    &error)) {
    ADD_FAILURE() << "cannot start " << args[0] << ": " << error->message;
    g_error_free(error);
    return ran;
  }
  ran.out = out ? out : "";
  ran.err = err ? err : "";
  g_free(out);
  g_free(err);
  if (WIFEXITED(wait)) ran.status = WEXITSTATUS(wait);
  return ran;
}

}  // namespace zembra::testing
