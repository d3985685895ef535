// The authorisations the engine applies itself, each against a server that
// checks it as a real one does: Digest and NTLM challenges answered through
// libcurl, and AWS Signature v4 computed by us. Where the curl program can
// speak the same scheme, it checks our servers, so they are not merely
// agreeing with our own client.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "auth_servers.h"
#include "base/crypto.h"
#include "send/aws_signature.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::Auth;
using send::Request;
using testing::Received;
using testing::TestServer;

// Two hex digits make one byte, so "0123" gives 01 23. A single digit left at the end is ignored.
std::string bytesOf(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// The curl program's output for `args`, or nullopt when it is not installed.
std::optional<std::string> curlProgram(std::vector<std::string> args) {
  // Checked before the fork, so a missing program is told apart from one that ran and printed
  // nothing.
  if (access(CURL_PROGRAM, X_OK) != 0) return std::nullopt;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    // With -s curl prints no progress meter or error text, and only standard output is captured,
    // so the result is the response body.
    std::vector<char*> argv{const_cast<char*>(CURL_PROGRAM), const_cast<char*>("-s")};
    // The pointers refer to the strings in args, which stay alive and unchanged until execv; the
    // null pointer after them ends the list.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(CURL_PROGRAM, argv.data());
    // Reached only if execv fails. _exit leaves out the exit handlers and the flushing of buffers
    // that the child copied from the test process.
    _exit(127);
  }
  // The parent must drop its own copy of the write end. While it is open, read never reports the
  // end of the output and the loop below would hang.
  close(pipeFds[1]);
  std::string out;
  char chunk[4096];
  // Reads to the end before waiting. The other order could block for good: the child stuck on a
  // full pipe, the parent stuck in waitpid.
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  // Reaps the child so that no zombie stays behind. The exit status is not looked at; callers
  // judge the run by its output.
  waitpid(child, &status, 0);
  return out;
}

// Starts from a plain GET and replaces the method, body and authorisation, so the requests of
// these tests share their other settings. Without a body argument the request has none.
Request withAuth(std::string method, std::string url, Auth auth, std::optional<std::string> body = std::nullopt) {
  Request request = testing::get(std::move(url));
  request.method = std::move(method);
  request.body = std::move(body);
  request.auth = std::move(auth);
  request.hasSecrets = true;
  return request;
}

// Credentials for the schemes in which the server speaks first, Digest and NTLM. Only the NTLM
// tests give a domain.
Auth challenge(Auth::Kind kind, std::string username, std::string password, std::string domain = "") {
  Auth auth;
  auth.kind = kind;
  auth.username = std::move(username);
  auth.password = std::move(password);
  auth.domain = std::move(domain);
  return auth;
}

// The examples of RFC 7616, section 3.9.1, check the server's arithmetic.
TEST(DigestServer, ComputesTheResponsesOfRfc7616) {
  // Calls the computation directly, without a server or client. The handler uses the same function
  // to decide, so a mistake here would otherwise show up only as two sides that disagree. The
  // values follow the field order of DigestInput.
  testing::DigestInput input{"MD5",
                             "Mufasa",
                             "http-auth@example.org",
                             "Circle of Life",
                             "GET",
                             "/dir/index.html",
                             "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",
                             "00000001",
                             "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
                             "auth"};
  EXPECT_EQ(testing::digestResponse(input), "8ca523f5e9506fed4657c9700eebdbec");
  // The algorithm is used for all three hashes, so changing this one field changes the whole
  // response and its length, from 32 to 64 digits.
  input.algorithm = "SHA-256";
  EXPECT_EQ(testing::digestResponse(input), "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
}

TEST(DigestAuth, AnswersTheChallengeWithEachAlgorithm) {
  for (const char* algorithm : {"MD5", "SHA-256"}) {
    SCOPED_TRACE(algorithm);
    // A new server for each algorithm keeps the count of received requests below independent of
    // the previous round.
    TestServer server(testing::digestServer(algorithm, "alice", "s3cr3t"));
    auto client = testing::testClient();
    // The query is there on purpose: the server compares the signed uri with the whole target, so
    // an answer computed for /dir/index.html alone would be refused.
    auto response = testing::sendOnce(*client, withAuth("POST", server.url("/dir/index.html?x=1"),
                                                        challenge(Auth::Kind::Digest, "alice", "s3cr3t"), "payload"));
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "welcome");
    // The challenge, then the answer carrying the body again.
    auto received = server.received();
    // Counted before the next request goes to this server. Exactly two shows that the client waits
    // for a challenge and answers it once.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[0].values("Authorization").empty());
    EXPECT_EQ(received[1].body, "payload");

    auto wrong =
        testing::sendOnce(*client, withAuth("GET", server.url("/"), challenge(Auth::Kind::Digest, "alice", "guess")));
    // A refused password is still a completed exchange: the result is ok and carries the server's
    // 401.
    ASSERT_TRUE(wrong.ok()) << wrong.error().message;
    EXPECT_EQ(wrong->status, 401);

    // On a machine without curl this check is skipped, not failed.
    auto curl = curlProgram({"--digest", "-u", "alice:s3cr3t", server.url("/dir/index.html")});
    if (curl) {
      EXPECT_EQ(*curl, "welcome") << "the curl program does not get past our Digest server";
    }
  }
}

// NTOWFv1, NTOWFv2 and the NTProofStr of MS-NLMP's worked example (4.2.2, 4.2.4).
TEST(NtlmServer, ComputesTheValuesOfTheProtocolsExample) {
  EXPECT_EQ(crypto::hex(testing::ntHash("Password")), "a46ecfd7d3e5be03630ec990b6f5164d");
  // The user name is passed in mixed case because ntlmV2Key itself must put it in upper case; the
  // expected key comes out only if it does.
  std::string key = testing::ntlmV2Key("Password", "User", "Domain");
  EXPECT_EQ(crypto::hex(key), "0c868a403bfd7a93a3001ef22ef02e3f");
  // The pieces join into one hex string of 68 bytes. The zero bytes at the end belong to the blob,
  // and leaving them out would give a different proof.
  std::string blob = bytesOf(
      "0101000000000000"
      "0000000000000000"
      "aaaaaaaaaaaaaaaa"
      "00000000"
      "02000c0044006f006d00610069006e00"
      "01000c005300650072007600650072000000"
      "0000"
      "00000000");
  // The challenge is the same eight bytes that the NTLM handler sends, here written as hex.
  EXPECT_EQ(crypto::hex(testing::ntProof(key, bytesOf("0123456789abcdef"), blob)), "68cd0ab851e51c96aabc927bebef6a1c");
}

TEST(NtlmAuth, CompletesTheHandshakeOnOneConnection) {
  TestServer server(testing::ntlmServer("WORKGROUP", "alice", "s3cr3t"));
  auto client = testing::testClient();
  auto response = testing::sendOnce(
      *client,
      withAuth("POST", server.url("/ntlm"), challenge(Auth::Kind::Ntlm, "alice", "s3cr3t", "WORKGROUP"), "payload"));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "welcome");
  auto received = server.received();
  // At least two, not exactly two: the handshake needs the opening message and the proof, but a
  // client may first send a request without any authorisation. The check also keeps size() - 2
  // below from wrapping.
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received.back().body, "payload");
  // NTLM authenticates a connection and not a single request, so the proof has to travel on the
  // connection that carried the challenge.
  EXPECT_EQ(received.back().connection, received[received.size() - 2].connection);

  // The server answers a wrong proof with a 401 that holds no new challenge, so the exchange ends
  // there and the client reports that status.
  auto wrong = testing::sendOnce(
      *client, withAuth("GET", server.url("/ntlm"), challenge(Auth::Kind::Ntlm, "alice", "guess", "WORKGROUP")));
  ASSERT_TRUE(wrong.ok()) << wrong.error().message;
  EXPECT_EQ(wrong->status, 401);

  // curl takes the domain in front of the user name, separated by one backslash, which is doubled
  // here for C++.
  auto curl = curlProgram({"--ntlm", "-u", "WORKGROUP\\alice:s3cr3t", server.url("/ntlm")});
  if (curl) {
    EXPECT_EQ(*curl, "welcome") << "the curl program does not get past our NTLM server";
  }
}

// The published AWS Signature v4 test suite (us-east-1, service "service",
// 2015-08-30 12:36:00 UTC). Queries are written as they go on the wire.
TEST(AwsSignature, MatchesThePublishedTestSuite) {
  // Used by the one case that sets sessionToken. It is a named string that lives for the whole
  // test because the credentials are given a view of it.
  const std::string token =
      "AQoDYXdzEPT//////////wEXAMPLEtc764bNrC9SAPBSM22wDOk4x4HIZ8j4FZTwdQWLWsKWHGBuFqwAeMicRXmxfpSPfIeoIYRqTflfKD8Y"
      "UuwthAx7mSEI/qkPpKPi/kMcGdQrmGdeehM4IC1NtBmUpp2wUE8phUZampKsburEDy0KPkyQDYwT7WZ0wq5VSXDvp75YU9HFvlRd8Tx6q6fE8"
      "YQcHNVXAkiY9q6d+xo0rKwT38xVqr7ZD0u0iPPkUL64lIZbqBAz+scqKmlzm8FDrypNC9Yjc8fPOLn9FX9KSYvKTr4rvx3iSIlTJabIQwj2ICCR"
      "/oLxBA==";
  // One request of the suite and the result expected for it. The signature covers all the inputs
  // of its row, so none of them can be edited alone. The rows cover the rules of the canonical
  // form: repeated headers keep their order, header values are trimmed and inner runs of spaces
  // shrink to one, and query parameters are sorted, so Param2 before Param1 must sign like the
  // sorted query.
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    const char* query;
    std::vector<send::Header> headers;  // besides Host
    const char* body;
    bool sessionToken;
    const char* signedHeaders;
    const char* signature;
  } cases[] = {
      {"get-vanilla",
       "GET",
       "/",
       "",
       {},
       "",
       false,
       "host;x-amz-date",
       "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-header-key-duplicate",
       "GET",
       "/",
       "",
       {{"My-Header1", "value2"}, {"My-Header1", "value2"}, {"My-Header1", "value1"}},
       "",
       false,
       "host;my-header1;x-amz-date",
       "c9d5ea9f3f72853aea855b47ea873832890dbdd183b4468f858259531a5138ea"},
      {"get-header-value-order",
       "GET",
       "/",
       "",
       {{"My-Header1", "value4"}, {"My-Header1", "value1"}, {"My-Header1", "value3"}, {"My-Header1", "value2"}},
       "",
       false,
       "host;my-header1;x-amz-date",
       "08c7e5a9acfcfeb3ab6b2185e75ce8b1deb5e634ec47601a50643f830c755c01"},
      {"get-header-value-trim",
       "GET",
       "/",
       "",
       {{"My-Header1", " value1"}, {"My-Header2", " \"a   b   c\""}},
       "",
       false,
       "host;my-header1;my-header2;x-amz-date",
       "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736"},
      {"get-unreserved",
       "GET",
       "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
       "",
       {},
       "",
       false,
       "host;x-amz-date",
       "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f"},
      {"get-utf8",
       "GET",
       "/\xe1\x88\xb4",
       "",
       {},
       "",
       false,
       "host;x-amz-date",
       "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
      {"get-vanilla-empty-query-key",
       "GET",
       "/",
       "Param1=value1",
       {},
       "",
       false,
       "host;x-amz-date",
       "a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb"},
      {"get-vanilla-query-order-key-case",
       "GET",
       "/",
       "Param2=value2&Param1=value1",
       {},
       "",
       false,
       "host;x-amz-date",
       "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
      {"get-vanilla-query-unreserved",
       "GET",
       "/",
       "-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz="
       "-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
       {},
       "",
       false,
       "host;x-amz-date",
       "9c3e54bfcdf0b19771a7f523ee5669cdf59bc7cc0884027167c21bb143a40197"},
      {"get-vanilla-utf8-query",
       "GET",
       "/",
       "%E1%88%B4=bar",
       {},
       "",
       false,
       "host;x-amz-date",
       "2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04"},
      {"post-header-key-sort",
       "POST",
       "/",
       "",
       {{"My-Header1", "value1"}},
       "",
       false,
       "host;my-header1;x-amz-date",
       "c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c"},
      {"post-header-value-case",
       "POST",
       "/",
       "",
       {{"My-Header1", "VALUE1"}},
       "",
       false,
       "host;my-header1;x-amz-date",
       "cdbc9802e29d2942e5e10b5bccfdd67c5f22c7c4e8ae67b53629efa58b974b7d"},
      {"post-sts-header-before",
       "POST",
       "/",
       "",
       {},
       "",
       true,
       "host;x-amz-date;x-amz-security-token",
       "85d96828115b5dc0cfc3bd16ad9e210dd772bbebba041836c64533a82be05ead"},
      {"post-vanilla",
       "POST",
       "/",
       "",
       {},
       "",
       false,
       "host;x-amz-date",
       "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b"},
      {"post-vanilla-query",
       "POST",
       "/",
       "Param1=value1",
       {},
       "",
       false,
       "host;x-amz-date",
       "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11"},
      {"post-vanilla-query-nonunreserved",
       "POST",
       "/",
       "%40%23%24%25%5E=&%2B=%2F%2C%3F%3E%3C%60%22%3B%3A%5C%7C%5D%5B%7B%7D",
       {},
       "",
       false,
       "host;x-amz-date",
       "66c82657c86e26fb25238d0e69f011edc4c6df5ae71119d7cb98ed9b87393c1e"},
      {"post-x-www-form-urlencoded",
       "POST",
       "/",
       "",
       {{"Content-Type", "application/x-www-form-urlencoded"}},
       "Param1=value1",
       false,
       "content-type;host;x-amz-date",
       "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a"},
      {"post-x-www-form-urlencoded-parameters",
       "POST",
       "/",
       "",
       {{"Content-Type", "application/x-www-form-urlencoded; charset=utf8"}},
       "Param1=value1",
       false,
       "content-type;host;x-amz-date",
       "1a72ec8f64bd914b0e42e42607c7fbce7fb2c7465f63e3092b3b0d39fa77a6fe"},
  };
  // The time is passed in, not read from the clock, because it enters the signature twice: as the
  // full X-Amz-Date and as the day 20150830 in the credential scope.
  const auto at = std::chrono::system_clock::from_time_t(1440938160);  // 2015-08-30T12:36:00Z
  for (const auto& c : cases) {
    // The message holds only Host and the row's own headers. The expected lists also name
    // x-amz-date, and x-amz-security-token when there is a token, so sign has to add those by
    // itself.
    send::aws::Message message{c.method, c.path, c.query, {{"Host", "example.amazonaws.com"}}, c.body};
    for (const auto& header : c.headers) message.headers.push_back(header);
    send::aws::Credentials credentials{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
                                       c.sessionToken ? std::string_view(token) : "", "us-east-1", "service"};
    auto signature = send::aws::sign(message, credentials, at);
    // Stops the test on an empty list, since front() and back() below need at least one element.
    ASSERT_FALSE(signature.headers.empty()) << c.name;
    EXPECT_EQ(signature.headers.back().name, "Authorization") << c.name;
    // Compares the complete header, so the order of its parts, the separators and the list of
    // signed headers are checked along with the signature.
    EXPECT_EQ(signature.headers.back().value,
              std::string("AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
                          "SignedHeaders=") +
                  c.signedHeaders + ", Signature=" + c.signature)
        << c.name;
    // The position is part of what is tested: the date comes first and Authorization last.
    EXPECT_EQ(signature.headers.front().value, "20150830T123600Z") << c.name;
  }
}

// The keys must match those given to awsVerifier in the tests below. The service is a parameter
// because S3 is treated differently: its requests also carry the hash of the body.
Auth aws(std::string service, std::string sessionToken = "") {
  Auth auth;
  auth.kind = Auth::Kind::AwsV4;
  auth.accessKey = "AKIDEXAMPLE";
  auth.secretKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
  auth.sessionToken = std::move(sessionToken);
  auth.region = "eu-west-1";
  auth.service = std::move(service);
  return auth;
}

TEST(AwsSignature, WhatIsSentIsWhatWasSigned) {
  // The verifier rebuilds the signature from the bytes that arrive, so "welcome" means that
  // nothing signed was altered between signing and sending.
  TestServer server(testing::awsVerifier("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"));
  auto client = testing::testClient();

  // The query goes out in the order it was signed in, encoded as the algorithm encodes it.
  Request request = withAuth("POST", server.url("/a%20b/items?b=2&a=1&c=x+y"), aws("execute-api"), "{\"k\":1}");
  // The old date is a trap: if it were sent, or sent beside the real one, the signature would not
  // match the request's date.
  request.headers = {{"Content-Type", "application/json"}, {"X-Amz-Date", "19990101T000000Z"}};
  auto response = testing::sendOnce(*client, request);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, "welcome");
  Received sent = server.received().back();
  // b=2&a=1&c=x+y was given. The parameters are sorted, and the plus is read as a space and
  // written as %20. The %20 already in the path stays as it is and is not escaped again.
  EXPECT_EQ(sent.target, "/a%20b/items?a=1&b=2&c=x%20y");
  EXPECT_EQ(sent.values("X-Amz-Date").size(), 1u) << "the signature's date replaces one of the user's";
  EXPECT_TRUE(sent.values("X-Amz-Security-Token").empty());

  // Temporary credentials carry their token; S3 is told the body's hash.
  auto s3 = testing::sendOnce(*client, withAuth("PUT", server.url("/bucket/key"), aws("s3", "session"), "object"));
  ASSERT_TRUE(s3.ok()) << s3.error().message;
  EXPECT_EQ(s3->body, "welcome");
  sent = server.received().back();
  // The verifier computes with an empty session token, so the token counts in its check only as
  // one of the signed headers.
  EXPECT_EQ(sent.values("X-Amz-Security-Token"), std::vector<std::string>{"session"});
  // The verifier uses this header as the payload hash without comparing it with the body, so the
  // test checks the value against the body itself.
  EXPECT_EQ(sent.values("X-Amz-Content-Sha256"), std::vector<std::string>{crypto::hex(crypto::sha256("object"))});

  // An Authorization header of the user's own is sent instead of a signature.
  Request own = withAuth("GET", server.url("/"), aws("execute-api"));
  own.headers = {{"Authorization", "Bearer mine"}};
  auto unsigned_ = testing::sendOnce(*client, own);
  ASSERT_TRUE(unsigned_.ok());
  // The 403 comes from the verifier's first check, as "Bearer mine" does not begin with the AWS
  // scheme. It shows that no signature took the place of the header.
  EXPECT_EQ(unsigned_->status, 403);
  EXPECT_EQ(server.received().back().values("Authorization"), std::vector<std::string>{"Bearer mine"});

  // The four parts are two provider names, the region and the service. The verifier reads region
  // and service from the credential, so it needs no setting to accept them.
  auto curl = curlProgram({"--aws-sigv4", "aws:amz:eu-west-1:execute-api", "-u",
                           "AKIDEXAMPLE:wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", server.url("/curl?only=one")});
  if (curl) {
    EXPECT_EQ(*curl, "welcome") << "the curl program's signature does not pass our verifier";
  }
}

// A form and a file body have no hash before they go out: refused unless the user names one.
TEST(AwsSignature, AFormOrFileBodyGoesOnlyWithAGivenPayloadHash) {
  TestServer server(testing::awsVerifier("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"));
  auto client = testing::testClient();
  Request form = withAuth("POST", server.url("/upload"), aws("s3"));
  form.form = std::vector<send::FormPart>{{"note", "hello", std::nullopt, ""}};
  Request file = withAuth("PUT", server.url("/bucket/key"), aws("s3"));
  // The path of this source file serves as a file to send.
  file.file = __FILE__;

  // The braces copy both requests, so form itself is unchanged and can be given its header and
  // sent afterwards.
  for (Request request : {form, file}) {
    auto refused = testing::sendOnce(*client, request);
    // The refusal is an error of the engine, not a response with a bad status.
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "AWS Signature cannot sign a form or file body. Add an X-Amz-Content-Sha256 header, such as "
              "UNSIGNED-PAYLOAD for S3.");
  }
  // Must come before the accepted form goes out below, which is the first request this server
  // receives.
  EXPECT_TRUE(server.received().empty()) << "nothing is sent unsigned";

  // The name is in lower case, while the error message spells it in capitals, so the engine has to
  // find it whatever its case. The literal then stands in for the body's hash on both sides.
  form.headers = {{"x-amz-content-sha256", "UNSIGNED-PAYLOAD"}};
  auto sent = testing::sendOnce(*client, form);
  ASSERT_TRUE(sent.ok()) << sent.error().message;
  EXPECT_EQ(sent->body, "welcome");
  // Searched for and not compared as a whole, because the form encoding wraps the value in
  // boundaries and part headers.
  EXPECT_NE(server.received().back().body.find("hello"), std::string::npos);
}

TEST(AwsSignature, EachHopIsSignedForItsOwnPath) {
  TestServer verifier(testing::awsVerifier("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"));
  // Plays both hops: /old is redirected without any check of its signature, and each other target
  // must pass the verifier.
  TestServer server([&](const Received& request, testing::Connection& connection) {
    if (request.target == "/old") {
      connection.write(testing::answer(307, "", {{"Location", "/new?z=1&y=2"}}));
      return;
    }
    // Builds a verifier for this one request and calls it at once, which works because the handler
    // keeps nothing between calls.
    testing::awsVerifier("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY")(request, connection);
  });
  auto client = testing::testClient();
  auto response = testing::sendOnce(*client, withAuth("GET", server.url("/old"), aws("execute-api")));
  ASSERT_TRUE(response.ok()) << response.error().message;
  // Path and query are part of what is signed, so the signature made for /old would be answered
  // with a 403 at /new.
  EXPECT_EQ(response->body, "welcome");
  // The redirect named z=1&y=2. The sorted order shows that the new target is put into signed form
  // again, as the first one was.
  EXPECT_EQ(server.received().back().target, "/new?y=2&z=1");
}

}  // namespace
}  // namespace zembra
