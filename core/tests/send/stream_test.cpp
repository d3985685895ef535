// A response read as it arrives: the event-stream format, however its bytes
// are cut into chunks, and the tap over real exchanges (batches while the
// server is still sending, a slow plain body, cancel, a stream cut short).
#include "send/stream_tap.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using send::EventStreamParser;
using send::StreamBatch;
using send::StreamEvent;
using std::chrono::milliseconds;
using namespace std::string_literals;

// Holds only the parts of an event that the format decides. The arrival time is left out, so
// comparing two lists does not depend on the clock.
struct Expected {
  std::string id, type, data;
  friend bool operator==(const Expected&, const Expected&) = default;
};

// Lets GoogleTest print a mismatched event as text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << "{id=" << e.id << " type=" << e.type << " data=" << e.data << "}";
}

// Gives every chunk the arrival time 0 and returns only the events completed during this call. The
// parser belongs to the caller, so an open line or event and the last id carry on into a second
// call.
std::vector<Expected> parse(EventStreamParser& parser, const std::vector<std::string_view>& chunks) {
  std::vector<StreamEvent> events;
  for (std::string_view chunk : chunks) parser.feed(chunk, 0, events);
  std::vector<Expected> out;
  for (const StreamEvent& e : events) out.push_back({e.id, e.type, e.data});
  return out;
}

struct Case {
  const char* name;
  std::string stream;
  std::vector<Expected> events;
  bool insideEvent = false;
};

// The second BOM lands in a field name, which makes that field unknown, so "y" gives no event.
// Literals are split after \xBF because a following "da" would be read as more hex digits. The s
// suffix keeps the NUL inside the string; a plain literal would end there.
const Case kCases[] = {
    {"fields, comment and default type",
     ": a comment\nid: 1\nevent: tick\ndata: one\n\ndata: two\n\n",
     {{"1", "tick", "one"}, {"1", "message", "two"}}},
    {"data lines joined, no space after the colon, a bare field name",
     "data:a\ndata: b\ndata\n\n",
     {{"", "message", "a\nb\n"}}},
    {"only one leading space is dropped", "data:  two spaces\n\n", {{"", "message", " two spaces"}}},
    {"CRLF, CR and LF endings",
     "data: a\r\n\r\ndata: b\r\rdata: c\n\n",
     {{"", "message", "a"}, {"", "message", "b"}, {"", "message", "c"}}},
    {"a BOM at the start only",
     "\xEF\xBB\xBF"
     "data: x\n\n\xEF\xBB\xBF"
     "data: y\n\n",
     {{"", "message", "x"}}},
    {"an event without data is none, and its type does not carry over",
     "event: lonely\n\ndata: next\n\n",
     {{"", "message", "next"}}},
    {"an empty id clears it; an id with NUL is ignored",
     "id: 7\ndata: a\n\nid\ndata: b\n\nid: 8\ndata: c\n\nid: x\0y\ndata: d\n\n"s,
     {{"7", "message", "a"}, {"", "message", "b"}, {"8", "message", "c"}, {"8", "message", "d"}}},
    {"unknown fields are ignored", "foo: bar\ndata: z\n\n", {{"", "message", "z"}}},
    {"the end of the stream drops an unfinished event",
     "data: whole\n\ndata: half\n",
     {{"", "message", "whole"}},
     true},
    {"or an unfinished line", "data: whole\n\ndata: ha", {{"", "message", "whole"}}, true},
};

TEST(EventStreamParser, ReadsTheFormatHoweverTheBytesAreCut) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventStreamParser whole;
    EXPECT_EQ(parse(whole, {c.stream}), c.events);
    // Asked after the last byte. It is true only for the two streams that stop before the blank
    // line that would end their event.
    EXPECT_EQ(whole.endedInsideEvent(), c.insideEvent);
    // Every split into two chunks, and one byte at a time: CR+LF and the BOM
    // are cut too.
    for (size_t at = 1; at < c.stream.size(); ++at) {
      // Each cut needs a new parser: an id or a half-read event left from the cut before would
      // show up in this one. In the first case the leftover id is "1".
      EventStreamParser split;
      std::string_view all = c.stream;
      ASSERT_EQ(parse(split, {all.substr(0, at), all.substr(at)}), c.events) << "cut at " << at;
    }
    EventStreamParser bytewise;
    std::vector<std::string_view> bytes;
    // The view is made before substr, so each piece points into c.stream. Calling substr on the
    // string itself would give temporaries that are gone before parse reads them.
    for (size_t i = 0; i < c.stream.size(); ++i) bytes.push_back(std::string_view(c.stream).substr(i, 1));
    EXPECT_EQ(parse(bytewise, bytes), c.events);
  }
}

// Only a value made wholly of digits sets the retry time, so 1500 must survive "12x", "-1" and an
// empty value.
TEST(EventStreamParser, ReadsRetryAndReplacesBytesThatAreNotUtf8) {
  EventStreamParser parser;
  parse(parser, {"retry: 1500\n", "retry: 12x\nretry: -1\nretry:\n"});
  EXPECT_EQ(parser.retryMs(), 1500);
  EXPECT_FALSE(parser.sawInvalidUtf8());
  // A sequence broken by the line end turns into one U+FFFD, and the newline still ends the line.
  // That gives "café", a space and U+FFFD from the first data line, then U+FFFD alone from the
  // second.
  auto events = parse(parser, {"event: t\xFF\ndata: caf\xC3\xA9 \xC3\n", "data: \xE2\x82\n\n"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, "t\xEF\xBF\xBD");
  EXPECT_EQ(events[0].data, "caf\xC3\xA9 \xEF\xBF\xBD\n\xEF\xBF\xBD");
  EXPECT_TRUE(parser.sawInvalidUtf8());
}

TEST(Utf8, DecodesAsTheWhatwgDecoderDoes) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\x80", "\xEF\xBF\xBD"},                  // a lone continuation byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: each byte
      {"\xE2\x82", "\xEF\xBF\xBD"},              // a cut sequence is one
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},                                                                     // the breaking byte is kept
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  for (const Row& row : rows) {
    bool replaced = false;
    EXPECT_EQ(send::decodeUtf8(row.in, replaced), row.out);
    // The flag must be set exactly when the text changed. Comparing input with output works
    // because no input row holds a U+FFFD of its own.
    EXPECT_EQ(replaced, row.in != row.out);
  }
  // The result is the length that can be decoded now, without a sequence cut at the end: 2 of 4
  // bytes here, and all 5 once \xAC has come. A lone \x80 counts as whole, since no later byte
  // could complete it.
  EXPECT_EQ(send::wholeUtf8("ab\xE2\x82"), 2u);
  EXPECT_EQ(send::wholeUtf8("ab\xE2\x82\xAC"), 5u);
  EXPECT_EQ(send::wholeUtf8("ab\xF0"), 2u);
  EXPECT_EQ(send::wholeUtf8("ab\x80"), 3u);
}

// The batches one send posted, for a test to read while the send runs.
struct Batches {
  // Held while the sink adds a batch and while events() counts, because a test may use both from
  // different threads.
  std::mutex mu;
  std::vector<StreamBatch> all;
  // Becomes ready with the first batch, so another thread can wait for the stream to have begun.
  std::promise<void> first;
  bool told = false;

  // The sink keeps a pointer to this object, which must therefore outlive the send.
  send::StreamSink sink() {
    return [this](StreamBatch batch) {
      std::lock_guard lock(mu);
      all.push_back(std::move(batch));
      // A promise can be set only once and throws the second time, so told limits this to the
      // first batch.
      if (!told) first.set_value();
      told = true;
    };
  }
  // Takes the lock itself, so it must not be called by a thread that already holds mu.
  size_t events() {
    std::lock_guard lock(mu);
    size_t n = 0;
    for (const StreamBatch& b : all) n += b.events.size();
    return n;
  }
};

// Gives no Content-Length, so the body lasts until the connection closes. A handler that uses it
// ends the response by closing.
constexpr const char* kStreamHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";

// Server and client wait for each other here: the server holds back event 999 until the releaser
// has seen a first batch. A tap that posted only at the end of the response would leave the
// releaser without one, and the waits of 10 seconds keep that from hanging.
TEST(StreamTap, PostsEventsInBatchesWhileTheServerIsStillSending) {
  std::promise<void> release;
  auto released = release.get_future().share();
  testing::TestServer server([&](const testing::Received&, testing::Connection& c) {
    c.write(kStreamHead);
    for (int i = 0; i < 999; ++i)
      c.write("id: " + std::to_string(i) + "\nevent: " + (i % 2 ? "odd" : "even") + "\ndata: " + std::to_string(i) +
              "\n\n");
    // The last event waits until the page has been told of the first ones.
    released.wait_for(std::chrono::seconds(10));
    c.write("id: 999\nevent: last\ndata: end\n\n");
    c.close();
  });
  auto client = testing::testClient();
  Batches batches;
  std::thread releaser([&] {
    if (batches.first.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
      // Three intervals give the tap time to post the remaining early events before the last one
      // is sent. They also set the lower bound for the Download phase checked below.
      std::this_thread::sleep_for(milliseconds(3 * send::kStreamInterval));
      release.set_value();
    }
  });
  CancelToken context;
  auto response = client->Send(context, testing::get(server.url("/events")), {}, batches.sink());
  // Joined before any ASSERT, since a failed one returns from the test and destroying a joinable
  // thread ends the process.
  releaser.join();
  ASSERT_TRUE(response.ok()) << response.error().message;

  ASSERT_TRUE(response->events.has_value());
  const auto& log = *response->events;
  ASSERT_EQ(log.events.size(), 1000u);
  EXPECT_EQ(log.events[998].id, "998");
  EXPECT_EQ(log.events[998].type, "even");
  EXPECT_EQ(log.events[999].type, "last");
  EXPECT_GE(log.events[999].atMs, log.events[0].atMs);
  EXPECT_TRUE(log.notes.empty());
  // Download runs to the last byte, which came after the wait.
  ASSERT_FALSE(response->phases.empty());
  EXPECT_EQ(response->phases.back().name, "Download");
  EXPECT_GE(response->phases.back().ms, 3 * send::kStreamInterval.count());

  std::lock_guard lock(batches.mu);
  // The first 999 were told before the last was sent, in few posts.
  ASSERT_GE(batches.all.size(), 2u);
  // A thousand events in fewer than 20 posts shows that they are grouped and not posted one by
  // one.
  EXPECT_LT(batches.all.size(), 20u);
  size_t told = 0;
  for (const StreamBatch& b : batches.all) {
    EXPECT_EQ(b.kind, send::StreamKind::Events);
    // The counter runs on across batches, so ids 0 to 999 must come in order, with none lost or
    // repeated.
    for (const StreamEvent& e : b.events) EXPECT_EQ(e.id, std::to_string(told++));
  }
  EXPECT_EQ(told, 1000u);
  EXPECT_EQ(batches.all.front().events.front().data, "0");
  EXPECT_EQ(batches.all.back().events.back().data, "end");
  // The body is the raw stream, whole.
  EXPECT_TRUE(response->body.starts_with("id: 0\nevent: even\ndata: 0\n\n"));
}

TEST(StreamTap, TellsASlowBodyAfterASecondAndAQuickOneNever) {
  testing::TestServer server([](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/quick")
      return void(c.write(testing::answer(200, "quick", {{"Content-Type", "text/plain"}})));
    // Both slow paths send the same 16 bytes and differ only in their content type. The image must
    // report its byte count but no text.
    bool binary = request.target == "/binary";
    c.write(std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + (binary ? "image/png" : "text/plain; charset=utf-8") +
            "\r\nContent-Length: 16\r\n\r\n");
    // "é" cut between two chunks, so the text must wait for its second byte.
    for (std::string_view part : {"part1 \xC3", "\xA9 ", "part2", "!!"}) {
      c.write(part);
      // The last part goes out after three pauses, at about 1050 ms, which is just past the second
      // after which a plain body is reported.
      std::this_thread::sleep_for(milliseconds(350));
    }
  });
  auto client = testing::testClient();
  for (const char* path : {"/slow", "/binary"}) {
    SCOPED_TRACE(path);
    Batches batches;
    CancelToken context;
    auto response = client->Send(context, testing::get(server.url(path)), {}, batches.sink());
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_FALSE(response->events.has_value());
    std::lock_guard lock(batches.mu);
    ASSERT_FALSE(batches.all.empty());
    std::string text;
    for (const StreamBatch& b : batches.all) {
      EXPECT_EQ(b.kind, send::StreamKind::Body);
      EXPECT_GE(b.elapsedMs, 1000);
      // Joining the pieces shows that each one carries only new text, and that the é cut between
      // two chunks arrives once and undamaged.
      text += b.text;
    }
    // The count is of raw bytes: 7 + 2 + 5 + 2 = 16. The text has one character fewer, because é
    // takes two bytes.
    EXPECT_EQ(batches.all.back().bytes, 16);
    EXPECT_EQ(text, std::string(path) == "/slow" ? "part1 \xC3\xA9 part2!!" : "");
    EXPECT_EQ(batches.all.front().textual, std::string(path) == "/slow");
  }
  Batches quick;
  CancelToken context;
  ASSERT_TRUE(client->Send(context, testing::get(server.url("/quick")), {}, quick.sink()).ok());
  EXPECT_TRUE(quick.all.empty());
}

TEST(StreamTap, CancelEndsAStreamThatNeverEnds) {
  // Declared before the server, as are the other objects its handler refers to, so that it is
  // destroyed after the server.
  std::promise<void> gone;
  testing::TestServer server([&](const testing::Received&, testing::Connection& c) {
    c.write(kStreamHead);
    for (int i = 0;; ++i) {
      // The stream has no end of its own. The loop stops when the server shuts down or when a
      // write fails because the client has gone.
      if (c.stopping() || !c.write("data: " + std::to_string(i) + "\n\n")) break;
      std::this_thread::sleep_for(milliseconds(5));
    }
    gone.set_value();
  });
  auto client = testing::testClient();
  Batches batches;
  CancelToken context;
  std::thread canceller([&] {
    // The result of the wait is ignored on purpose: without a batch the cancel still comes after
    // 10 seconds, Send returns, and the event count below reports the failure.
    batches.first.get_future().wait_for(std::chrono::seconds(10));
    context.cancel();
  });
  auto response = client->Send(context, testing::get(server.url("/forever")), {}, batches.sink());
  canceller.join();
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, send::kCancelled);
  EXPECT_GT(batches.events(), 0u);
  // The server sees the connection end.
  EXPECT_EQ(gone.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Neither fault makes the send fail: the response is ok, the readable event is kept, and a single
// note tells what was wrong. In "/latin1" the lone \xE9 becomes U+FFFD; in "/cut" the second event
// has no closing blank line and is dropped.
TEST(StreamTap, AStreamCutShortOrNotUtf8IsSaidInWords) {
  testing::TestServer server([](const testing::Received& request, testing::Connection& c) {
    c.write(kStreamHead);
    if (request.target == "/latin1")
      c.write("data: caf\xE9\n\n");
    else
      c.write("data: whole\n\ndata: half of it\n");
    c.close();
  });
  auto client = testing::testClient();
  struct Row {
    const char* path;
    const char* note;
    const char* data;
  } rows[] = {{"/cut", send::kEndedInsideEventNote, "whole"}, {"/latin1", send::kNotUtf8Note, "caf\xEF\xBF\xBD"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Batches batches;
    CancelToken context;
    auto response = client->Send(context, testing::get(server.url(row.path)), {}, batches.sink());
    ASSERT_TRUE(response.ok()) << response.error().message;
    ASSERT_TRUE(response->events.has_value());
    ASSERT_EQ(response->events->events.size(), 1u);
    EXPECT_EQ(response->events->events[0].data, row.data);
    EXPECT_EQ(response->events->notes, std::vector<std::string>{row.note});
  }
}

}  // namespace
}  // namespace zembra
