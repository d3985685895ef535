// Response bodies past 50 MB and the body each tab keeps in the core: a body
// generated on the fly by a loopback server, kept in the cache folder, read
// again and saved through the save panel, compared with the sha256sum
// binary; the cache folder emptied on replace, close, cancel, failure and
// restart.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/startup.h"
#include "base/base64.h"
#include "json/parse.h"
#include "send/test_server.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;
using testing::Connection;
using testing::Received;
using testing::TestServer;

constexpr uint64_t kMiB = 1 << 20;
// The sanitizer build runs the same paths on a smaller answer, still far past
// the 50 MiB held in memory: a gibibyte there takes a minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kLargeMiB = 96;
#else
constexpr uint64_t kLargeMiB = 1024;
#endif

testing::ServerOptions unrecorded() {
  testing::ServerOptions options;
  options.record = false;
  return options;
}

// The text of a body of any size, the same for the same seed, made a
// mebibyte at a time: three blocks of random letters in turn, each marked with
// its number so no two are alike (text, so no base64 slows the sanitizer build).
class Pattern {
 public:
  explicit Pattern(uint64_t seed) {
    std::mt19937_64 random(seed);
    for (std::string& block : blocks_) {
      block.resize(kMiB);
      for (char& letter : block) letter = static_cast<char>('a' + random() % 26);
    }
  }
  const std::string& next() {
    block_ = blocks_[count_ % blocks_.size()];
    std::string mark = std::to_string(count_++) + "\n";
    block_.replace(0, mark.size(), mark);
    return block_;
  }

 private:
  std::array<std::string, 3> blocks_;
  std::string block_;
  uint64_t count_ = 0;
};

std::string hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) out += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return out;
}

// What a large answer's server sent: its SHA-256 once done.
struct Served {
  std::mutex mu;
  std::string sha256;
};

// Answers every request with `mebibytes` of the pattern (the length said
// up front), hashing what it writes; `cutAfter` ends it with a reset there.
testing::Handler patternAnswer(uint64_t mebibytes, Served& served, std::optional<uint64_t> cutAfter = {}) {
  return [=, &served](const Received&, Connection& connection) {
    connection.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                     std::to_string(mebibytes * kMiB) + "\r\n\r\n");
    Pattern pattern(7);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr);
    for (uint64_t block = 0; block < mebibytes; ++block) {
      if (cutAfter && block == *cutAfter) return connection.reset();
      const std::string& bytes = pattern.next();
      EVP_DigestUpdate(hash.get(), bytes.data(), bytes.size());
      if (!connection.write(bytes)) return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(hash.get(), digest, &size);
    std::lock_guard lock(served.mu);
    served.sha256 = hex(digest, size);
  };
}

std::string sha256sumOf(const std::string& path) {
  std::string out;
  if (FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out.substr(0, out.find(' '));
}

class BodiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zembra-bodies-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    start();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void start() {
    Platform platform;
    platform.chooseSavePath = [this](const std::string& name) -> Result<std::optional<std::string>> {
      proposed_.push_back(name);
      return saveTo_;
    };
    auto services = startServices({(dir_ / "data").string(), "https://web.example", "https://account.example"},
                                  std::move(platform));
    ASSERT_TRUE(services.ok()) << services.error().message;
    services_ = std::move(services).value();
  }

  App& app() { return *services_.app; }
  fs::path cache() const { return dir_ / "data" / "cache"; }
  size_t cached() const {
    return fs::exists(cache()) ? static_cast<size_t>(std::distance(fs::directory_iterator(cache()), {})) : 0;
  }

  Result<std::optional<json::Value>> send(const std::string& url, const std::string& tab, CancelToken& token,
                                          const std::string& transport = "{}") {
    auto request = json::parse(R"({"method": "GET", "url": ")" + url + R"(", "headers": [], "body": null,
                                   "tab": ")" +
                               tab + R"(", "transport": )" + transport + "}");
    EXPECT_TRUE(request.ok());
    return app().Send(token, bridge::Events(), *request);
  }
  json::Value sent(const std::string& url, const std::string& tab) {
    CancelToken token;
    auto reply = send(url, tab, token);
    EXPECT_TRUE(reply.ok()) << reply.error().message;
    return reply.ok() && *reply ? **reply : json::Value();
  }

  fs::path dir_;
  Services services_;
  std::optional<std::string> saveTo_;
  std::vector<std::string> proposed_;
};

std::string bytesOf(const json::Value& body) {
  std::string text = body.find("body")->asString();
  if (body.find("encoding")->asString() == "base64") return *base64::decode(text);
  return text;
}

// The acceptance case, run once: a 1 GiB answer is kept in a file, shown as
// its first 50 MiB, and saved whole; the saved file's SHA-256 is the server's.
TEST_F(BodiesTest, AGibibyteAnswerIsKeptInTheCacheFolderAndSavedWhole) {
  Served served;
  TestServer server(patternAnswer(kLargeMiB, served), unrecorded());
  json::Value reply = sent(server.url("/big"), "tab_1");
  ASSERT_TRUE(reply.isObject());
  EXPECT_EQ(reply.find("sizeBytes")->toInt(), static_cast<int64_t>(kLargeMiB * kMiB));
  EXPECT_TRUE(reply.find("partial")->asBool());
  EXPECT_EQ(cached(), 1u);
  Pattern pattern(7);
  std::string head;
  for (int i = 0; i < 50; ++i) head += pattern.next();
  EXPECT_EQ(reply.find("encoding")->asString(), "utf-8");
  EXPECT_TRUE(bytesOf(reply) == head) << "the first 50 MiB are shown";

  std::string id = reply.find("bodyId")->asString();
  auto again = app().ReadBody(id);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_TRUE(again->find("partial")->asBool());
  EXPECT_TRUE(bytesOf(*again) == head);

  saveTo_ = (dir_ / "saved.bin").string();
  auto saved = app().SaveBody(id, "downloads/big.bin");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_TRUE(*saved);
  EXPECT_EQ(proposed_, std::vector<std::string>{"big.bin"});
  EXPECT_EQ(fs::file_size(*saveTo_), kLargeMiB * kMiB);
  std::lock_guard lock(served.mu);
  ASSERT_EQ(served.sha256.size(), 64u);
  EXPECT_EQ(sha256sumOf(*saveTo_), served.sha256);
}

// The cache folder holds only bodies some tab still has: a replaced body,
// a closed tab's and a crashed run's go; a file not of our making stays.
TEST_F(BodiesTest, TheCacheFolderHoldsOnlyBodiesStillWanted) {
  Served served;
  TestServer server(patternAnswer(60, served), unrecorded());
  std::string first = sent(server.url(), "tab_1").find("bodyId")->asString();
  std::string second = sent(server.url(), "tab_1").find("bodyId")->asString();
  EXPECT_NE(first, second);
  EXPECT_EQ(cached(), 1u) << "the replaced body's file is gone";
  auto gone = app().ReadBody(first);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().code, "body_gone");
  EXPECT_EQ(gone.error().message, "This response's body is no longer kept. Send the request again to see it.");
  proposed_.clear();
  EXPECT_EQ(app().SaveBody(first, "a.bin").error().code, "body_gone");
  EXPECT_TRUE(proposed_.empty()) << "no panel for a body that is gone";

  std::string other = sent(server.url(), "tab_2").find("bodyId")->asString();
  EXPECT_EQ(cached(), 2u);
  ASSERT_TRUE(app().KeepBodies(*json::parse(R"({"tabs": ["tab_2"]})")).ok());  // tab_1 closed
  EXPECT_EQ(cached(), 1u);
  EXPECT_TRUE(app().ReadBody(other).ok());
  EXPECT_FALSE(app().KeepBodies(*json::parse(R"({"tabs": ["tab_2", 3]})")).ok());
  ASSERT_TRUE(app().KeepBodies(*json::parse(R"({"tabs": []})")).ok());
  EXPECT_EQ(cached(), 0u);

  // A run that ended without cleaning up leaves its files; the next start removes them.
  sent(server.url(), "tab_3");
  std::ofstream(cache() / "body-999999-0") << "left by a crashed run";
  std::ofstream(cache() / "notes.txt") << "not ours";
  app().close();
  services_ = {};
  start();
  EXPECT_EQ(cached(), 1u);
  EXPECT_TRUE(fs::exists(cache() / "notes.txt"));
  EXPECT_EQ(fs::status(cache()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A transfer that ends early leaves no file behind, and a body past the
// streamed limit is refused in the same way.
TEST_F(BodiesTest, AnAnswerNotKeptLeavesNoFile) {
  Served served;
  TestServer cut(patternAnswer(80, served, 60), unrecorded());
  CancelToken token;
  auto failed = send(cut.url(), "tab_1", token);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(cached(), 0u);

  TestServer whole(patternAnswer(80, served), unrecorded());
  auto limited = send(whole.url(), "tab_1", token, R"({"streamedLimitMb": 60})");
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().code, "response_too_large");
  EXPECT_EQ(limited.error().message, "The response is larger than 60 MB.");
  EXPECT_EQ(cached(), 0u);

  // A send for no tab (a run's) reads the whole body, so past 50 MB it is refused.
  auto untabbed = send(whole.url(), "", token);
  ASSERT_FALSE(untabbed.ok());
  EXPECT_EQ(untabbed.error().message, "The response is larger than 50 MB.");
  EXPECT_EQ(cached(), 0u);

  // Cancelled once its file is there.
  std::thread canceller([&] {
    for (int i = 0; i < 2000 && cached() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    token.cancel();
  });
  TestServer slow(
      [](const Received&, Connection& connection) {
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n");
        std::string block(kMiB, 'x');
        while (!connection.stopping() && connection.write(block))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      unrecorded());
  auto cancelled = send(slow.url(), "tab_1", token);
  canceller.join();
  ASSERT_TRUE(cancelled.ok());
  EXPECT_FALSE(cancelled->has_value());
  EXPECT_EQ(cached(), 0u);
}

// A body held in memory is saved as its bytes, text or not, and read again
// as the reply carried it.
TEST_F(BodiesTest, ASmallBodyIsKeptInMemoryAndSavedAsItsBytes) {
  const std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
  for (const std::string& body : {std::string("{\"a\": \"\xc3\xa9\"}"), binary}) {
    TestServer server([&](const Received&, Connection& connection) { connection.write(testing::answer(200, body)); });
    json::Value reply = sent(server.url(), "tab_1");
    EXPECT_EQ(cached(), 0u);
    EXPECT_EQ(reply.find("partial"), nullptr);
    auto again = app().ReadBody(reply.find("bodyId")->asString());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->find("body")->asString(), reply.find("body")->asString());
    EXPECT_FALSE(again->find("partial")->asBool());
    saveTo_ = (dir_ / "small.bin").string();
    ASSERT_TRUE(app().SaveBody(reply.find("bodyId")->asString(), "small.bin").ok());
    std::ifstream in(*saveTo_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
  }
  // A send without a tab keeps nothing.
  TestServer server([](const Received&, Connection& connection) { connection.write(testing::answer(200, "x")); });
  EXPECT_EQ(sent(server.url(), "").find("bodyId"), nullptr);
}

}  // namespace
}  // namespace zembra
