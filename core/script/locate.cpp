/*
 * Finds the script helper's executable from the running program's own path, trying each candidate
 * in order.
 */
#include "script/locate.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zembra::script {

std::vector<std::string> helperCandidates(std::string_view executable) {
  std::filesystem::path folder = std::filesystem::path(executable).parent_path();
  // /usr/bin/zembra gives /usr/libexec/zembra/zembra-script first, then /usr/bin/zembra-script;
  // the ".." is resolved in the text, not on disk.
  return {(folder / ".." / "libexec" / "zembra" / kHelperName).lexically_normal().string(),
          (folder / kHelperName).string()};
}

Result<std::string> findHelper() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return plainError("find the running program: " + error.message());
  // The first candidate this process may execute wins.
  for (const std::string& candidate : helperCandidates(self.string()))
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  return plainError("the script helper is missing; it belongs beside the program, in ../libexec/zembra");
}

}  // namespace zembra::script
