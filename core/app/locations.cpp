/*
 * Works out, as plain strings, where the user's data and cache go, which key ring to use and how
 * the running instance is identified. The development folder is tried first; without it both XDG
 * base folders are needed, and one that can't be resolved is returned as an error. Variables are
 * read through the lookup passed in, so a caller can override one without changing the process
 * environment. applicationId() stands apart and works on an identifier string alone.
 */
#include "app/locations.h"

#include <cstdlib>

namespace zembra {
namespace {

constexpr const char* kProductFolder = "Zembra";

std::string lastElement(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return path;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A variable set to empty text counts as unset, so the next choice applies.
std::optional<std::string> nonEmpty(const EnvironmentLookup& lookup, const char* name) {
  auto value = lookup(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// An XDG base folder: its variable, else its usual place under $HOME.
Result<std::string> userFolder(const EnvironmentLookup& lookup, const char* variable, const char* underHome,
                               const char* what) {
  std::string folder;
  if (auto xdg = nonEmpty(lookup, variable)) {
    folder = *xdg;
  } else if (auto home = nonEmpty(lookup, "HOME")) {
    folder = *home + underHome;
  } else {
    return plainError(std::string("find the user ") + what + " folder: neither $" + variable + " nor $HOME is defined");
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

Result<Locations> locations(const EnvironmentLookup& lookup) {
  // With /tmp/a the data folder and the ring folder are both /tmp/a, the cache is /tmp/a/cache and
  // the identifier ends in ".dev.a".
  if (auto dev = nonEmpty(lookup, "ZEMBRA_DATA_DIR")) {
    // Each development data folder has its own cache, so runs side by side
    // never empty each other's.
    return Locations{*dev, RingKind::Folder, *dev, "com.zembra.desktop.dev." + lastElement(*dev), *dev + "/cache"};
  }
  auto config = TRY(userFolder(lookup, "XDG_CONFIG_HOME", "/.config", "configuration"));
  auto cache = TRY(userFolder(lookup, "XDG_CACHE_HOME", "/.cache", "cache"));
  return Locations{config + "/" + kProductFolder, RingKind::Keychain, kProductFolder, "com.zembra.desktop",
                   cache + "/" + kProductFolder};
}

std::string applicationId(const std::string& identifier) {
  std::string out;
  bool elementStart = true;
  for (char c : identifier) {
    if (c == '.') {
      if (elementStart) out += '_';  // an empty element is not allowed
      out += '.';
      elementStart = true;
      continue;
    }
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    // The digit itself is kept: "desktop.2 b" becomes "desktop._2_b".
    if (elementStart && c >= '0' && c <= '9') out += '_';
    out += allowed ? c : '_';
    elementStart = false;
  }
  // Covers an empty identifier and one ending in a dot: "a." becomes "a._".
  if (elementStart) out += '_';
  return out;
}

}  // namespace zembra
