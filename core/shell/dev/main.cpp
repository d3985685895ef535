// zembra-devserver: the real core behind a loopback HTTP bridge, so the
// interface can be driven from a browser in tests.
#include <openssl/rand.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/startup.h"
#include "run/window_runs.h"
#include "shell/dev/dev_server.h"

namespace {

struct Options {
  zembra::StartOptions start;
  int port = 0;
  std::optional<std::string> saveDir;
  std::optional<std::string> openDir;
};

zembra::Result<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> given;
    if (flag == "--port" || flag == "--data-dir" || flag == "--account-url" || flag == "--web-url" ||
        flag == "--save-dir" || flag == "--open-dir") {
      given = value();
      if (!given) return zembra::plainError("flag needs an argument: " + flag);
    } else {
      return zembra::plainError("unknown flag: " + flag);
    }
    if (flag == "--port") {
      char* end = nullptr;
      long port = std::strtol(given->c_str(), &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return zembra::plainError("invalid port: " + *given);
      options.port = static_cast<int>(port);
    } else if (flag == "--data-dir") {
      options.start.dataDir = *given;
    } else if (flag == "--account-url") {
      options.start.accountUrl = *given;
    } else if (flag == "--web-url") {
      options.start.webAppUrl = *given;
    } else if (flag == "--save-dir") {
      options.saveDir = *given;
    } else {
      options.openDir = *given;
    }
  }
  return options;
}

std::string randomToken() {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// The first regular file in the folder by name; none when it holds none.
std::optional<std::string> firstFileIn(const std::string& folder) {
  std::optional<std::filesystem::path> first;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && (!first || entry.path() < *first)) first = entry.path();
  if (!first) return std::nullopt;
  return first->string();
}

// Stands in for the panels: a save gets the proposed name inside its folder,
// an open the first file in its folder; without a folder the panel is
// cancelled.
zembra::Platform devPlatform(const std::optional<std::string>& saveDir, const std::optional<std::string>& openDir) {
  zembra::Platform platform;
  platform.chooseSavePath = [saveDir](const std::string& fileName) -> zembra::Result<std::optional<std::string>> {
    if (!saveDir) return std::optional<std::string>();
    return std::optional<std::string>((std::filesystem::path(*saveDir) / fileName).string());
  };
  platform.chooseOpenPath = [openDir]() -> zembra::Result<std::optional<std::string>> {
    if (!openDir) return std::optional<std::string>();
    return firstFileIn(*openDir);
  };
  platform.openBrowser = zembra::openWithSystemBrowser;
  return platform;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT and SIGTERM are taken by one waiting thread, and end the run so
  // that the store is closed. They are blocked before any thread starts, so
  // every thread inherits the mask and none of them is ended by one.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto options = parseOptions(argc, argv);
  if (!options) {
    zembra::logStartFailure(options.error().message);
    return 1;
  }
  auto services = zembra::startServices(options->start, devPlatform(options->saveDir, options->openDir));
  if (!services) {
    zembra::logStartFailure(services.error().message);
    return 1;
  }
  zembra::bridge::Dispatcher dispatcher;
  zembra::bindApp(*services->app, dispatcher);
  zembra::run::Runs runs(*services->app);
  zembra::run::bindRuns(runs, dispatcher);

  std::string token = zembra::processEnvironment("ZEMBRA_DEV_TOKEN").value_or("");
  bool printToken = token.empty();
  if (printToken) token = randomToken();

  zembra::dev::Server server({options->port, token, services->policy}, dispatcher);
  auto port = server.bind();
  if (!port) {
    zembra::logStartFailure(port.error().message);
    return 1;
  }
  if (printToken) std::printf("token %s\n", token.c_str());
  std::printf("listening on http://127.0.0.1:%d/\n", *port);
  std::fflush(stdout);

  std::thread waiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  server.serve();
  services->app->close();
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}
