// 6. The TLS phase of a new connection to a host the client has met, whose
// session it resumes, against one to a host it has not (a server on a port
// of its own, started for that one send), which takes the full handshake.
// Servers close every connection, so each send makes a new one; the two
// kinds alternate so a change of load falls on both, from one client whose
// CA store is built. It trusts the system's CAs and the test's, as the app
// trusts the system's: run with the tests' P-256 certificate and with an
// RSA-2048 one, the kind most servers present.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cancel.h"
#include "send/client.h"
#include "send/test_pki.h"
#include "send/test_server.h"

namespace zembra {
namespace {

struct Certificate {
  std::string cert, key, ca;
};

Certificate p256() {
  const auto& pki = testing::sharedPki();
  return {pki.goodCert, pki.keyFile, pki.caFile};
}

// Made once with the openssl tool: self-signed, so it is its own CA.
Certificate rsa2048() {
  static const Certificate made = [] {
    auto dir = std::filesystem::temp_directory_path() / ("zembra-bench-rsa-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Certificate out{(dir / "cert.pem").string(), (dir / "key.pem").string(), (dir / "cert.pem").string()};
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
        out.key + " -out " + out.cert + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    return out;
  }();
  return made;
}

// The system's CA bundle with the test's CA after it, so the client's store
// is the size the app's is.
std::string withSystemCas(const std::string& ca) {
  auto path = std::filesystem::temp_directory_path() /
              ("zembra-bench-cas-" + std::to_string(::getpid()) + "-" + std::filesystem::path(ca).filename().string());
  std::ofstream out(path);
  for (const char* file : {"/etc/ssl/certs/ca-certificates.crt", ca.c_str()}) {
    std::ifstream in(file);
    out << in.rdbuf() << "\n";
  }
  return path.string();
}

testing::TestServer closingServer(const Certificate& certificate) {
  testing::ServerOptions options = testing::tlsWith(certificate.cert, certificate.key);
  options.record = false;
  return testing::TestServer(
      [](const testing::Received&, testing::Connection& c) {
        c.write(testing::answer(200, "ok", {{"Connection", "close"}}));
        c.close();
      },
      options);
}

double tlsMs(const send::Response& response) {
  for (const auto& phase : response.phases)
    if (phase.name == "TLS") return phase.ms;
  return -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void TlsHandshake(benchmark::State& state, Certificate (*certificate)()) {
  Certificate chosen = certificate();
  send::ClientOptions settings;
  settings.userAgent = "Zembra/bench";
  settings.extraCaFile = withSystemCas(chosen.ca);
  auto client = send::Client::New(settings);
  if (!client) std::abort();
  auto send = [&](const testing::TestServer& server) {
    CancelToken context;
    send::Request request;
    request.method = "GET";
    request.url = server.url("/", "localhost");
    auto response = (*client)->Send(context, request);
    if (!response) state.SkipWithError(response.error().message.c_str());
    return response ? tlsMs(*response) : 0.0;
  };
  testing::TestServer known = closingServer(chosen);
  send(known);  // its session is held from here on, and the CA store built
  constexpr int kRounds = 100;
  std::vector<double> resumed, full;
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      resumed.push_back(send(known));
      testing::TestServer stranger = closingServer(chosen);
      full.push_back(send(stranger));
    }
  }
  std::filesystem::remove(settings.extraCaFile);
  state.counters["resumed_ms"] = median(resumed);
  state.counters["full_ms"] = median(full);
  state.counters["resumed_per_full"] = median(resumed) / median(full);
}

BENCHMARK_CAPTURE(TlsHandshake, p256, &p256)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(TlsHandshake, rsa2048, &rsa2048)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace zembra
