// The start-up steps both executables share: locations, content policy and
// the service with its subsystems. A failure here ends the process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/locations.h"
#include "base/result.h"
#include "vault/ring.h"

namespace zembra {

struct StartOptions {
  std::optional<std::string> dataDir;     // in place of $ZEMBRA_DATA_DIR
  std::optional<std::string> webAppUrl;   // in place of the build's address
  std::optional<std::string> accountUrl;  // in place of the build's address
};

struct Services {
  Locations locations;
  std::string policy;
  std::unique_ptr<App> app;
};

Result<Services> startServices(const StartOptions& options, Platform platform);

// The ring the locations name: the folder ring over `ringName` for a
// development data folder, the Secret Service ring under the service name
// `ringName` otherwise.
std::shared_ptr<vault::Ring> ringFor(const Locations& where);

// "2026/12/20 22:41:03 message" on standard error.
void logStartFailure(const std::string& message);

}  // namespace zembra
