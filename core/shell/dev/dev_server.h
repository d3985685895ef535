// The loopback development transport: the embedded files and the bridge over
// plain HTTP on 127.0.0.1, for browser tests. Never part of the installed app.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "bridge/dispatcher.h"

namespace zembra::dev {

struct ServerOptions {
  int port = 0;  // 0: any free port
  std::string token;
  std::string policy;
};

class Server {
 public:
  Server(ServerOptions options, const bridge::Dispatcher& dispatcher);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port; the bound port after success.
  Result<int> bind();
  // Serves until stop() is called, from any thread, before or while it serves.
  void serve();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zembra::dev
