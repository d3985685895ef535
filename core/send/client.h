// The request engine's entry point: one Client for the process, shared by
// every send, with one connection pool.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/cancel.h"
#include "base/result.h"
#include "send/build.h"
#include "send/progress.h"
#include "send/proxy.h"
#include "send/records.h"

namespace zembra::send {

class Engine;

struct ClientOptions {
  std::string userAgent;
  std::chrono::milliseconds deadline = std::chrono::minutes(5);  // covers the whole send
  std::string extraCaFile;                                       // tests only: a CA trusted besides the system's
  Environment environment;                                       // proxy variables; the process's own when empty
};

class Client {
 public:
  static Result<std::unique_ptr<Client>> New(std::string userAgent);
  static Result<std::unique_ptr<Client>> New(ClientOptions options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Every error is a coded record: build's checks and the body errors as they
  // are, every other failure explained. Safe to call from any thread.
  // The request is taken so that a large body is never copied. `progress`
  // hears how a large transfer goes, on the engine's thread.
  Result<Response> Send(CancelToken& context, Request request, ProgressSink progress = {});

 private:
  Client(ClientOptions options, std::shared_ptr<Engine> engine);

  ClientOptions options_;
  std::shared_ptr<Engine> engine_;
};

}  // namespace zembra::send
