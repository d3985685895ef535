// One exchange with an authorization server's token or device endpoint,
// through the request engine (its redirect and secret rules, its timing):
// the form it is sent, the client's proof, and how its answer is read. No
// secret is ever written into an error's text.
#pragma once

#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/percent.h"
#include "base/result.h"
#include "json/value.h"
#include "oauth/records.h"
#include "send/client.h"

namespace zembra::oauth {

// What an endpoint answered: always a JSON object, read from JSON or a form.
struct Answer {
  int status = 0;
  json::Value body;
  std::string raw;  // as received, tokens masked
  double durationMs = 0;
  std::vector<send::Phase> phases;

  // The answer's "error" member; empty when it has none.
  std::string error() const;
};

enum class Endpoint { Authorization, Token, Device };

// POSTs the form `pairs` (besides the client's proof, the extra parameters,
// audience and resource) to the endpoint named in `settings`.
Result<Answer> post(CancelToken& context, send::Client& client, const Settings& settings, Endpoint endpoint,
                    percent::Pairs pairs);

// The sentence for an answer that carries an OAuth error or no token.
Error refusal(const Answer& answer, const Settings& settings, Endpoint endpoint);

// The token in a successful answer, or the sentence saying why it holds none.
Result<Token> tokenOf(const Answer& answer, const Settings& settings);

// The settings checked for what `grant` needs; the first missing field is
// named in a sentence.
Status checkSettings(const Settings& settings);

// The URL checked as one our engine sends to (http or https), for a message naming `what`.
Status checkAddress(std::string_view url, std::string_view what);

}  // namespace zembra::oauth
