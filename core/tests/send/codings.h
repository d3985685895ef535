// Encoders for the test servers: the codings the engine must undo.
#pragma once

#include <string>
#include <string_view>

namespace zembra::testing {

std::string gzip(std::string_view data);
std::string zlibDeflate(std::string_view data);  // deflate with the zlib wrapper
std::string rawDeflate(std::string_view data);   // deflate without any wrapper
std::string brotli(std::string_view data);
std::string zstd(std::string_view data);

}  // namespace zembra::testing
