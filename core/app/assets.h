// The interface's files, embedded at build time from web/dist.
#pragma once

#include <string_view>
#include <vector>

namespace zembra::assets {

struct File {
  std::string_view path;  // relative to dist, e.g. "index.html", "assets/index-1a2b.js"
  std::string_view bytes;
};

const std::vector<File>& all();  // generated

// The file for a request path ("/" is the index page); null when missing.
const File* find(std::string_view requestPath);

// The media type from the extension, else sniffed from the bytes.
std::string_view mediaType(std::string_view path, std::string_view bytes);

}  // namespace zembra::assets
