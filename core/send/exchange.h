// One hop of a send: a libcurl easy handle set up to send exactly the
// prepared request, and what came back (head, decoded body, timings).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "send/aws_signature.h"
#include "send/build.h"
#include "send/certificates.h"
#include "send/connection.h"
#include "send/cookies.h"
#include "send/decode.h"
#include "send/engine.h"
#include "send/explain.h"
#include "send/phase_timer.h"
#include "send/progress.h"
#include "send/proxy.h"
#include "send/redirect.h"
#include "send/upload.h"

namespace zembra::send {

struct ExchangeSettings {
  std::string caFile;        // tests only: a CA file in place of the system's
  bool caFileAlone = false;  // the CA file holds every CA trusted: no CA folder is consulted
  ProxyChoice proxy;
  std::optional<std::chrono::milliseconds> timeLeft;  // until the send's deadline; none without one
  std::chrono::milliseconds connectTimeout{0};        // 0: none
  bool hasSecrets = false;
  int followed = 0;  // redirects followed before this hop
  RedirectRules redirects;
  bool verify = true;
  HttpVersion httpVersion = HttpVersion::Automatic;
  std::shared_ptr<const std::string> caBundle;  // the system's CAs and the user's; null: libcurl's own
  std::shared_ptr<const PreparedCertificate> clientCertificate;
  CookieJar* jar = nullptr;           // null: no cookies kept or sent
  ProgressMeter* progress = nullptr;  // told the counts, when the send wants them
};

class Exchange {
 public:
  using Clock = std::chrono::steady_clock;

  // Fails only when libcurl cannot allocate.
  static Result<std::unique_ptr<Exchange>> create(Engine& engine, const Prepared& request, ExchangeSettings settings,
                                                  std::shared_ptr<SendSignal> signal);
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange();

  Transfer& transfer() { return transfer_; }

  // After the engine has run the transfer: the failure, if any. Coded errors
  // (an undecodable or too large body) are meant to be returned as they are.
  std::optional<Failure> failure();

  int status() const { return status_; }
  const std::vector<Header>& headers() const { return headers_; }
  const RedirectPlan& plan() const { return plan_; }
  // When the first byte of the final answer arrived: Waiting ends and
  // Download begins.
  Clock::time_point answeredAt() const { return answeredAt_.value_or(Clock::now()); }
  std::string takeBody() { return reader_ ? reader_->take() : std::string(); }
  // What the connection of the final head was.
  const ConnectionDetails& connection() const { return connection_; }
  // After the transfer, even a failed one: the answer's cookies into the jar.
  void keepCookies();
  // This hop's phases from `hopStart`, the moment the send turned to it.
  HopTimings timings(Clock::time_point hopStart) const;

 private:
  Exchange(Engine& engine, const Prepared& request, ExchangeSettings settings);
  Status configure();
  aws::Signature awsSignature(std::string& host);
  Status attachForm(CURL* easy);
  size_t bodySize() const;
  // The file row a form could not read while it went out.
  Error unreadFormFile() const;
  void headComplete();
  size_t onHeader(std::string_view line);
  size_t onBody(std::string_view bytes);
  size_t onRead(char* buffer, size_t size);
  void onRequestStart();

  static size_t headerCallback(char* data, size_t size, size_t count, void* self);
  static size_t writeCallback(char* data, size_t size, size_t count, void* self);
  static size_t readCallback(char* buffer, size_t size, size_t count, void* self);
  static int seekCallback(void* self, curl_off_t offset, int origin);
  static int prereqCallback(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
  static int progressCallback(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                              curl_off_t upNow);

  Engine& engine_;
  const Prepared& request_;
  std::string url_;  // as sent: the normal form, with the signed query when AWS signs it
  ExchangeSettings settings_;
  Transfer transfer_;
  curl::HeaderList headerLines_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};

  // The head of the answer being read; an interim 1xx head is replaced.
  int status_ = 0;
  std::vector<Header> headers_;
  bool headDone_ = false;
  RedirectPlan plan_;
  ConnectionDetails connection_;

  // The body: decoded when it may be shown, drained when a redirect is followed.
  std::unique_ptr<BodyReader> reader_;
  std::optional<Error> bodyError_;
  size_t drained_ = 0;
  bool abandoned_ = false;  // stopped draining a followed redirect's long body
  size_t headBytes_ = 0;    // of every head of this hop, interim ones included
  bool headTooLarge_ = false;
  bool callbackFailed_ = false;  // something was thrown in one of our callbacks

  std::vector<Cookie> loadedCookies_;  // what the hop's engine started with

  // The request body as libcurl reads it: from memory, from a file, or a form
  // libcurl reads itself.
  size_t uploaded_ = 0;
  std::optional<UploadFile> bodyFile_;
  bool fileReadFailed_ = false;
  curl::Mime form_;

  // When this hop's request was handed its connection and was completely
  // written; when the status line of the latest head and of the final head
  // (not an interim 1xx one) arrived.
  std::optional<Clock::time_point> requestAt_, writtenAt_, headStartAt_, answeredAt_;
};

}  // namespace zembra::send
