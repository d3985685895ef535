#include "send/client.h"

#include <simdjson.h>

#include "base/base64.h"
#include "send/engine.h"
#include "send/exchange.h"
#include "send/phase_timer.h"

namespace zembra::send {
namespace {

using Clock = std::chrono::steady_clock;

Error explainCause(Error cause, std::string_view sentUrl) {
  Failure failure;
  failure.cause = std::move(cause);
  return explain(failure, sentUrl);
}

}  // namespace

Result<std::unique_ptr<Client>> Client::New(std::string userAgent) {
  ClientOptions options;
  options.userAgent = std::move(userAgent);
  return New(std::move(options));
}

Result<std::unique_ptr<Client>> Client::New(ClientOptions options) {
  if (!options.environment) options.environment = processVariable;
  auto engine = TRY(Engine::start());
  return std::unique_ptr<Client>(new Client(std::move(options), std::move(engine)));
}

Client::Client(ClientOptions options, std::shared_ptr<Engine> engine)
    : options_(std::move(options)), engine_(std::move(engine)) {}

Client::~Client() = default;

Result<Response> Client::Send(CancelToken& context, Request request, ProgressSink progress) {
  const auto start = Clock::now();
  const auto deadline = start + options_.deadline;
  const std::string sentUrl = request.url;
  const bool hasSecrets = request.hasSecrets;
  Prepared current = TRY(buildRequest(options_.userAgent, std::move(request)));

  auto signal = engine_->newSignal();
  curl::CancelLink link(context, std::shared_ptr<curl::Interrupt>(signal, &signal->interrupt));

  PhaseTimer timer;
  ProgressMeter meter(std::move(progress));
  Clock::time_point hopStart = start;
  for (int followed = 0;; ++followed) {
    if (signal->interrupt.cancelled()) return explainCause(taggedError(kCancelledSend), sentUrl);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return explainCause(taggedError(kDeadline), sentUrl);

    ExchangeSettings settings{
        options_.extraCaFile, proxyFor(current.url, options_.environment), left, hasSecrets, followed, &meter};
    // Such names are answered here, as resolvers are asked to, without a query
    // leaving the machine.
    if (settings.proxy.proxy.empty() && isInvalidName(current.url.host)) {
      Failure unresolved;
      unresolved.code = CURLE_COULDNT_RESOLVE_HOST;
      unresolved.lookedUp = current.url.host;
      return explain(unresolved, sentUrl);
    }
    auto exchange = Exchange::create(*engine_, current, std::move(settings), signal);
    if (!exchange) return explainCause(std::move(exchange).error(), sentUrl);
    engine_->perform((*exchange)->transfer());
    if (auto failure = (*exchange)->failure()) {
      if (!failure->cause.code.empty()) return failure->cause;  // a body error record, as it is
      return explain(*failure, sentUrl);
    }
    timer.add((*exchange)->timings(hopStart));
    // What follows the answer of a redirect (the rest of it read, the next
    // request made ready) counts towards the next hop.
    hopStart = (*exchange)->answeredAt();

    const RedirectPlan& plan = (*exchange)->plan();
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
    response.status = (*exchange)->status();
    response.headers = headerList((*exchange)->headers());
    response.body = (*exchange)->takeBody();
    response.sizeBytes = static_cast<int64_t>(response.body.size());
    if (simdjson::validate_utf8(response.body.data(), response.body.size())) {
      response.encoding = "utf-8";
    } else {
      response.encoding = "base64";
      response.body = base64::encode(response.body);
    }
    response.durationMs = ms(end - start);
    response.phases = timer.phases();
    response.phases.push_back({"Download", ms(end - (*exchange)->answeredAt())});
    if (plan.kind == RedirectPlan::Kind::Blocked) response.redirectBlocked = kCrossOriginWithSecrets;
    return response;
  }
}

}  // namespace zembra::send
