// Whole files read and written with the system's calls, for the few files the
// core keeps beside the database (key ring items, copies of damaged files).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::files {

// "doing path: the system's reason".
Error fileError(std::string_view doing, const std::string& path, int code);

// A file longer than the limit given to readWhole.
inline constexpr ErrorTag kFileTooLarge{"the file is too large"};

// The file's bytes; nullopt when there is no such file.
Result<std::optional<std::string>> readWhole(const std::string& path, size_t limit = SIZE_MAX);

// Writes `bytes` to the open file `fd` and makes them durable (fsync), then
// closes it; `path` names it in errors. The file is closed on every path.
Status writeDurably(int fd, std::string_view bytes, const std::string& path);

}  // namespace zembra::files
