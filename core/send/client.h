// The request engine's entry point: one Client for the process, shared by
// every send, with one connection pool.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/cancel.h"
#include "base/result.h"
#include "send/build.h"
#include "send/certificates.h"
#include "send/cookies.h"
#include "send/progress.h"
#include "send/proxy.h"
#include "send/records.h"
#include "send/stream_tap.h"
#include "send/url.h"

namespace zembra::send {

class Engine;

struct ClientOptions {
  std::string userAgent;
  // Covers the whole send of a request that carries no time-out of its own.
  std::chrono::milliseconds deadline = std::chrono::minutes(5);
  std::string extraCaFile;  // tests only: a CA file in place of the system's
  Environment environment;  // proxy variables; the process's own when empty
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
  // `stream` hears the answer's body as it arrives (send/stream_tap.h).
  Result<Response> Send(CancelToken& context, Request request, ProgressSink progress = {}, StreamSink stream = {});

  // The jar every send with cookies on reads and fills.
  CookieJar& cookies() { return jar_; }

 private:
  Client(ClientOptions options, std::shared_ptr<Engine> engine, std::string systemBundle);

  ClientOptions options_;
  std::shared_ptr<Engine> engine_;
  bool caFileReadable_;  // the CA file is there, so the CA folder beside it adds nothing
  CertificateStore certificates_;
  CookieJar jar_;
  UrlMemo urls_;
};

}  // namespace zembra::send
