// Every way a send can fail, against servers that misbehave on purpose, and
// the sentence each one gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "codings.h"

#include "send/decode.h"
#include "send/explain.h"
#include "send_support.h"
#include "test_pki.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;
using testing::OnAccept;
using testing::Received;
using testing::TestServer;

// Provokes the ways a send can fail and checks the code and sentence that come out. The Explain
// test feeds hand-made failure records to send::explain and so fixes which cause wins when several
// are present. The FailureTest cases and the shuffled test get their failures from real transfers
// to local servers that close, reset, stay silent or send nonsense. The certificates come from one
// shared test PKI, whose CA the main clients trust, so a refused certificate is refused for its
// own fault. Ports are chosen at run time, so the expected sentences are built from them.
const testing::TestPki& pki() { return testing::sharedPki(); }

// Several rows carry two signs at once to fix their order. A cancelled cause beats
// CURLE_OPERATION_TIMEDOUT, and ETIMEDOUT under a failed lookup makes it a time-out. ECONNREFUSED
// counts under CURLE_COULDNT_CONNECT but not under CURLE_GOT_NOTHING, because it may be left over
// from an address tried earlier. Moving a check in send::explain can therefore change the sentence
// for a mixed failure.
TEST(Explain, TheTableInOrder) {
  using send::Failure;
  // Builds a failure from libcurl's code, the OS error number, the text of the error buffer and an
  // optional cause of our own. Rows with CURLE_OK are those where libcurl reported nothing wrong
  // and the cause alone explains the failure.
  auto make = [](CURLcode code, long osErrno, std::string detail, Error cause = {}) {
    Failure f;
    f.code = code;
    f.osErrno = osErrno;
    f.detail = std::move(detail);
    f.cause = std::move(cause);
    // The bare name without a port, as given to the resolver. Only the failed-lookup sentence uses
    // it; the others name the host and port of the sent URL.
    f.lookedUp = "api.example.test";
    return f;
  };
  const std::string sent = "https://api.example.test:8443/v1?x=1";
  // What the sentences should show of the sent URL: host and port, with neither scheme nor path
  // nor query.
  const std::string host = "api.example.test:8443";
  struct Case {
    const char* what;
    Failure failure;
    std::string code, message;
  } cases[] = {
      {"cancellation before anything else", make(CURLE_OPERATION_TIMEDOUT, 0, "", taggedError(send::kCancelledSend)),
       "cancelled", "The request was cancelled."},
      {"the redirect limit", make(CURLE_OK, 0, "", taggedError(send::kRedirectLimit)), "too_many_redirects",
       "The server redirected too many times."},
      {"the deadline", make(CURLE_OK, 0, "", taggedError(send::kDeadline)), "timeout", "The request timed out."},
      {"a transport time-out", make(CURLE_OPERATION_TIMEDOUT, 0, "Operation timed out after 30000 milliseconds"),
       "timeout", "The request timed out."},
      {"a lookup that timed out is a time-out", make(CURLE_COULDNT_RESOLVE_HOST, ETIMEDOUT, ""), "timeout",
       "The request timed out."},
      {"a failed lookup names the name looked up", make(CURLE_COULDNT_RESOLVE_HOST, 0, "Could not resolve host"),
       "upstream", "Could not find the host api.example.test. Check the address and your connection."},
      {"refused by number", make(CURLE_COULDNT_CONNECT, ECONNREFUSED, "Couldn't connect to server"), "upstream",
       "Could not connect to " + host + ". Check that the server is running."},
      {"refused by text", make(CURLE_RECV_ERROR, 0, "proxy said: connection refused"), "upstream",
       "Could not connect to " + host + ". Check that the server is running."},
      {"an unreachable network", make(CURLE_COULDNT_CONNECT, ENETUNREACH, "Failed to connect"), "upstream",
       "Could not reach " + host + ": the network is unreachable."},
      {"no route to the host", make(CURLE_COULDNT_CONNECT, EHOSTUNREACH, "Failed to connect"), "upstream",
       "Could not reach " + host + ": the network is unreachable."},
      {"a handshake the server drops",
       make(CURLE_SSL_CONNECT_ERROR, 0, "OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to host"), "upstream",
       "The server at " + host + " ended the secure connection during set-up."},
      {"a handshake reset", make(CURLE_SSL_CONNECT_ERROR, ECONNRESET, "Recv failure: Connection reset by peer"),
       "upstream", "The server at " + host + " ended the secure connection during set-up."},
      {"an untrusted certificate", make(CURLE_PEER_FAILED_VERIFICATION, 0, "SSL certificate problem"), "upstream",
       "The security certificate for " + host + " is not trusted by this computer."},
      {"plain HTTP on a TLS port",
       make(CURLE_SSL_CONNECT_ERROR, 0, "error:0A00010B:SSL routines::wrong version number"), "upstream",
       host + " does not use HTTPS. Try http:// instead."},
      {"the same said in words", make(CURLE_RECV_ERROR, 0, "server gave HTTP response to HTTPS client"), "upstream",
       host + " does not use HTTPS. Try http:// instead."},
      {"a reset", make(CURLE_RECV_ERROR, ECONNRESET, "Recv failure: Connection reset by peer"), "upstream",
       host + " closed the connection before it answered."},
      {"nothing at all", make(CURLE_GOT_NOTHING, 0, "Empty reply from server"), "upstream",
       host + " closed the connection before it answered."},
      {"an OS error left by an address tried first does not decide",
       make(CURLE_GOT_NOTHING, ECONNREFUSED, "Empty reply from server"), "upstream",
       host + " closed the connection before it answered."},
      {"nor does one under a certificate failure",
       make(CURLE_PEER_FAILED_VERIFICATION, ECONNRESET, "SSL certificate problem"), "upstream",
       "The security certificate for " + host + " is not trusted by this computer."},
      {"a body cut short", make(CURLE_PARTIAL_FILE, 0, "transfer closed with 90 bytes remaining to read"), "upstream",
       host + " closed the connection before it answered."},
      {"a text ending in EOF", make(CURLE_SEND_ERROR, 0, "write: unexpected EOF"), "upstream",
       host + " closed the connection before it answered."},
      {"a coded stream that stopped early", make(CURLE_OK, 0, "", Error{{}, "unexpected EOF", {&send::kUnexpectedEof}}),
       "upstream", host + " closed the connection before it answered."},
      {"anything else, in the lower layer's words", make(CURLE_WEIRD_SERVER_REPLY, 0, "Unsupported HTTP version"),
       "upstream", "The request failed: Unsupported HTTP version"},
      {"anything else without an error buffer", make(CURLE_TOO_MANY_REDIRECTS, 0, ""), "upstream",
       "The request failed: Number of redirects hit maximum amount"},
      {"one of our own", make(CURLE_OK, 0, "", plainError("gzip: incorrect data check")), "upstream",
       "The request failed: gzip: incorrect data check"},
  };
  for (const auto& c : cases) {
    Error error = send::explain(c.failure, sent);
    EXPECT_EQ(error.code, c.code) << c.what;
    EXPECT_EQ(error.message, c.message) << c.what;
  }
}

class FailureTest : public ::testing::Test {
 protected:
  // Trusts the test CA, so that a certificate is refused for being self-signed, expired or made
  // for another host, and not for an unknown issuer alone.
  void SetUp() override { client_ = testing::testClient(testing::trusting(pki().caFile)); }

  // Returns the failure's sentence. A send that succeeds gives "no failure: status 200" or the
  // like, which matches no expected sentence and so fails the comparison with a readable text. In
  // that case code is left untouched.
  std::string failureOf(const std::string& url, std::string* code = nullptr) {
    auto response = testing::sendOnce(*client_, testing::get(url));
    if (response.ok()) return "no failure: status " + std::to_string(response->status);
    if (code) *code = response.error().code;
    return response.error().message;
  }

  std::unique_ptr<send::Client> client_;
};

// The name under .invalid is reserved never to resolve, so that row needs no outside host. The
// localhost row must show the name from the URL and not the address that was tried.
TEST_F(FailureTest, ConnectionFailures) {
  int port = testing::closedPort();
  std::string p = std::to_string(port);
  struct Case {
    std::string url, message;
  } cases[] = {
      {"http://nowhere.invalid/x", "Could not find the host nowhere.invalid. Check the address and your connection."},
      {"http://127.0.0.1:" + p + "/", "Could not connect to 127.0.0.1:" + p + ". Check that the server is running."},
      {"http://localhost:" + p + "/", "Could not connect to localhost:" + p + ". Check that the server is running."},
  };
  for (const auto& c : cases) {
    std::string code;
    EXPECT_EQ(failureOf(c.url, &code), c.message) << c.url;
    EXPECT_EQ(code, "upstream") << c.url;
  }
}

TEST_F(FailureTest, UntrustedCertificates) {
  // The three certificates are wrong for different reasons but get the same sentence. Each one
  // needs its own server, since the certificate is fixed when the server is made.
  for (const std::string* cert : {&pki().selfSignedCert, &pki().expiredCert, &pki().otherHostCert}) {
    TestServer server([](const Received&, testing::Connection& c) { c.write(answer(200, "ok")); },
                      testing::tlsWith(*cert, pki().keyFile));
    std::string host = "localhost:" + std::to_string(server.port());
    EXPECT_EQ(failureOf(server.url("/", "localhost")),
              "The security certificate for " + host + " is not trusted by this computer.")
        << *cert;
  }
  // The good certificate is trusted only through the test CA.
  TestServer good([](const Received&, testing::Connection& c) { c.write(answer(200, "ok")); },
                  testing::tlsWith(pki().goodCert, pki().keyFile));
  // A client made without the test CA must refuse even the good certificate, which shows that the
  // trust comes from the option and not from the machine.
  auto withoutCa = testing::testClient();
  auto untrusted = testing::sendOnce(*withoutCa, testing::get(good.url("/", "localhost")));
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().message, "The security certificate for localhost:" + std::to_string(good.port()) +
                                           " is not trusted by this computer.");
}

// The closing and resetting servers are each reached twice, over http and over https. The same
// behaviour reads as a connection closed before the answer in the first case, and as a secure
// connection ended during set-up in the second.
TEST_F(FailureTest, ServersThatDoNotAnswer) {
  TestServer plain([](const Received&, testing::Connection&) {}, testing::accepting(OnAccept::PlainRefusal));
  TestServer closes([](const Received&, testing::Connection&) {}, testing::accepting(OnAccept::Close));
  TestServer resets([](const Received&, testing::Connection&) {}, testing::accepting(OnAccept::Reset));
  // Promises 100 bytes and sends 10, then closes. The 90 missing bytes make this a failure
  // although a status line and headers did arrive.
  TestServer half([](const Received&, testing::Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
    c.close();
  });
  // Differs from the resets server in its timing: the request has been read before the connection
  // is reset.
  TestServer resetsAfterRequest([](const Received&, testing::Connection& c) { c.reset(); });
  // Not an HTTP status line, so the client has no answer to parse.
  TestServer garbage([](const Received&, testing::Connection& c) {
    c.write("SOMETHING ELSE ENTIRELY\r\n\r\n");
    c.close();
  });
  auto host = [](const TestServer& s) { return "127.0.0.1:" + std::to_string(s.port()); };
  struct Case {
    const char* what;
    std::string url, message;
  } cases[] = {
      {"plain HTTP on the https port", "https://127.0.0.1:" + std::to_string(plain.port()) + "/",
       host(plain) + " does not use HTTPS. Try http:// instead."},
      {"accepts and closes", closes.url(), host(closes) + " closed the connection before it answered."},
      {"accepts and resets", resets.url(), host(resets) + " closed the connection before it answered."},
      {"drops the secure set-up", "https://127.0.0.1:" + std::to_string(closes.port()) + "/",
       "The server at " + host(closes) + " ended the secure connection during set-up."},
      {"resets the secure set-up", "https://127.0.0.1:" + std::to_string(resets.port()) + "/",
       "The server at " + host(resets) + " ended the secure connection during set-up."},
      {"resets after reading the request", resetsAfterRequest.url(),
       host(resetsAfterRequest) + " closed the connection before it answered."},
      {"half an answer", half.url(), host(half) + " closed the connection before it answered."},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.url), c.message) << c.what;
  // Only the prefix is compared, because the rest is worded by the lower layer. The failure
  // message sends again, but it is evaluated only when the check fails.
  EXPECT_TRUE(failureOf(garbage.url()).starts_with("The request failed: ")) << failureOf(garbage.url());
}

// The deadline belongs to the client, so this test makes its own with 300 ms and leaves the shared
// one alone. The server never answers, so nothing else can end the send.
TEST_F(FailureTest, TheDeadlineEndsASilentServer) {
  TestServer silent([](const Received&, testing::Connection&) {}, testing::accepting(OnAccept::Silent));
  testing::TestClientOptions options;
  options.deadline = std::chrono::milliseconds(300);
  auto hurried = testing::testClient(options);
  auto response = testing::sendOnce(*hurried, testing::get(silent.url()));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, "timeout");
  EXPECT_EQ(response.error().message, "The request timed out.");
}

// At one byte every 5 ms the promised million bytes would take well over an hour, so a prompt
// return can only come from the cancel.
TEST_F(FailureTest, CancellingEndsTheTransferAtOnce) {
  TestServer slow([](const Received&, testing::Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    while (!c.stopping() && c.write("x")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  CancelToken context;
  // Send blocks this thread, so the cancel has to come from another one. It waits until the server
  // has the request, then 20 ms more to let part of the answer flow, so that a running transfer is
  // cut off.
  std::thread canceller([&] {
    while (slow.received().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    context.cancel();
  });
  auto response = client_->Send(context, testing::get(slow.url()));
  // Joined before the first assertion, because an ASSERT that returned with the thread still
  // joinable would terminate the program.
  canceller.join();
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, "cancelled");
  EXPECT_EQ(response.error().message, "The request was cancelled.");

  // Already cancelled: nothing is sent.
  auto again = client_->Send(context, testing::get(slow.url("/again")));
  // A token stays cancelled, so a second send with it fails at once. The server's count below is
  // still 1, which shows that /again never reached it.
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, "cancelled");
  EXPECT_EQ(slow.received().size(), 1u);
}

// Two failures behind a redirect name different hosts. When the redirect target refuses the
// connection, the sentence gives the host and port of the URL first sent. When its name cannot be
// resolved, the sentence gives that name, here gone.invalid.
TEST_F(FailureTest, AfterARedirectTheSentHostIsNamed) {
  int port = testing::closedPort();
  TestServer origin([&](const Received&, testing::Connection& c) {
    c.write(answer(302, "", {{"Location", "http://localhost:" + std::to_string(port) + "/"}}));
  });
  EXPECT_EQ(failureOf(origin.url()),
            "Could not connect to 127.0.0.1:" + std::to_string(origin.port()) + ". Check that the server is running.");
  TestServer toInvalid([](const Received&, testing::Connection& c) {
    c.write(answer(302, "", {{"Location", "http://gone.invalid/"}}));
  });
  EXPECT_EQ(failureOf(toInvalid.url()), "Could not find the host gone.invalid. Check the address and your connection.");
}

// Every row of the explanation, each against a server that misbehaves in its
// own way, through one client in a shuffled order, twice: a failure is
// explained from the transfer that failed, whatever that client (its reused
// handles and connections) ran before, successes included.
TEST(FailureRows, OneClientShuffledTwice) {
  using testing::Connection;
  // For servers whose behaviour is set at accept time, so their request handler has nothing to do.
  auto quietly = [](const Received&, Connection&) {};
  TestServer fine([](const Received&, Connection& c) { c.write(answer(200, "fine")); });
  TestServer trickle([](const Received&, Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    while (!c.stopping() && c.write("x")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  // Redirects every request to its own target, so the chain never ends by itself and only the
  // redirect limit stops it.
  TestServer loop([](const Received& r, Connection& c) { c.write(answer(302, "", {{"Location", r.target}})); });
  TestServer silent(quietly, testing::accepting(OnAccept::Silent));
  TestServer selfSigned([](const Received&, Connection& c) { c.write(answer(200, "ok")); },
                        testing::tlsWith(pki().selfSignedCert, pki().keyFile));
  TestServer plain(quietly, testing::accepting(OnAccept::PlainRefusal));
  TestServer closes(quietly, testing::accepting(OnAccept::Close));
  TestServer resets(quietly, testing::accepting(OnAccept::Reset));
  TestServer half([](const Received&, Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
    c.close();
  });
  // Cut in half inside a complete HTTP message, so the transfer itself succeeds and only the gzip
  // decoder notices the early end.
  std::string gzipped = testing::gzip(std::string(4000, 'z') + "the end");
  TestServer cutGzip([&](const Received&, Connection& c) {
    c.write(answer(200, gzipped.substr(0, gzipped.size() / 2), {{"Content-Encoding", "gzip"}}));
  });
  TestServer garbage([](const Received&, Connection& c) {
    c.write("SOMETHING ELSE ENTIRELY\r\n\r\n");
    c.close();
  });
  int closedPort = testing::closedPort();

  auto at = [](const TestServer& s) { return "127.0.0.1:" + std::to_string(s.port()); };
  auto https = [](const TestServer& s) { return "https://127.0.0.1:" + std::to_string(s.port()) + "/"; };
  std::string refusedHost = "127.0.0.1:" + std::to_string(closedPort);
  std::string localClosed = "localhost:" + std::to_string(closes.port());
  // An empty code marks a row that must succeed. Rows with cancel set are cancelled while running
  // and must use the trickle server, since that is the one the canceller watches.
  struct Row {
    std::string what, url, code, message;
    bool cancel = false;
  };
  std::vector<Row> rows = {
      {"a success", fine.url(), "", ""},
      {"cancelled", trickle.url(), "cancelled", "The request was cancelled.", true},
      {"redirected too often", loop.url("/again"), "too_many_redirects", "The server redirected too many times."},
      {"no answer before the deadline", silent.url(), "timeout", "The request timed out."},
      {"no such host", "http://nowhere.invalid/", "upstream",
       "Could not find the host nowhere.invalid. Check the address and your connection."},
      {"refused", "http://" + refusedHost + "/", "upstream",
       "Could not connect to " + refusedHost + ". Check that the server is running."},
      {"untrusted", https(selfSigned), "upstream",
       "The security certificate for " + at(selfSigned) + " is not trusted by this computer."},
      {"plain HTTP on https", https(plain), "upstream", at(plain) + " does not use HTTPS. Try http:// instead."},
      {"accepts and closes", closes.url(), "upstream", at(closes) + " closed the connection before it answered."},
      // localhost is tried at ::1 first, where nothing listens: that refusal is not this failure.
      {"accepts and closes, by name", "http://" + localClosed + "/", "upstream",
       localClosed + " closed the connection before it answered."},
      {"accepts and resets", resets.url(), "upstream", at(resets) + " closed the connection before it answered."},
      {"half an answer", half.url(), "upstream", at(half) + " closed the connection before it answered."},
      {"a coded body cut short", cutGzip.url(), "upstream", at(cutGzip) + " closed the connection before it answered."},
      {"anything else", garbage.url(), "upstream", "The request failed: Received HTTP/0.9 when not allowed"},
  };

  testing::TestClientOptions options = testing::trusting(pki().caFile);
  // Applies to each send through this client. It bounds the wait for the silent server to 1.5
  // seconds a round, and the other rows must finish well inside it or they would be reported as
  // time-outs.
  options.deadline = std::chrono::milliseconds(1500);
  auto client = testing::testClient(options);
  // Seeded afresh on each run, so the order of the rows differs from run to run.
  std::mt19937 random(std::random_device{}());
  // In the second round each row runs on a client that has already been through all the others, so
  // state left on a reused handle or connection would show as a wrong sentence.
  for (int round = 0; round < 2; ++round) {
    std::shuffle(rows.begin(), rows.end(), random);
    for (const Row& row : rows) {
      // A new token for each row, because a cancelled one stays cancelled and would end the
      // following sends too.
      CancelToken context;
      std::thread canceller;
      if (row.cancel) {
        // The trickle server keeps its requests across rounds, so a non-empty list proves nothing
        // in round two. Taking the count before the send and waiting for it to change picks out
        // this row's own request: from 0 to 1 in the first round, from 1 to 2 in the second.
        size_t before = trickle.received().size();
        // Takes before by value, since that variable ends with this block while the thread runs
        // on. The token is taken by reference and outlives the thread because of the join below.
        canceller = std::thread([&, before] {
          while (trickle.received().size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          context.cancel();
        });
      }
      auto response = client->Send(context, testing::get(row.url));
      // Comes ahead of every check, because continue or a failing ASSERT would otherwise destroy a
      // running thread and end the program.
      if (canceller.joinable()) canceller.join();
      if (row.code.empty()) {
        EXPECT_TRUE(response.ok()) << row.what << ": " << (response ? "" : response.error().message);
        // A success has no error to read, so the checks below are skipped.
        continue;
      }
      ASSERT_FALSE(response.ok()) << row.what;
      EXPECT_EQ(response.error().code, row.code) << row.what << " in round " << round;
      EXPECT_EQ(response.error().message, row.message) << row.what << " in round " << round;
    }
  }
}

}  // namespace
}  // namespace zembra
