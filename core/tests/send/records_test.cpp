// The JSON forms of the send records.
#include <gtest/gtest.h>

#include "json/parse.h"
#include "json/write.h"
#include "send/records.h"

namespace zembra {
namespace {

TEST(Records, RequestFromJson) {
  auto value = json::parse(R"({"method":"post","url":"http://a/","headers":[{"name":"X","value":"1"}],)"
                           R"("body":"b","hasSecrets":true})");
  ASSERT_TRUE(value.ok());
  auto request = send::requestFromJson(*value);
  ASSERT_TRUE(request.ok()) << request.error().message;
  // The method stays as it was written; reading the record does not turn it into upper case.
  EXPECT_EQ(request->method, "post");
  EXPECT_EQ(request->url, "http://a/");
  EXPECT_EQ(request->headers, (std::vector<send::Header>{{"X", "1"}}));
  EXPECT_EQ(request->body, std::optional<std::string>("b"));
  EXPECT_TRUE(request->hasSecrets);

  // Method, headers and body are left out here, so the auth object is read without them.
  auto signedRequest = send::requestFromJson(*json::parse(
      R"({"url":"http://a/","auth":{"type":"awsv4","accessKey":"AK","secretKey":"SK","region":"eu-west-1",)"
      R"("service":"s3","sessionToken":null}})"));
  ASSERT_TRUE(signedRequest.ok()) << signedRequest.error().message;
  ASSERT_TRUE(signedRequest->auth.has_value());
  EXPECT_EQ(signedRequest->auth->kind, send::Auth::Kind::AwsV4);
  EXPECT_EQ(signedRequest->auth->secretKey, "SK");
  EXPECT_EQ(signedRequest->auth->region, "eu-west-1");
  // A null token reads as empty text, whereas a null body, below, reads as no value at all.
  EXPECT_EQ(signedRequest->auth->sessionToken, "");

  auto minimal = send::requestFromJson(*json::parse(R"({"url":"http://a/","body":null})"));
  ASSERT_TRUE(minimal.ok());
  // A missing method stays empty: no default is filled in while the record is read.
  EXPECT_EQ(minimal->method, "");
  EXPECT_FALSE(minimal->body.has_value());
  EXPECT_FALSE(minimal->hasSecrets);
  EXPECT_FALSE(minimal->auth.has_value());
}

TEST(Records, MalformedRequestsAreRefusedByField) {
  // Each text has a single defect, so the message must name exactly that field. An auth object
  // without a type gets the same sentence as one with an unknown type.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"([])", "read the request: the request must be an object"},
      {R"({"method":"GET"})", "read the request: url is missing"},
      {R"({"url":1})", "read the request: url must be text"},
      {R"({"url":"u","headers":{}})", "read the request: headers must be a list"},
      {R"({"url":"u","headers":[1]})", "read the request: each header must be an object"},
      {R"({"url":"u","headers":[{"value":"v"}]})", "read the request: name is missing"},
      {R"({"url":"u","headers":[{"name":"n","value":2}]})", "read the request: value must be text"},
      {R"({"url":"u","body":5})", "read the request: body must be text or null"},
      {R"({"url":"u","hasSecrets":"yes"})", "read the request: hasSecrets must be true or false"},
      {R"({"url":"u","auth":"digest"})", "read the request: auth must be an object"},
      {R"({"url":"u","auth":{"type":"hawk"}})", "read the request: auth type must be digest, ntlm or awsv4"},
      {R"({"url":"u","auth":{"username":"u"}})", "read the request: auth type must be digest, ntlm or awsv4"},
      {R"({"url":"u","auth":{"type":"digest","password":7}})", "read the request: auth password must be text"},
  };
  for (const auto& c : cases) {
    auto value = json::parse(c.json);
    // All of these are valid JSON, so the refusal comes from `requestFromJson` and not from the
    // parser.
    ASSERT_TRUE(value.ok()) << c.json;
    auto request = send::requestFromJson(*value);
    ASSERT_FALSE(request.ok()) << c.json;
    EXPECT_EQ(request.error().message, c.message) << c.json;
    // The code is empty, unlike the "upstream" of a send that failed.
    EXPECT_EQ(request.error().code, "") << c.json;
  }
}

TEST(Records, ResponseToJson) {
  send::Response response;
  response.status = 200;
  response.headers = {{"content-type", "text/plain"}};
  response.body = "hi";
  response.encoding = "utf-8";
  response.durationMs = 12.5;
  response.sizeBytes = 2;
  // Fractions down to a thousandth must come out exactly as given, with no rounding and no extra
  // digits.
  response.phases = {{"Waiting", 1.234}, {"Download", 0.001}};
  // The whole text is compared, so the order of the keys counts: they come out alphabetically at
  // each level, "ms" before "name" for instance. An empty `hops` is still written as a list, while
  // `redirectBlocked` is left out as long as it is empty.
  EXPECT_EQ(
      json::write(send::toJson(response)),
      R"({"body":"hi","durationMs":12.5,"encoding":"utf-8","headers":[{"name":"content-type","value":"text/plain"}],)"
      R"("hops":[],"phases":[{"ms":1.234,"name":"Waiting"},{"ms":0.001,"name":"Download"}],"sizeBytes":2,"status":200})");
  // Once it has a value the key appears. Only its presence is searched for, as the rest was
  // compared above.
  response.redirectBlocked = "cross-origin-with-secrets";
  EXPECT_NE(json::write(send::toJson(response)).find(R"("redirectBlocked":"cross-origin-with-secrets")"),
            std::string::npos);
}

}  // namespace
}  // namespace zembra
