/*
 * Runs one request from start to finished response, following redirects hop by hop on the calling
 * thread's path through Send. Client::New starts the engine, finds the CA file and prepares the
 * cache folder; these, the cookie jar and the certificate store are then reused between sends. In
 * Send, each round of the loop builds fresh settings, performs one Exchange and asks its redirect
 * plan whether to go on, fail or answer. The deadline, cancel signal, progress meter, stream tap
 * and phase timer live outside the loop because they cover the send as a whole.
 */
#include "send/client.h"

#include <unistd.h>

#include <algorithm>

#include "send/engine.h"
#include "send/exchange.h"
#include "send/phase_timer.h"

namespace zembra::send {
namespace {

using Clock = std::chrono::steady_clock;

// Wraps an error raised here as a Failure, so that it passes through the same explain as a failed
// transfer.
Error explainCause(Error cause, std::string_view sentUrl) {
  Failure failure;
  failure.cause = std::move(cause);
  return explain(failure, sentUrl);
}

// The CA file libcurl was built to use, which a bundle of added CAs extends.
std::string defaultCaFile(const std::string& extra) {
  // An extra CA file takes the place of the built-in one. An empty result means no file is known,
  // and caFileReadable_ is then false.
  if (!extra.empty()) return extra;
  curl::Easy easy(curl_easy_init());
  char* path = nullptr;
  if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &path) == CURLE_OK && path) return path;
  return {};
}

}  // namespace

Result<std::unique_ptr<Client>> Client::New(std::string userAgent) {
  ClientOptions options;
  options.userAgent = std::move(userAgent);
  return New(std::move(options));
}

Result<std::unique_ptr<Client>> Client::New(ClientOptions options) {
  // Filled in before the options are stored, because proxyFor is given this function on every hop.
  if (!options.environment) options.environment = processVariable;
  auto engine = TRY(Engine::start());
  std::string systemBundle = defaultCaFile(options.extraCaFile);
  // A folder that cannot be made ours leaves large bodies refused, as
  // without one, rather than the client unable to start.
  std::unique_ptr<CacheFolder> cache;
  if (!options.cacheFolder.empty()) {
    cache = std::make_unique<CacheFolder>(options.cacheFolder);
    if (!cache->prepare()) cache.reset();
  }
  return std::unique_ptr<Client>(
      new Client(std::move(options), std::move(engine), std::move(systemBundle), std::move(cache)));
}

// Members are initialised in the order the class declares them, not in the order of this list.
// caFileReadable_ must be declared before certificates_, as it reads systemBundle before that is
// moved away.
Client::Client(ClientOptions options, std::shared_ptr<Engine> engine, std::string systemBundle,
               std::unique_ptr<CacheFolder> cache)
    : options_(std::move(options)),
      engine_(std::move(engine)),
      caFileReadable_(!systemBundle.empty() && ::access(systemBundle.c_str(), R_OK) == 0),
      certificates_(std::move(systemBundle)),
      cache_(std::move(cache)) {}

Client::~Client() = default;

Result<Response> Client::Send(CancelToken& context, Request request, ProgressSink progress, StreamSink stream) {
  const auto start = Clock::now();
  TransportOptions transport;
  if (request.transport)
    transport = std::move(*request.transport);
  else
    transport.timeout = options_.deadline;
  const bool bounded = transport.timeout.count() > 0;  // a time-out of 0 is none
  // One deadline covers all hops: with a time-out of 30 s, a first hop that took 12 s leaves 18 s
  // for the rest. Reading certificates counts too, since `start` is taken first.
  const Clock::time_point deadline = bounded ? start + transport.timeout : Clock::time_point::max();
  const std::string sentUrl = request.url;
  const bool hasSecrets = request.hasSecrets;
  // Only a body kept for a tab may outgrow memory: a script or a run reads
  // the whole body, so past kBodyLimit it is refused as before.
  CacheFolder* spillTo = request.tab.empty() ? nullptr : cache_.get();
  // The request is moved away here, so its URL, secrets flag, tab and transport options have to be
  // taken out above.
  Prepared current = TRY(buildRequest(options_.userAgent, std::move(request), urls_));
  if (auto problem = proxyProblem(transport.proxy)) return codedError(kUpstream, *problem);
  auto caBundle = TRY(certificates_.caBundle(transport.caCertificates));

  auto signal = engine_->newSignal();
  // The pointer leads to the interrupt but shares ownership of the whole signal, which therefore
  // lives as long as the link holds it.
  curl::CancelLink link(context, std::shared_ptr<curl::Interrupt>(signal, &signal->interrupt));

  PhaseTimer timer;
  std::vector<Hop> hops;
  ProgressMeter meter(std::move(progress));
  StreamTap tap(std::move(stream), start);
  Clock::time_point hopStart = start;
  for (int followed = 0;; ++followed) {
    if (signal->interrupt.cancelled()) return explainCause(taggedError(kCancelledSend), sentUrl);
    ExchangeSettings settings;
    if (bounded) {
      // The cast drops fractions, so 0.6 ms left becomes 0 and ends the send here; a time-out of 0
      // must not be passed on, as it would read as none.
      settings.timeLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (settings.timeLeft->count() <= 0) return explainCause(taggedError(kDeadline), sentUrl);
    }
    settings.caFile = options_.extraCaFile;
    settings.caFileAlone = caFileReadable_;
    settings.proxy = proxyFor(current.url, transport.proxy, options_.environment);
    settings.connectTimeout = transport.connectTimeout;
    settings.hasSecrets = hasSecrets;
    settings.followed = followed;
    settings.progress = &meter;
    settings.stream = &tap;
    settings.redirects = {transport.followRedirects, transport.maxRedirects};
    settings.verify = transport.verify;
    settings.httpVersion = transport.httpVersion;
    settings.caBundle = caBundle;
    settings.jar = transport.cookies ? &jar_ : nullptr;
    // When streamedLimit is below kBodyLimit, it becomes the value of both limits.
    settings.body = {std::min<uint64_t>(kBodyLimit, transport.streamedLimit), transport.streamedLimit, spillTo};
    // Each hop offers the certificate of its own host, or none.
    const std::string hopPort = port(current.url);
    if (current.url.scheme == "https")
      if (const ClientCertificate* chosen =
              clientCertificateFor(transport.clientCertificates, current.url.host, hopPort)) {
        settings.clientCertificate = TRY(certificates_.prepare(*chosen, current.url.host + ":" + hopPort));
      }
    // Such names are answered here, as resolvers are asked to, without a query
    // leaving the machine.
    if (settings.proxy.proxy.empty() && isInvalidName(current.url.host)) {
      // Reports the code libcurl uses for a name that does not resolve, so the user gets the usual
      // explanation although no transfer was started.
      Failure unresolved;
      unresolved.code = CURLE_COULDNT_RESOLVE_HOST;
      unresolved.lookedUp = current.url.host;
      return explain(unresolved, sentUrl);
    }
    auto exchange = Exchange::create(*engine_, current, std::move(settings), signal);
    if (!exchange) return explainCause(std::move(exchange).error(), sentUrl);
    engine_->perform((*exchange)->transfer());
    (*exchange)->keepCookies();
    // Cookies are handed over before this check, so a hop that fails afterwards has still had its
    // turn.
    if (auto failure = (*exchange)->failure()) {
      if (!failure->cause.code.empty()) return failure->cause;  // a body error record, as it is
      return explain(*failure, sentUrl);
    }
    // The same timings go into two timers: `timer` gathers all hops for the response, hopTimer
    // holds this hop alone.
    HopTimings timings = (*exchange)->timings(hopStart);
    timer.add(timings);
    PhaseTimer hopTimer;
    hopTimer.add(timings);
    hops.push_back({current.method, current.url.normal, (*exchange)->status(), 0, hopTimer.phases(),
                    (*exchange)->takeConnection()});
    // What follows the answer of a redirect (the rest of it read, the next
    // request made ready) counts towards the next hop.
    const Clock::time_point thisHopStart = hopStart;
    hopStart = (*exchange)->answeredAt();
    hops.back().durationMs = ms(hopStart - thisHopStart);

    const RedirectPlan& plan = (*exchange)->plan();
    // `continue` starts the next round of the outer loop, while `break` leaves only the switch. A
    // blocked redirect therefore goes on to the code below and is returned as the response itself,
    // marked with redirectBlocked.
    switch (plan.kind) {
      case RedirectPlan::Kind::Follow:
        current = redirected(std::move(current), plan, (*exchange)->status());
        continue;
      case RedirectPlan::Kind::TooMany:
        return explainCause(taggedError(kRedirectLimit), sentUrl);
      case RedirectPlan::Kind::Invalid:
        return explainCause(plainError(plan.problem), sentUrl);
      case RedirectPlan::Kind::None:
      case RedirectPlan::Kind::Blocked:
        break;
    }

    const auto end = Clock::now();
    Response response;
    response.events = tap.finish();
    response.status = (*exchange)->status();
    response.headers = headerList((*exchange)->headers());
    ReceivedBody received = (*exchange)->takeBody();
    response.sizeBytes = static_cast<int64_t>(received.size());
    if (received.file) {
      // The page is shown the first part; the file keeps the whole.
      auto head = received.file->read(0, kBodyLimit + 3);
      if (!head) return explainCause(std::move(head).error(), sentUrl);
      // Three extra bytes were read because a four-byte UTF-8 character starting on the last byte
      // within the limit runs that far past it; utf8Cut chooses the length to keep.
      head->resize(utf8Cut(*head, kBodyLimit));
      setBody(response, std::move(*head));
      response.file = std::move(received.file);
    } else {
      setBody(response, std::move(received.bytes));
    }
    response.durationMs = ms(end - start);
    const Phase download{"Download", ms(end - (*exchange)->answeredAt())};
    response.phases = timer.phases();
    response.phases.push_back(download);
    hops.back().phases.push_back(download);
    // Replaces the value set above, which ended at the answer; hopStart has already moved, hence
    // thisHopStart. If hop one is answered at 80 ms, and hop two is answered at 200 and ends at
    // 260, the hops last 80 and 180 ms, which add up to the total of 260.
    hops.back().durationMs = ms(end - thisHopStart);
    if (plan.kind == RedirectPlan::Kind::Blocked) response.redirectBlocked = kCrossOriginWithSecrets;
    response.hops = std::move(hops);
    return response;
  }
}

}  // namespace zembra::send
