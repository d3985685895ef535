// Where the user's data lives, which key ring holds its keys, and the
// single-instance identifier, all from the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace zembra {

enum class RingKind { Folder, Keychain };

struct Locations {
  std::string dataDir;
  RingKind ring = RingKind::Keychain;
  std::string ringName;    // the folder for a folder ring, the service name for the keychain
  std::string identifier;  // e.g. "com.zembra.desktop" or "com.zembra.desktop.dev.a"
  // Large response bodies while they are wanted; emptied at start-up.
  std::string cacheDir;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> processEnvironment(const char* name);

Result<Locations> locations(const EnvironmentLookup& lookup = processEnvironment);

// The identifier as an application id a session bus accepts: characters a
// D-Bus name cannot hold become "_", an element starting with a digit gets a
// "_" in front.
std::string applicationId(const std::string& identifier);

}  // namespace zembra
