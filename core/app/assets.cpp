/*
 * Looks up embedded interface files by request path and picks the media type to serve them with.
 * The two functions are independent: the lookup compares exact paths, and the type comes from the
 * extension before the bytes are examined.
 */
#include "app/assets.h"

#include <array>
#include <utility>

namespace zembra::assets {

const File* find(std::string_view requestPath) {
  // The query and fragment go first, so "/?v=1" shrinks to "/", then to nothing, and ends as the
  // index page.
  if (auto query = requestPath.find_first_of("?#"); query != std::string_view::npos)
    requestPath = requestPath.substr(0, query);
  while (requestPath.starts_with('/')) requestPath.remove_prefix(1);
  if (requestPath.empty()) requestPath = "index.html";
  for (const File& file : all())
    if (file.path == requestPath) return &file;
  return nullptr;
}

std::string_view mediaType(std::string_view path, std::string_view bytes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kByExtension{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".jpg", "image/jpeg"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
  }};
  // The match is case-sensitive. The leading dot keeps ".js" from matching "a.mjs", so the order
  // of the table does not matter.
  for (const auto& [extension, type] : kByExtension)
    if (path.ends_with(extension)) return type;
  // Unknown extension: a small sniff, the way a static server would.
  if (bytes.starts_with("\x89PNG")) return "image/png";
  if (bytes.starts_with("<!doctype html") || bytes.starts_with("<!DOCTYPE html") || bytes.starts_with("<html"))
    return "text/html; charset=utf-8";
  if (bytes.starts_with("wOF2")) return "font/woff2";
  // Control bytes other than 0x09 to 0x0d mark the content as binary. Unsigned values let UTF-8
  // bytes from 0x80 up pass as text; empty content is text too.
  for (unsigned char c : bytes.substr(0, 512))
    if (c < 0x09 || (c > 0x0d && c < 0x20)) return "application/octet-stream";
  return "text/plain; charset=utf-8";
}

}  // namespace zembra::assets
