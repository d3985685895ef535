// A client-credentials token fetched through the request engine from the
// strict authorization server of the tests (127.0.0.1, kept-alive), next to a
// bare libcurl handle posting the same form with the same Basic proof and
// the same Accept-Encoding.
#include <benchmark/benchmark.h>

#include "base/cancel.h"
#include "oauth/flows.h"
#include "oauth_server.h"
#include "send/curl.h"

namespace zembra {
namespace {

testing::OAuthServer& server() {
  static testing::OAuthServer instance;
  return instance;
}

oauth::Settings clientCredentials() {
  oauth::Settings settings;
  settings.grant = oauth::Grant::ClientCredentials;
  settings.tokenUrl = server().url("/token");
  settings.clientId = "zembra";
  settings.clientSecret = "s3cr3t-client";
  settings.scope = "read";
  return settings;
}

void ClientCredentialsToken(benchmark::State& state) {
  auto client = send::Client::New("Zembra/bench");
  if (!client) return state.SkipWithError("no engine");
  const oauth::Settings settings = clientCredentials();
  for (auto _ : state) {
    CancelToken token;
    auto got = oauth::requestToken(token, **client, settings);
    if (!got || got->accessToken.empty()) return state.SkipWithError("no token");
    benchmark::DoNotOptimize(got->accessToken.data());
  }
}

size_t collect(char* data, size_t size, size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

void BareCurlTokenPost(benchmark::State& state) {
  curl::Easy easy(curl_easy_init());
  std::string body;
  const std::string url = server().url("/token");
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, "grant_type=client_credentials&scope=read");
  curl_easy_setopt(easy.get(), CURLOPT_USERPWD, "zembra:s3cr3t-client");
  // Asking for the same codings as the engine, so the server compresses for both alike.
  curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, "gzip, deflate, br, zstd");
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy.get()) != CURLE_OK || body.find("access_token") == std::string::npos)
      return state.SkipWithError("no token");
  }
}

BENCHMARK(ClientCredentialsToken)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BareCurlTokenPost)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
}  // namespace zembra

BENCHMARK_MAIN();
