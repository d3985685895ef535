// What the service needs from the window shell it runs in.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace zembra {

struct Platform {
  // Shows a save panel proposing `fileName`; the chosen path, or nullopt when
  // the user cancelled. An error when the panel cannot be shown.
  std::function<Result<std::optional<std::string>>(const std::string& fileName)> chooseSavePath;
  // Shows an open panel for one file; as above.
  std::function<Result<std::optional<std::string>>()> chooseOpenPath;
  // Opens an address in the user's browser without waiting for it.
  std::function<Status(const std::string& url)> openBrowser;
};

// The system's opener (xdg-open), started and reaped in the background.
Status openWithSystemBrowser(const std::string& url);

}  // namespace zembra
