// Undoing content codings: the decoder table, stacked codings, opening
// failures, broken streams and the decoded-size limit.
#include <gtest/gtest.h>

#include "codings.h"
#include "send/decode.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

using testing::answer;

// Checks that a coded response body comes back either as its original bytes or as the right error,
// at two levels. The ReadBody tests hand send::readBody the Content-Encoding values and raw bytes
// directly, so they see the decoder's own error. The DecodingOverHttp tests send through a client
// to a local server, where a failure arrives already turned into a code and a sentence. One short
// sample text is the source for the coding and broken-stream tests, while the limit tests use long
// runs of a single byte.
const std::string kText = "{\"hello\":\"world\",\"list\":[1,2,3]} repeated repeated repeated repeated";

// Every row must decode to the same kText. The encoding list has one entry per header line, and an
// entry may hold several comma-separated names in the order they were applied. For "gzip, br" the
// raw bytes are brotli(gzip(text)), so br is undone first. A name that is not known is passed
// over, not refused: "gzip, compress" still undoes the gzip layer.
TEST(ReadBody, Codings) {
  struct Case {
    const char* what;
    std::vector<std::string> encoding;
    std::string raw;
  } cases[] = {
      {"no Content-Encoding", {}, kText},
      {"gzip", {"gzip"}, testing::gzip(kText)},
      {"letter case ignored", {"GZIP"}, testing::gzip(kText)},
      {"spaces around the token", {"  gzip "}, testing::gzip(kText)},
      {"x-gzip", {"x-gzip"}, testing::gzip(kText)},
      {"deflate with the zlib wrapper", {"deflate"}, testing::zlibDeflate(kText)},
      {"raw deflate", {"deflate"}, testing::rawDeflate(kText)},
      {"br", {"br"}, testing::brotli(kText)},
      {"zstd", {"zstd"}, testing::zstd(kText)},
      {"gzip then br, last applied undone first", {"gzip, br"}, testing::brotli(testing::gzip(kText))},
      {"the same in two header lines", {"gzip", "br"}, testing::brotli(testing::gzip(kText))},
      {"three layers", {"zstd,deflate , gzip"}, testing::gzip(testing::zlibDeflate(testing::zstd(kText)))},
      {"identity passes through", {"identity"}, kText},
      {"an unknown coding passes through", {"compress"}, kText},
      {"known and unknown mixed", {"gzip, compress"}, testing::gzip(kText)},
      {"two gzip members one after another",
       {"gzip"},
       testing::gzip(kText.substr(0, 10)) + testing::gzip(kText.substr(10))},
  };
  for (const auto& c : cases) {
    auto body = send::readBody(c.encoding, c.raw);
    // Leaves the test at the first row that fails, because the next check dereferences the body
    // and needs a value there.
    ASSERT_TRUE(body.ok()) << c.what << ": " << body.error().message;
    EXPECT_EQ(*body, kText) << c.what;
  }
}

// Zero bytes count as an empty body, not as a stream cut short. A single byte under gzip is
// already an error, as a row in Failures shows.
TEST(ReadBody, AnEmptyBodyIsEmptyUnderAnyCoding) {
  for (const char* coding : {"gzip", "deflate", "br", "zstd", "gzip, br"}) {
    auto body = send::readBody({coding}, "");
    ASSERT_TRUE(body.ok()) << coding;
    EXPECT_EQ(*body, "") << coding;
  }
}

// Separates two kinds of failure. A decoder that cannot be opened gives the code "upstream" and a
// finished sentence, while a stream that breaks after opening gives an empty code and a raw
// message. The dividing line is the gzip header: 5 bytes of it fail to open, but 10 bytes, the
// whole header, open and then end early.
TEST(ReadBody, Failures) {
  std::string gzipped = testing::gzip(kText);
  std::string badChecksum = gzipped;
  // A gzip stream ends with a four-byte CRC-32 and a four-byte length, so size() - 6 is the third
  // CRC byte. XOR with a non-zero value always changes it, and the compressed data stays intact,
  // so the text inflates fully before the check fails.
  badChecksum[badChecksum.size() - 6] ^= 0x55;          // the CRC-32 in the trailer
  std::string dictionary = "\x78\xbb\x00\x00\x00\x01";  // zlib header asking for a preset dictionary
  const std::string cannotOpen = "The response body could not be decompressed.";
  struct Case {
    const char* what;
    std::string encoding, raw;
    std::string code, message;  // code empty: a read failure explained later
    // True only for streams that stop too early. Corrupt data must not carry this mark, or it
    // would later be explained as a closed connection.
    bool eof = false;
  } cases[] = {
      {"gzip on text that is not gzip", "gzip", "plain text", "upstream", cannotOpen},
      {"a zlib header that needs a dictionary", "deflate", dictionary, "upstream", cannotOpen},
      {"one byte under gzip: a header that never completes", "gzip", "\x1f", "upstream", cannotOpen},
      {"a gzip header cut short", "gzip", gzipped.substr(0, 5), "upstream", cannotOpen},
      {"more codings than are undone", "gzip,gzip,gzip,gzip,gzip,gzip", gzipped, "upstream", cannotOpen},
      {"gzip cut in the middle", "gzip", gzipped.substr(0, gzipped.size() / 2), "", "unexpected EOF", true},
      {"gzip cut after its header", "gzip", gzipped.substr(0, 10), "", "unexpected EOF", true},
      {"zstd cut in the middle", "zstd", testing::zstd(kText).substr(0, 10), "", "unexpected EOF", true},
      {"br cut in the middle", "br", testing::brotli(kText).substr(0, 5), "", "unexpected EOF", true},
      {"a bad gzip checksum", "gzip", badChecksum, "", "gzip: incorrect data check"},
      {"corrupt zstd data", "zstd", std::string("\x28\xb5\x2f\xfd") + "garbage!", "", ""},
      {"corrupt brotli data", "br", "\xff\xff\xff\xff garbage", "", ""},
  };
  for (const auto& c : cases) {
    auto body = send::readBody({c.encoding}, c.raw);
    ASSERT_FALSE(body.ok()) << c.what;
    EXPECT_EQ(body.error().code, c.code) << c.what;
    // An empty message in a row means the wording is left open, as for the corrupt zstd and brotli
    // rows. Their code and EOF mark are still checked.
    if (!c.message.empty()) {
      EXPECT_EQ(body.error().message, c.message) << c.what;
    }
    EXPECT_EQ(body.error().is(send::kUnexpectedEof), c.eof) << c.what;
  }
}

TEST(ReadBody, ALimitStopsABombWithoutExpandingIt) {
  // Ten MiB of zero bytes shrink to a small gzip stream, so the input itself is far below the 1
  // MiB limit passed next and only the decoded size can exceed it.
  std::string bomb = testing::gzip(std::string(10 * 1024 * 1024, '\0'));
  auto body = send::readBody({"gzip"}, bomb, 1024 * 1024);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().code, "response_too_large");
  EXPECT_EQ(body.error().message, "The response is larger than 1 MB.");
}

// The same through a real server, chunked and in small pieces, at the real limit.
class DecodingOverHttp : public testing::ClientSuite {};

// Brotli is applied first and gzip second, so the two header lines name br and then gzip, and
// decoding has to start with gzip.
TEST_F(DecodingOverHttp, StackedCodingsArriveChunked) {
  std::string coded = testing::gzip(testing::brotli(kText));
  testing::TestServer server([&](const testing::Received&, testing::Connection& c) {
    std::string out =
        "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n";
    // One byte per chunk, so every decoder sees its input in pieces.
    for (char byte : coded) out += "1\r\n" + std::string(1, byte) + "\r\n";
    // The zero-length chunk ends the body. Without it the client would still be waiting for more
    // chunks.
    out += "0\r\n\r\n";
    c.write(out);
  });
  auto response = testing::sendOnce(*client_, testing::get(server.url()));
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, kText);
  // The size is that of the decoded text, 68 bytes, not of the coded bytes or their chunk framing.
  EXPECT_EQ(response->sizeBytes, static_cast<int64_t>(kText.size()));
}

// An answer to HEAD has no body even when its headers describe one. The client must not wait for
// the 120 announced bytes, nor treat the missing gzip data as a broken stream.
TEST_F(DecodingOverHttp, ACompressedHeadAnswerIsEmpty) {
  testing::TestServer server([](const testing::Received&, testing::Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 120\r\n\r\n");
  });
  send::Request head = testing::get(server.url());
  head.method = "HEAD";
  auto response = testing::sendOnce(*client_, head);
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->body, "");
  EXPECT_EQ(response->sizeBytes, 0);
}

// Pins the limit to the byte: exactly kBodyLimit decoded bytes pass and one more fails, whether
// the body travels plain or gzipped.
TEST_F(DecodingOverHttp, TheLimitCountsDecodedBytes) {
  const size_t limit = send::kBodyLimit;
  std::string exact(limit, 'a');
  std::string over(limit + 1, 'a');
  std::string overGzipped = testing::gzip(over);
  // Guards the premise of the gzip case: the coded body is under 1 MiB, so a refusal can only come
  // from counting decoded bytes.
  ASSERT_LT(overGzipped.size(), 1024 * 1024u);
  std::string exactGzipped = testing::gzip(exact);
  // The bodies are captured by reference to avoid copying them. They are declared before the
  // server and so outlive it.
  testing::TestServer server([&](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/exact")
      c.write(answer(200, exact));
    else if (request.target == "/over")
      c.write(answer(200, over));
    else if (request.target == "/exact-gzip")
      c.write(answer(200, exactGzipped, {{"Content-Encoding", "gzip"}}));
    else
      c.write(answer(200, overGzipped, {{"Content-Encoding", "gzip"}}));
  });
  for (const char* path : {"/exact", "/exact-gzip"}) {
    auto response = testing::sendOnce(*client_, testing::get(server.url(path)));
    ASSERT_TRUE(response.ok()) << path << ": " << response.error().message;
    EXPECT_EQ(response->sizeBytes, static_cast<int64_t>(limit)) << path;
    EXPECT_EQ(response->body.size(), limit) << path;
  }
  for (const char* path : {"/over", "/over-gzip"}) {
    auto response = testing::sendOnce(*client_, testing::get(server.url(path)));
    ASSERT_FALSE(response.ok()) << path;
    EXPECT_EQ(response.error().code, "response_too_large") << path;
    EXPECT_EQ(response.error().message, "The response is larger than 50 MB.") << path;
  }
}

// Sends the opening failure, the early end and the bad checksum through the whole client. An error
// that readBody leaves without a code must come out here as "upstream" with a full sentence.
TEST_F(DecodingOverHttp, BrokenBodies) {
  std::string gzipped = testing::gzip(kText);
  testing::TestServer server([&](const testing::Received& request, testing::Connection& c) {
    if (request.target == "/not-gzip") {
      c.write(answer(200, "plain", {{"Content-Encoding", "gzip"}}));
    } else if (request.target == "/cut-gzip") {
      // The whole (short) message arrives, but the gzip stream in it stops early.
      c.write(answer(200, gzipped.substr(0, gzipped.size() - 12), {{"Content-Encoding", "gzip"}}));
    } else {
      std::string bad = gzipped;
      bad[bad.size() - 6] ^= 0x55;
      c.write(answer(200, bad, {{"Content-Encoding", "gzip"}}));
    }
  });
  // The port is known only once the server runs, so the expected messages are built after it.
  std::string host = "127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* path;
    std::string message;
  } cases[] = {
      {"/not-gzip", "The response body could not be decompressed."},
      {"/cut-gzip", host + " closed the connection before it answered."},
      {"/bad-checksum", "The request failed: gzip: incorrect data check"},
  };
  for (const auto& c : cases) {
    auto response = testing::sendOnce(*client_, testing::get(server.url(c.path)));
    ASSERT_FALSE(response.ok()) << c.path;
    // The cut and bad-checksum rows have an empty code in ReadBody.Failures; here the send path
    // has filled it in.
    EXPECT_EQ(response.error().code, "upstream") << c.path;
    EXPECT_EQ(response.error().message, c.message) << c.path;
  }
}

}  // namespace
}  // namespace zembra
