/*
 * Builds the service in order of need: locations, addresses and policy, key ring, the account and
 * send clients, the vault, and last the App that receives them. The first step to return an error
 * ends startServices with that error. The account client and the vault are given the same ring.
 */
#include "app/startup.h"

#include <cstdio>
#include <ctime>

#include "app/build_config.h"
#include "app/policy.h"

namespace zembra {

Result<Services> startServices(const StartOptions& options, Platform platform) {
  EnvironmentLookup lookup = processEnvironment;
  if (options.dataDir) {
    // Overrides this one variable; others, such as HOME, still come from the environment. An empty
    // folder counts as unset in locations(), which then falls back to the user's folders.
    lookup = [dir = *options.dataDir](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "ZEMBRA_DATA_DIR") return dir;
      return processEnvironment(name);
    };
  }
  auto where = TRY(locations(lookup));

  Addresses addresses{options.webAppUrl.value_or(build::kWebAppUrl), options.accountUrl.value_or(build::kAccountUrl)};
  // Must come before addresses is moved into the App below.
  auto policy = TRY(policy::contentSecurityPolicy(addresses.webApp));

  auto ring = ringFor(where);
  auto account = TRY(account::Client::New(addresses.account, kVersion, kPlatformWord, ring));
  send::ClientOptions clientOptions;
  clientOptions.userAgent = "Zembra/" + std::string(kVersion);
  clientOptions.cacheFolder = where.cacheDir;
  auto client = TRY(send::Client::New(std::move(clientOptions)));

  auto keyVault = std::make_unique<vault::Vault>(ring);

  // The locations are passed without a move here because the returned Services takes them
  // afterwards.
  auto app = std::make_unique<App>(where, std::move(addresses), std::move(platform), std::move(account),
                                   std::move(client), std::move(keyVault));
  return Services{std::move(where), std::move(policy), std::move(app)};
}

std::shared_ptr<vault::Ring> ringFor(const Locations& where) {
  if (where.ring == RingKind::Folder) return vault::folderRing(where.ringName);
  return vault::keychainRing(where.ringName);
}

void logStartFailure(const std::string& message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::fprintf(stderr, "%s %s\n", stamp, message.c_str());
}

}  // namespace zembra
