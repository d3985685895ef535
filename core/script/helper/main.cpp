// zembra-script: the helper process that runs scripts for the core. It speaks
// frames on descriptor 3: it sends {"type":"ready"} once its engine is warm
// and locked down, then takes one job at a time and answers
// {"type":"done","outcome":…}; pm.sendRequest goes to the core in between.
// The core enforces the time limit and the memory cap from outside.
#include <poll.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>

#include "script/frames.h"
#include "script/helper/js_runtime.h"
#include "script/helper/sandbox.h"

extern "C" const char zembra_script_runtime[];
extern "C" const char zembra_script_runtime_end[];

namespace {

constexpr int kChannel = 3;

// Rounds of the runtime's warm-up job before the lock-down: enough for the
// engine to compile the common paths beyond its first tier, few enough to
// keep the start short.
constexpr int kWarmUpRounds = 8;

void say(std::string_view message) {
  if (!zembra::script::writeFrame(kChannel, message)) ::_exit(0);
}

void refuse(const std::string& why) {
  std::string message = R"({"type":"unavailable","message":)";
  message += '"';
  for (char c : why) {
    if (c == '"' || c == '\\') message += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) message += c;
  }
  message += "\"}";
  say(message);
  ::_exit(1);
}

// Ends the helper as soon as the core goes, even in the middle of a script.
void watchForHangUp() {
  std::thread([] {
    pollfd channel{kChannel, 0, 0};
    while (::poll(&channel, 1, -1) < 0) {
    }
    ::_exit(0);
  }).detach();
}

}  // namespace

int main() {
  using namespace zembra::script;
  if (auto prepared = prepareProcess(kChannel); !prepared) refuse(prepared.error().message);
  std::string_view source(zembra_script_runtime,
                          static_cast<size_t>(zembra_script_runtime_end - zembra_script_runtime));
  auto runtime = JsRuntime::New(kChannel, source);
  if (!runtime) refuse(runtime.error().message);
  auto warmUp = (*runtime)->warmUpJob();
  if (!warmUp) refuse(warmUp.error().message);
  for (int round = 0; round < kWarmUpRounds; ++round)
    if (auto warm = (*runtime)->run(*warmUp); !warm) refuse(warm.error().message);
  watchForHangUp();
  if (auto locked = lockDown(); !locked) refuse(locked.error().message);
  say(R"({"type":"ready"})");

  while (true) {
    auto job = (*runtime)->nextJob();
    if (!job || !*job) return 0;
    auto outcome = (*runtime)->run(**job);
    if (!outcome) refuse(outcome.error().message);
    say(R"({"type":"done","outcome":)" + *outcome + "}");
  }
}
