/*
 * Looks for a GPU render node and, finding none, sets the variable that makes WebKit paint on the
 * CPU.
 */
#include "shell/gtk/painting.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zembra::shell {
namespace {

bool hasRenderNode(const std::string& driFolder) {
  std::error_code error;
  // With the error code, a missing or unreadable folder gives an empty loop, hence no GPU.
  for (const auto& entry : std::filesystem::directory_iterator(driFolder, error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void choosePainting(const std::string& driFolder) {
  if (std::getenv(kCpuPaintingVariable) != nullptr) return;
  if (!hasRenderNode(driFolder)) setenv(kCpuPaintingVariable, "1", 0);
}

}  // namespace zembra::shell
