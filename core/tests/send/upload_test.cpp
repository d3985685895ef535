// Request bodies read from disk at send time: multipart forms with text and
// file rows, checked by Python's own MIME parser, whole-file bodies, a 2 GB
// sparse file streamed under a bounded footprint, and the files that cannot
// be sent, which send nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "json/parse.h"
#include "send/upload.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;

// A scratch folder named after the process id, so test processes running side by side do not share
// one. Its destructor deletes the folder with everything in it, so the paths it hands out are good
// only while the object lives.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("zembra-upload-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  // The stream is a temporary that ends with its statement, so the bytes are flushed and the file
  // closed before the path is returned. Writing a name again replaces the earlier contents.
  std::string write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return (path_ / name).string();
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string headerOf(const testing::Received& request, std::string_view name) {
  auto values = request.values(name);
  return values.empty() ? "" : values.front();
}

// Python's reading of a multipart body.
json::Value parsedByPython(const std::string& contentType, const std::string& body, const Folder& folder) {
  // The body reaches the parser through a file, because it can hold zero bytes and line breaks
  // that a command line could not carry.
  std::string input = folder.write("received.bin", body);
  // The single quotes keep the shell from taking the semicolon before the boundary parameter as
  // the end of the command.
  std::string command = "python3 " + std::string(UPLOAD_PARSER) + " '" + contentType + "' < '" + input + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Appending by count keeps whatever the parser prints, and a read of zero ends the loop. If
    // the pipe never opened, the output stays empty and goes to the JSON parse below like any
    // other.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  auto parsed = json::parse(out);
  EXPECT_TRUE(parsed.ok()) << out;
  return parsed ? *parsed : json::Value();
}

// Both helpers fill FormPart by position: name, value, path, type. A text row leaves the last two
// empty and a file row leaves the value empty, so the order here must follow the order of the
// struct's fields.
send::FormPart text(std::string name, std::string value) { return {std::move(name), std::move(value), {}, {}}; }
send::FormPart file(std::string name, std::string path, std::string type = {}) {
  return {std::move(name), {}, std::move(path), std::move(type)};
}

// Each test gets its own server, which answers every request with 200 and records it, and its own
// folder. What the server recorded is then compared with what was written to disk.
class Uploads : public testing::ClientSuite {
 protected:
  testing::TestServer server_{
      [](const testing::Received&, testing::Connection& c) { c.write(testing::answer(200, "ok")); }};
  Folder folder_;

  // The method and URL are always overwritten, so a case sets only its body and headers. The
  // request is taken by value, which leaves the caller's copy unchanged.
  Result<send::Response> post(send::Request request) {
    request.method = "POST";
    request.url = server_.url("/up");
    return testing::sendOnce(*client_, request);
  }
};

TEST_F(Uploads, AFormSendsTextAndFileRowsAsMultipart) {
  // Bytes that look like a boundary or a line end must come through as they are.
  std::string bytes = std::string("--\r\n--x\r\n\0\xff", 10) + "end";
  send::Request request;
  request.form = {
      text("note", "hello \xc3\xa9"),
      file("upload", folder_.write("r\xc3\xa9sum\xc3\xa9 \xe2\x9c\x93.bin", bytes)),
      file("data", folder_.write("data.json", "{\"a\":1}"), "application/json"),
      file("typed", folder_.write("plain", "p"), "text/x-mine; charset=utf-8"),
      text("quote\"d", "v"),
  };
  auto response = post(request);
  ASSERT_TRUE(response.ok()) << response.error().message;
  // The server is new for this test, so the first recorded request is the one just posted.
  const auto received = server_.received().at(0);
  std::string type = headerOf(received, "Content-Type");
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
  EXPECT_EQ(headerOf(received, "Content-Length"), std::to_string(received.body.size()));

  json::Value parsed = parsedByPython(type, received.body, folder_);
  // A malformed body can still yield parts, so the parser's count of defects is checked apart from
  // the parts themselves.
  EXPECT_EQ(parsed.find("defects")->asNumber().literal, "0");
  const json::Array& parts = parsed.find("parts")->asArray();
  ASSERT_EQ(parts.size(), 5u);
  // Rows stand in the order of the form above, since parts are compared by index; the size check
  // before this keeps that index in range. A null filename marks a text row, and its empty type
  // stands for none reported. The double quote in the last name is expected as %22, because a bare
  // one would end the quoted parameter.
  struct Expected {
    const char* name;
    std::optional<std::string> filename;
    const char* type;
    std::string bytes;
  } expected[] = {
      {"note", std::nullopt, "", "hello \xc3\xa9"},
      // The name goes out as UTF-8, as browsers send it (RFC 7578 4.2).
      {"upload", "r\xc3\xa9sum\xc3\xa9 \xe2\x9c\x93.bin", "application/octet-stream", bytes},
      {"data", "data.json", "application/json", "{\"a\":1}"},
      {"typed", "plain", "text/x-mine; charset=\"utf-8\"", "p"},  // as the parser writes it back
      {"quote%22d", std::nullopt, "", "v"},
  };
  auto latin1 = [](const json::Value& v) {
    std::string out;
    // The parser's payload text is the bytes read as latin-1: each code point is one byte.
    const std::string& utf8 = v.asString();
    for (size_t i = 0; i < utf8.size(); ++i) {
      auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // Code points from 0x80 to 0xff take two UTF-8 bytes, which are joined back into one. For
        // 0xc3 the text holds c3 83: the low five bits of c3 give 3, shifted to 0xc0, and the low
        // six bits of 83 add 3, giving 0xc3 again.
        out += static_cast<char>(((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3f));
      }
    }
    return out;
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const json::Value& part = parts[i];
    EXPECT_EQ(part.find("name")->asString(), expected[i].name) << i;
    const json::Value* filename = part.find("filename");
    if (expected[i].filename)
      EXPECT_EQ(filename->asString(), *expected[i].filename) << i;
    else
      EXPECT_TRUE(filename->isNull()) << i;
    const json::Value* partType = part.find("type");
    EXPECT_EQ(partType->isNull() ? "" : partType->asString(), expected[i].type) << i;
    EXPECT_EQ(latin1(*part.find("bytes")), expected[i].bytes) << i;
  }
}

// The page names the type; without one none is added.
TEST_F(Uploads, AFileBodySendsTheFilesBytesAsTheyAre) {
  // The last field lists every Content-Type value the server should see, so an empty list means
  // the header is absent, and a second copy of it would fail the comparison.
  struct Case {
    const char* name;
    const char* header;
    std::vector<std::string> sent;
  } cases[] = {
      {"body.json", "application/json", {"application/json"}},
      {"no-type", nullptr, {}},
      {"empty", "text/plain", {"text/plain"}},
  };
  for (const Case& c : cases) {
    // The length 11 is given because the literal starts with a zero byte, which would otherwise
    // end it at once and leave an empty string.
    std::string bytes = std::string(c.name) == "empty" ? "" : std::string("\0\x01 body of ", 11) + c.name;
    send::Request request;
    request.file = folder_.write(c.name, bytes);
    if (c.header) request.headers.push_back({"content-type", c.header});
    // The rows share one server, so the count taken before a post is the index of the request that
    // post adds.
    size_t before = server_.received().size();
    auto response = post(request);
    ASSERT_TRUE(response.ok()) << response.error().message;
    const auto received = server_.received().at(before);
    EXPECT_EQ(received.body, bytes) << c.name;
    EXPECT_EQ(received.values("Content-Type"), c.sent) << c.name;
    EXPECT_EQ(received.values("Content-Length"), std::vector<std::string>{std::to_string(bytes.size())}) << c.name;
  }
}

// Nothing leaves when a file cannot be read or a row's type would split its head.
TEST_F(Uploads, WhatCannotBeSentSendsNothing) {
  std::string unreadable = folder_.write("secret.txt", "s");
  fs::permissions(unreadable, fs::perms::none);
  // The file is written and then removed, so the form names a path that did exist, as when a
  // chosen file vanishes before sending.
  std::string deleted = folder_.write("gone.txt", "g");
  fs::remove(deleted);
  struct Case {
    const char* what;
    send::Request request;
    std::string message;
  } cases[] = {
      {"a missing file body", {}, ""},
      {"a folder", {}, ""},
      {"an endless device", {}, ""},
      {"a file without read permission", {}, ""},
      {"a form file deleted after it was chosen", {}, ""},
      {"a content type with a line break", {}, "The content type of the form field \"f\" cannot hold line breaks."},
  };
  // Paths and messages are filled in here because they depend on the folder's name, known only at
  // run time.
  cases[0].request.file = folder_.path("missing.bin");
  cases[0].message = "The file " + folder_.path("missing.bin") + " could not be read.";
  // Joining an empty name leaves the folder's own path with a trailing separator, so this asks to
  // send a directory.
  cases[1].request.file = folder_.path("");
  cases[1].message = "The file " + folder_.path("") + " could not be read.";
  // Reading this device never reaches an end, so it has to be refused rather than read through to
  // find its length.
  cases[2].request.file = "/dev/zero";
  cases[2].message = "The file /dev/zero could not be read.";
  cases[3].request.form = {file("f", unreadable)};
  cases[3].message = "The file " + unreadable + " could not be read.";
  cases[4].request.form = {text("a", "b"), file("f", deleted)};
  cases[4].message = "The file " + deleted + " could not be read.";
  // Written out as it is, this type would end its header line and start another one inside the
  // part's head.
  cases[5].request.form = {file("f", folder_.write("ok.txt", "ok"), "text/plain\r\nX-Injected: 1")};
  for (Case& c : cases) {
    if (std::string(c.what) == "a file without read permission" && ::geteuid() == 0) continue;  // root reads it
    auto response = post(c.request);
    ASSERT_FALSE(response.ok()) << c.what;
    EXPECT_EQ(response.error().message, c.message) << c.what;
    // This compares pointers, not text. It works because c refers to the array element itself, so
    // only the last row matches and expects the other code.
    EXPECT_EQ(response.error().code, c.what == cases[5].what ? "upstream" : send::kFileUnreadable) << c.what;
  }
  // Checked once after the loop, so a connection opened by any of the cases shows up here.
  EXPECT_EQ(server_.connections(), 0);
}

// The kernel reports the peak in kB after the six characters of the label. A line holding 20480 kB
// gives 20480 * 1024 = 20971520 bytes. Without such a line the result is 0.
size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

// A server that reads a body of any size without keeping it: its length and
// its last bytes.
struct SinkServer {
  // The members above the thread must stay above it: they are initialised in order of declaration,
  // and the thread uses them as soon as it starts. It writes the length and the tail without a
  // lock, so read them only after joining it.
  testing::Listener listener = testing::listenOnLoopback(4, "the sink cannot listen");
  size_t length = 0;
  std::string tail;
  std::thread thread{[this] {
    int fd = ::accept(listener.fd, nullptr, nullptr);
    if (fd < 0) return;
    std::string head;
    char buffer[1 << 16];
    size_t expected = 0, got = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      std::string_view chunk(buffer, static_cast<size_t>(n));
      // Zero means the head is still incomplete. The head is gathered across reads, since the
      // blank line that ends it may arrive split between two of them.
      if (expected == 0) {
        head.append(chunk);
        size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        size_t at = head.find("Content-Length: ");
        // The 16 skips the header's name, colon and space; the conversion stops at the line end
        // after the digits.
        expected = at == std::string::npos ? 0 : std::stoull(head.substr(at + 16));
        // Whatever followed the blank line in the same read is already body, so it is counted and
        // kept before the next read.
        chunk = std::string_view(head).substr(end + 4);
        got += chunk.size();
        tail = std::string(chunk.substr(chunk.size() > 64 ? chunk.size() - 64 : 0));
        if (got >= expected) break;
        continue;
      }
      got += chunk.size();
      // Keeps the last 64 bytes of the old tail and the new chunk together. With a tail of 64 and
      // a chunk of 10, the first 74 - 64 = 10 bytes are dropped.
      tail = (tail + std::string(chunk)).substr(tail.size() + chunk.size() > 64 ? tail.size() + chunk.size() - 64 : 0);
      if (got >= expected) break;
    }
    length = got;
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    (void)!::write(fd, answer.data(), answer.size());
    ::close(fd);
  }};
  ~SinkServer() {
    // The test may have joined already; this covers a test that returned early, since destroying a
    // joinable thread ends the process.
    if (thread.joinable()) thread.join();
    ::close(listener.fd);
  }
};

TEST_F(Uploads, ATwoGigabyteFileStreamsFromDisk) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a footprint under the sanitizer says nothing of the app's";
#endif
  // This is 2147483648, one more than a signed 32-bit integer holds, so a length kept in one would
  // overflow.
  constexpr int64_t kSize = 2LL << 30;
  std::string path = folder_.path("sparse.bin");
  {
    // Seeking to four bytes before the end and writing four makes the size exact while leaving a
    // hole before them. The block closes the stream before the file is sent.
    std::ofstream out(path, std::ios::binary);
    out.seekp(kSize - 4);
    out << "last";
  }
  SinkServer sink;
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  size_t before = peakResidentBytes();
  send::Request request;
  request.method = "POST";
  request.url = "http://127.0.0.1:" + std::to_string(sink.listener.port) + "/big";
  request.form = {text("note", "big"), file("big", path)};
  auto response = testing::sendOnce(*client_, request);
  ASSERT_TRUE(response.ok()) << response.error().message;
  // The join makes the sink's length and tail complete and visible to this thread.
  sink.thread.join();
  // The total exceeds the file's size because the text row and the multipart framing count too.
  EXPECT_GT(sink.length, static_cast<size_t>(kSize));
  // The file's final bytes must be followed directly by the line break and dashes that open the
  // closing boundary.
  EXPECT_NE(sink.tail.find("last\r\n--"), std::string::npos);
  // The limit is 100 MiB of growth, far below the 2 GiB that holding the whole file would take.
  EXPECT_LT(peakResidentBytes() - before, size_t{100} << 20);
}

}  // namespace
}  // namespace zembra
