// Where the time of a send goes, in values: Waiting runs from the request
// completely written to the answer's first byte whatever the method, the body
// and the protocol, writing a large body shows as Sending, and the phases add
// up to the total.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "http2_server.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;
using testing::Received;

constexpr auto kPause = std::chrono::milliseconds(200);

// The order phases may come in; any of them may be missing but Waiting and Download.
const std::vector<std::string> kOrder = {"DNS", "Connect", "TLS", "Sending", "Waiting", "Download"};

double phase(const send::Response& response, std::string_view name) {
  for (const auto& p : response.phases)
    if (p.name == name) return p.ms;
  return -1;
}

std::string described(const send::Response& response) {
  std::string text;
  for (const auto& p : response.phases) text += " " + p.name + "=" + std::to_string(p.ms);
  return text + " of " + std::to_string(response.durationMs);
}

void expectSound(const send::Response& response, const std::string& given, bool reused, bool withBody) {
  std::string what = given + ":" + described(response);
  std::vector<std::string> names = testing::phaseNames(response);
  std::vector<std::string> ordered;
  for (const std::string& name : kOrder)
    if (std::find(names.begin(), names.end(), name) != names.end()) ordered.push_back(name);
  EXPECT_EQ(names, ordered) << what;
  EXPECT_GE(phase(response, "Waiting"), 190) << what;
  EXPECT_GE(phase(response, "Download"), 0) << what;
  EXPECT_EQ(phase(response, "Connect") < 0, reused) << what;
  double sum = std::accumulate(response.phases.begin(), response.phases.end(), 0.0,
                               [](double total, const send::Phase& p) { return total + p.ms; });
  EXPECT_NEAR(sum, response.durationMs, 1.0) << what;
  double sending = phase(response, "Sending");
  if (sending >= 0) {
    EXPECT_GE(sending, 1.0) << what;
    EXPECT_TRUE(withBody) << what << ": a request without a body is written as it starts";
  }
}

TEST(Timing, WaitingIsTheServersPauseAndThePhasesAddUp) {
  const auto& pki = testing::sharedPki();
  testing::TestServer server([](const Received&, testing::Connection& c) {
    std::this_thread::sleep_for(kPause);
    c.write(answer(200, "ok"));
  });
  testing::Http2Proxy h2(server.port(), pki.keyFile, pki.goodCert);
  struct Protocol {
    const char* name;
    std::string url;
  } protocols[] = {{"HTTP/1.1", server.url("/pause")}, {"HTTP/2", h2.url("/pause")}};
  // The query names the case: "<protocol>-<method>-<size>".
  const size_t sizes[] = {0, 10, 100 * 1000, 3 * 1000 * 1000};

  // The two protocols side by side, each send waiting its 200 ms.
  auto run = [&](const Protocol& protocol) {
    for (const char* method : {"GET", "POST", "PUT"}) {
      for (size_t size : sizes) {
        std::string what = std::string(protocol.name) + " " + method + " of " + std::to_string(size) + " B";
        auto client = testing::testClient(testing::trusting(pki.caFile));
        send::Request request =
            testing::get(protocol.url + "?" + protocol.name + "-" + method + "-" + std::to_string(size));
        request.method = method;
        if (size > 0) request.body = std::string(size, 'b');
        for (bool reused : {false, true}) {
          auto response = testing::sendOnce(*client, request);
          ASSERT_TRUE(response.ok()) << what << ": " << response.error().message;
          expectSound(*response, what + (reused ? ", reused connection" : ", new connection"), reused, size > 0);
        }
      }
    }
  };
  std::thread second(run, protocols[1]);
  run(protocols[0]);
  second.join();

  // Each body reached the server whole; the HTTP/2 ones through the proxy.
  std::vector<Received> received = server.received();
  EXPECT_EQ(received.size(), 2 * 2 * 3 * std::size(sizes));
  for (const Received& got : received) {
    const std::string& target = got.target;
    EXPECT_EQ(std::to_string(got.body.size()), target.substr(target.rfind('-') + 1)) << target;
    EXPECT_EQ(got.values("Via").size(), target.find("HTTP/2") != std::string::npos ? 1u : 0u) << target;
  }
}

// Every hop waits, and every hop's waiting counts.
TEST(Timing, WaitingOfEveryHopIsSummed) {
  testing::TestServer server([](const Received& request, testing::Connection& c) {
    std::this_thread::sleep_for(kPause);
    if (request.target == "/first")
      c.write(answer(307, "", {{"Location", "/second"}}));
    else
      c.write(answer(200, "ok"));
  });
  auto client = testing::testClient();
  send::Request request = testing::get(server.url("/first"));
  request.method = "POST";
  request.body = std::string(100 * 1000, 'b');
  auto response = testing::sendOnce(*client, request);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(server.received().size(), 2u);
  EXPECT_GE(phase(*response, "Waiting"), 2 * 190);
  double sum = std::accumulate(response->phases.begin(), response->phases.end(), 0.0,
                               [](double total, const send::Phase& p) { return total + p.ms; });
  EXPECT_NEAR(sum, response->durationMs, 1.0);
}

}  // namespace
}  // namespace zembra
