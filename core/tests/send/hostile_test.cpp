// Answers made to hurt the client, one client for all of them: each send
// answers (a response or a sentence), memory stays bounded, and the next
// ordinary send works.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <fstream>
#include <thread>

#include "codings.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;
using testing::Connection;
using testing::Received;
using testing::TestServer;

// The peak resident memory of this process since the last reset, in MiB.
double peakResidentMiB() {
  // The kernel writes this line as a label, padding, a number and "kB". `substr(6)` drops the six
  // characters of the label, `std::stod` skips the padding and stops at the unit, and the division
  // turns KiB into MiB: 20480 kB reads as 20.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  // Reached when the file cannot be opened or holds no such line, since `getline` then ends the
  // loop.
  return 0;
}
double resetPeak() {
  // Writing 5 here sets the peak back to the current resident size. The temporary stream is
  // flushed and closed at the end of this statement, so the reading below already sees the reset.
  std::ofstream("/proc/self/clear_refs") << "5";
  return peakResidentMiB();
}

// The separator goes between parts and never at either end: "gzip" three times with ", " gives
// "gzip, gzip, gzip". Zero times gives an empty string.
std::string repeated(std::string_view part, size_t times, std::string_view separator = "") {
  std::string out;
  for (size_t i = 0; i < times; ++i) {
    if (i > 0) out += separator;
    out += part;
  }
  return out;
}

// Writes `prefix`, then `filler` until the client stops reading or 1 GB went.
void endless(Connection& c, std::string_view prefix, std::string_view filler) {
  c.write(prefix);
  // A chunk of about 1 MiB: the 8 bytes of "X-A: b\r\n" go in 131,072 times. The filler must hold
  // at least one byte, as its size is the divisor, and no more than 1 MiB, or the chunk would be
  // empty and `sent` would never grow.
  std::string chunk = repeated(filler, (1 << 20) / filler.size());
  // `sent` grows only after a write that succeeded, and a failed write ends the loop, so a client
  // that hangs up early ends it long before the cap of 1024 chunks.
  for (size_t sent = 0; sent < (size_t{1} << 30) && !c.stopping() && c.write(chunk); sent += chunk.size()) {
  }
  c.close();
}

TEST(HostileAnswers, EachGetsAnAnswerInBoundedMemoryAndTheClientGoesOn) {
  std::string text = "five codings deep";
  std::string fiveDeep = text;
  // Each pass compresses the result of the one before, so the text ends up inside five gzip
  // layers.
  for (int i = 0; i < 5; ++i) fiveDeep = testing::gzip(fiveDeep);
  // The handler holds `fiveDeep` by reference, so that string is declared before the server and
  // outlives it. The paths below are distinct, so a request matches at most one of them.
  TestServer server([&](const Received& request, Connection& c) {
    const std::string& path = request.target;
    if (path == "/fine") c.write(answer(200, "fine"));
    if (path == "/codings") {
      // In four lines, as libcurl reads no line longer than 100 KB.
      std::string quarter = repeated("br", 25'000, ",");
      // Each line holds 25,000 names of two letters and 24,999 commas, 74,999 bytes in all, which
      // keeps it under the line limit. The four together make the 100,000 codings of the row.
      c.write(answer(200, "xyz",
                     {{"Content-Encoding", quarter},
                      {"Content-Encoding", quarter},
                      {"Content-Encoding", quarter},
                      {"Content-Encoding", quarter}}));
    }
    if (path == "/five") c.write(answer(200, fiveDeep, {{"Content-Encoding", repeated("gzip", 5, ", ")}}));
    // The body gets a sixth layer here, so it matches its header and only the number of codings
    // can be the reason for the refusal.
    if (path == "/six")
      c.write(answer(200, testing::gzip(fiveDeep), {{"Content-Encoding", repeated("gzip", 6, ", ")}}));
    // A lone E9 or E4 byte before an ASCII letter is not valid UTF-8. The row expects the two-byte
    // forms C3 A9 and C3 A4, and the header name in lower case.
    if (path == "/latin1")
      c.write(answer(200, "ok",
                     {{"Content-Disposition", "attachment; filename=\"r\xe9sum\xe9.pdf\""}, {"X-N\xe4me", "v"}}));
    if (path == "/location") c.write(answer(302, "", {{"Location", "http://[\xe9]/caf\xe9"}}));
    if (path == "/spaces") c.write("HTTP/1.1  200  OK\r\nContent-Length: 2\r\n\r\nok");
    if (path == "/lower") c.write("http/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok");
    if (path == "/line") endless(c, "HTTP/1.1 200 OK\r\nX-Big: ", "a");
    if (path == "/lines") endless(c, "HTTP/1.1 200 OK\r\n", "X-A: b\r\n");
    // A gzip stream opens with the bytes 1F 8B, so this body ends inside its own header.
    if (path == "/gzip-byte") c.write(answer(200, "\x1f", {{"Content-Encoding", "gzip"}}));
  });
  std::string at = "127.0.0.1:" + std::to_string(server.port());
  // Status 0 marks a row that must fail: then only `message` is compared, and `body` and `header`
  // are not looked at.
  struct Row {
    std::string what, path;
    int status;                 // when it answers
    std::string body, message;  // the body, or the sentence when it fails
    std::vector<send::Header> header = {};
  } rows[] = {
      {"a chain of 100,000 codings", "/codings", 0, "", "The response body could not be decompressed."},
      {"five codings are undone", "/five", 200, text, ""},
      {"six are refused", "/six", 0, "", "The response body could not be decompressed."},
      {"header bytes that are not UTF-8 read as Latin-1",
       "/latin1",
       200,
       "ok",
       "",
       {{"content-disposition", "attachment; filename=\"r\xc3\xa9sum\xc3\xa9.pdf\""}, {"x-n\xc3\xa4me", "v"}}},
      {"a Location quoted in a sentence", "/location", 0, "",
       "The request failed: failed to parse Location header \"http://[\xc3\xa9]/caf\xc3\xa9\": Bad IPv6 address"},
      {"a status line with doubled spaces", "/spaces", 200, "ok", ""},
      {"a status line in lower case", "/lower", 201, "ok", ""},
      {"a header line without end", "/line", 0, "", at + " sent response headers too large to read."},
      {"header lines without end", "/lines", 0, "", at + " sent response headers too large to read."},
      {"a gzip body of one byte", "/gzip-byte", 0, "", "The response body could not be decompressed."},
  };

  auto client = testing::testClient();
  for (const Row& row : rows) {
    // The reset comes right before the send and the reading right after it, so the checks of
    // earlier rows do not count. The server runs in this process too, so its own chunk of about 1
    // MiB is part of the peak.
    double before = resetPeak();
    auto response = testing::sendOnce(*client, testing::get(server.url(row.path)));
    double peak = peakResidentMiB();
    ::testing::Test::RecordProperty(row.path.substr(1) + "_peak_rss_mib", std::to_string(peak));
    std::printf("  %-50s peak RSS %.1f MiB (%.1f before)\n", row.what.c_str(), peak, before);
    // The endless answers can reach 1 GiB, so a client that kept all it was sent would go far past
    // 64 MiB.
    EXPECT_LT(peak - before, 64) << row.what;
    if (row.status) {
      ASSERT_TRUE(response.ok()) << row.what << ": " << response.error().message;
      EXPECT_EQ(response->status, row.status) << row.what;
      EXPECT_EQ(response->body, row.body) << row.what;
      // Looked up one by one, so the response may carry other headers and in any order.
      for (const auto& header : row.header)
        EXPECT_NE(std::find(response->headers.begin(), response->headers.end(), header), response->headers.end())
            << row.what << ": " << header.name;
      for (const auto& header : response->headers)
        EXPECT_TRUE(simdjson::validate_utf8(header.name.data(), header.name.size()) &&
                    simdjson::validate_utf8(header.value.data(), header.value.size()))
            << row.what;
    } else {
      ASSERT_FALSE(response.ok()) << row.what << ": status " << response->status;
      EXPECT_EQ(response.error().code, "upstream") << row.what;
      EXPECT_EQ(response.error().message, row.message) << row.what;
    }
    // Sent after each row, failed or not, through the same client, so damage left behind by one
    // answer shows up under that row's name.
    auto next = testing::sendOnce(*client, testing::get(server.url("/fine")));
    ASSERT_TRUE(next.ok()) << "after " << row.what << ": " << next.error().message;
    EXPECT_EQ(next->body, "fine") << "after " << row.what;
  }
}

// A request head libcurl would refuse with no more than "Out of memory" is
// refused before anything is sent.
TEST(HostileAnswers, ARequestHeaderOf10MegabytesIsRefusedInWordsOfOurs) {
  TestServer server([](const Received&, Connection& c) { c.write(answer(200, "fine")); });
  auto client = testing::testClient();
  send::Request request = testing::get(server.url("/"));
  request.headers = {{"X-Huge", std::string(10 * 1024 * 1024, 'h')}};
  auto response = testing::sendOnce(*client, request);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, "upstream");
  EXPECT_EQ(response.error().message, "The URL and headers together are larger than 1 MB and cannot be sent.");
  EXPECT_TRUE(server.received().empty());
  // Just under the line, it goes.
  request.headers = {{"X-Large", std::string(900 * 1000, 'h')}};
  auto large = testing::sendOnce(*client, request);
  ASSERT_TRUE(large.ok()) << large.error().message;
  // The refused request never arrived, so the last one received is the large one, and its value
  // must come through at full length.
  EXPECT_EQ(server.received().back().values("X-Large").front().size(), 900u * 1000);
}

}  // namespace
}  // namespace zembra
