/*
 * Pins down the JSON text that passes between a page and the bridge, in both directions. Incoming
 * text is parsed into a call, a cancel or a request for events, or fails with an error; outgoing
 * replies and events are compared as exact strings. The functions are called directly, with no
 * dispatcher or transport.
 */
#include "bridge/messages.h"

#include <gtest/gtest.h>

namespace zembra::bridge {
namespace {

TEST(BridgeMessages, CallsAndCancels) {
  auto call = parseMessage(R"({"id":"7","method":"main.App.SaveFile","args":["a.txt","aGk="]})");
  ASSERT_TRUE(call.ok());
  // std::get throws when the text was read as another kind of message, so this checks the kind
  // too.
  const auto& message = std::get<CallMessage>(*call);
  EXPECT_EQ(message.id, "7");
  EXPECT_EQ(message.method, "main.App.SaveFile");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(message.args, (json::Value{json::Array{"a.txt", "aGk="}}));

  // Missing arguments are an empty list, as on the dev transport.
  auto bare = parseMessage(R"({"id":"8","method":"main.App.WebApp"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(std::get<CallMessage>(*bare).args, json::Value{json::Array{}});

  auto cancel = parseMessage(R"({"cancel":"7"})");
  ASSERT_TRUE(cancel.ok());
  EXPECT_EQ(std::get<CancelMessage>(*cancel).id, "7");

  auto events = parseMessage(R"({"events":true})");
  ASSERT_TRUE(events.ok());
  EXPECT_TRUE(std::holds_alternative<EventsMessage>(*events));
}

// Each malformed message fails with a plain error, never a crash.
TEST(BridgeMessages, MalformedMessages) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "empty"},
      {"{\"id\":", "truncated"},
      {"\"hello\"", "not an object"},
      {"[1,2]", "an array"},
      {"null", "null"},
      {R"({"method":"main.App.WebApp"})", "no id"},
      {R"({"id":1,"method":"main.App.WebApp"})", "numeric id"},
      {R"({"id":"1"})", "no method"},
      {R"({"id":"1","method":["main.App.WebApp"]})", "method not text"},
      {R"({"cancel":5})", "cancel id not text"},
      {R"({"cancel":null})", "cancel id null"},
      {R"({"events":false})", "events not asked for"},
      {R"({"events":"yes"})", "events not a boolean"},
  };
  for (const auto& c : cases) {
    auto message = parseMessage(c.text);
    ASSERT_FALSE(message.ok()) << c.why;
    // The empty code is what makes the error plain; the message must still say something.
    EXPECT_TRUE(message.error().code.empty()) << c.why;
    EXPECT_FALSE(message.error().message.empty()) << c.why;
  }
}

TEST(BridgeMessages, Replies) {
  EXPECT_EQ(replyText(json::Value{"https://zembra.app"}), R"({"result":"https://zembra.app"})");
  EXPECT_EQ(replyText(json::Value{nullptr}), R"({"result":null})");
  EXPECT_EQ(replyText(Result<json::Value>(plainError("the workspace is not loaded"))),
            R"({"error":{"message":"the workspace is not loaded"}})");
  // A code adds "detail", which repeats the message beside the code, so a page can read "message"
  // in either form.
  EXPECT_EQ(replyText(Result<json::Value>(codedError("locked", "the saved secrets could not be unlocked"))),
            R"({"error":{"detail":{"code":"locked","message":"the saved secrets could not be unlocked"},)"
            R"("message":"the saved secrets could not be unlocked"}})");
}

// An event is one line whatever its data holds, so a batch splits on line breaks.
TEST(BridgeMessages, EventsAreOneLineEach) {
  std::string event = eventText("progress", "c7", json::Object{{"note", "two\nlines"}});
  // The input holds a real line break, while the raw string expects a backslash and an n.
  EXPECT_EQ(event, R"({"data":{"note":"two\nlines"},"event":"progress","id":"c7"})");
  // The last event ends with a line break too, so batches can be joined as they are.
  EXPECT_EQ(eventLines({event, eventText("end", "c8", nullptr)}),
            event + "\n" + R"({"data":null,"event":"end","id":"c8"})" + "\n");
  // An empty batch is empty text, not a lone line break.
  EXPECT_EQ(eventLines({}), "");
}

}  // namespace
}  // namespace zembra::bridge
