// zembra: the desktop program. `zembra run` runs a collection with no
// display; everything else is the window, whose GTK and WebKitGTK libraries
// are loaded only then (from zembra-window.so), so a run starts in a few
// milliseconds rather than after a hundred libraries are mapped.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run/command_line.h"

namespace {

constexpr const char* kWindowModule = "zembra-window.so";

// Installed under ../libexec/zembra beside the program's folder, or next to
// the program in a build folder.
std::vector<std::filesystem::path> moduleCandidates() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  return {(folder / ".." / "libexec" / "zembra" / kWindowModule).lexically_normal(), folder / kWindowModule};
}

int startWindow(int argc, char** argv) {
  std::string why = "it is missing; it belongs in ../libexec/zembra beside the program";
  for (const auto& candidate : moduleCandidates()) {
    if (!std::filesystem::exists(candidate)) continue;
    void* module = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
      why = ::dlerror();
      break;
    }
    using WindowMain = int (*)(int, char**);
    auto windowMain = reinterpret_cast<WindowMain>(::dlsym(module, "zembra_window_main"));
    if (!windowMain) {
      why = "it has no entry point";
      break;
    }
    return windowMain(argc, argv);
  }
  std::fprintf(stderr, "zembra: cannot load the window: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "run") return zembra::run::runCommand({argv + 2, argv + argc});
  return startWindow(argc, argv);
}
