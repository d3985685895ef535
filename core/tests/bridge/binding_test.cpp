/*
 * Drives a Binding end to end: members of a plain service are bound to a dispatcher, called by
 * name with JSON text, and judged by the text that comes back. The fixture flattens success and
 * failure into one string, so a single table can hold both. The service and dispatcher live in the
 * fixture and are made afresh for each test.
 */
#include <gtest/gtest.h>

#include "bridge/binding.h"
#include "json/parse.h"
#include "json/write.h"

namespace zembra::bridge {
namespace {

// A service with one member of each shape a bound method may have.
struct Service {
  // Flag answers null for either argument, so this field is how a test sees which value reached
  // the service.
  std::string seen;

  Result<json::Value> Join(const std::string& a, const std::string& b) { return json::Value(a + b); }
  Status Flag(bool on) {
    seen = on ? "on" : "off";
    return {};
  }
  Result<bool> Keys(const json::Value& object) { return object.find("key") != nullptr; }
  // The token is not counted among the JSON arguments: "[true]" fills `some` alone. An empty
  // optional is answered as null.
  Result<std::optional<json::Value>> Maybe(CancelToken& token, bool some) {
    if (token.cancelled()) return codedError("cancelled", "The request was cancelled.");
    return some ? std::optional<json::Value>(json::Value("some")) : std::nullopt;
  }
  Status Refuse() { return codedError("locked", "It is locked."); }
  std::string Name() const { return "service"; }
};

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This object is gone when SetUp returns, so the bound methods must work without it.
    Binding bind(dispatcher_, service_);
    bind("Join", &Service::Join);
    bind("Flag", &Service::Flag);
    bind("Keys", &Service::Keys);
    bind("Maybe", &Service::Maybe);
    bind("Refuse", &Service::Refuse);
    bind("Name", &Service::Name);
  }

  // The answer's JSON text, or the failure's "code: message".
  std::string call(const char* method, const char* arguments, CancelToken& token) {
    auto reply = dispatcher_.call(std::string("main.App.") + method, json::parse(arguments).value(), token);
    // An error without a code comes out with a leading ": ", as in the count and type failures
    // below; "locked: It is locked." has one.
    if (!reply) return reply.error().code + ": " + reply.error().message;
    return json::write(*reply);
  }

  Dispatcher dispatcher_;
  Service service_;
};

// The member's parameters decide what the arguments must be, and its result
// what the answer is.
TEST_F(BindingTest, ArgumentsAreCheckedAndResultsAnswered) {
  struct Case {
    const char* method;
    const char* arguments;
    const char* answer;
  } cases[] = {
      {"Join", R"(["a","b"])", R"("ab")"},
      {"Flag", "[true]", "null"},
      {"Keys", R"([{"key":1}])", "true"},
      {"Keys", R"([{}])", "false"},
      {"Maybe", "[true]", R"("some")"},
      {"Maybe", "[false]", "null"},
      {"Name", "[]", R"("service")"},
      {"Refuse", "[]", "locked: It is locked."},
      // The count is checked first, then each argument in order.
      {"Join", R"(["a"])", ": Join takes 2 arguments, got 1"},
      {"Name", "[1]", ": Name takes 0 arguments, got 1"},
      {"Flag", "[]", ": Flag takes 1 argument, got 0"},
      {"Join", R"([1,2])", ": Join: argument 1 must be a string"},
      {"Join", R"(["a",null])", ": Join: argument 2 must be a string"},
      {"Flag", R"(["true"])", ": Flag: argument 1 must be a boolean"},
      {"Keys", "[[]]", ": Keys: argument 1 must be an object"},
      {"Maybe", R"([{}])", ": Maybe: argument 1 must be a boolean"},
  };
  for (const Case& c : cases) {
    CancelToken token;
    EXPECT_EQ(call(c.method, c.arguments, token), c.answer) << c.method << " " << c.arguments;
  }
  CancelToken token;
  ASSERT_EQ(call("Flag", "[false]", token), "null");
  EXPECT_EQ(service_.seen, "off");
}

TEST_F(BindingTest, TheCallsTokenIsHandedToTheMember) {
  CancelToken token;
  // Cancelled before the call starts, so Maybe fails although its argument asks for "some".
  token.cancel();
  EXPECT_EQ(call("Maybe", "[true]", token), "cancelled: The request was cancelled.");
}

}  // namespace
}  // namespace zembra::bridge
