// The request engine's entry point: one Client for the process, shared by
// every send, with one connection pool.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/cancel.h"
#include "base/result.h"
#include "send/build.h"
#include "send/cache_file.h"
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
  // Where a body past kBodyLimit is kept while it is wanted; prepared (and
  // emptied) as the client starts. Empty: such a body is refused.
  std::string cacheFolder;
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
  // Null when there is none, or it could not be prepared.
  CacheFolder* cacheFolder() { return cache_.get(); }

 private:
  Client(ClientOptions options, std::shared_ptr<Engine> engine, std::string systemBundle,
         std::unique_ptr<CacheFolder> cache);

  ClientOptions options_;
  std::shared_ptr<Engine> engine_;
  bool caFileReadable_;  // the CA file is there, so the CA folder beside it adds nothing
  CertificateStore certificates_;
  CookieJar jar_;
  UrlMemo urls_;
  std::unique_ptr<CacheFolder> cache_;
};

}  // namespace zembra::send
