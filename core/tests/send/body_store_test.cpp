// Where bodies are kept: the memory budget of the tabs' bodies, the cache
// folder's own files, and a full disk, met for real on a small tmpfs mounted
// in a user and mount namespace of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "send/body_store.h"
#include "send_support.h"
#include "test_server.h"

namespace zembra {
namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  explicit Folder(const std::string& name)
      : path_(fs::temp_directory_path() / ("zembra-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  size_t files() const {
    return fs::exists(path_) ? static_cast<size_t>(std::distance(fs::directory_iterator(path_), {})) : 0;
  }

 private:
  fs::path path_;
};

send::Response answered(std::string bytes) {
  send::Response response;
  send::setBody(response, std::move(bytes));
  return response;
}

TEST(BodyStore, BodiesPastTheBudgetMoveToFilesAndReadBackTheSame) {
  Folder folder("bodies");
  send::CacheFolder cache(folder.path());
  ASSERT_TRUE(cache.prepare().ok());
  send::BodyStore store(&cache, 1000);
  const std::string binary(600, '\xff');
  std::vector<std::pair<std::string, send::Response>> kept;
  for (const char* tab : {"a", "b", "c"}) {
    send::Response response = answered(tab == std::string("b") ? binary : std::string(600, *tab));
    kept.emplace_back(store.keep(tab, response), response);
  }
  EXPECT_LE(store.held(), 1000u);
  EXPECT_EQ(folder.files(), 2u) << "the two least lately used went to files";
  for (const auto& [id, response] : kept) {
    auto read = store.read(id);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->find("body")->asString(), response.body) << id;
    EXPECT_EQ(read->find("encoding")->asString(), response.encoding) << id;
    EXPECT_FALSE(read->find("partial")->asBool());
  }
  // Saved as the bytes, from a file and from memory alike.
  for (const auto& [id, bytes] : {std::pair{kept[1].first, binary}, std::pair{kept[2].first, std::string(600, 'c')}}) {
    std::string target = folder.path() + "/saved";
    ASSERT_TRUE(store.copyTo(id, target).ok());
    EXPECT_EQ(fs::file_size(target), bytes.size());
    fs::remove(target);
  }
  store.keepOnly({"c"});
  EXPECT_EQ(folder.files(), 0u);
  EXPECT_FALSE(store.read(kept[0].first).ok());
  EXPECT_TRUE(store.read(kept[2].first).ok());
  EXPECT_FALSE(store.read("c").ok()) << "a tab is not an id";
  EXPECT_FALSE(store.read("c#999").ok());
}

TEST(CacheFolder, IsOnlyOursAndItsFilesTooAndRemovedWithTheirBodies) {
  Folder folder("cache-folder");
  send::CacheFolder cache(folder.path() + "/nested/Zembra");
  ASSERT_TRUE(cache.prepare().ok());
  struct stat info {};
  ASSERT_EQ(::stat(cache.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::string path;
  {
    auto file = cache.create();
    ASSERT_TRUE(file.ok());
    path = file->path();
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(cache.path()));
  }
  EXPECT_FALSE(fs::exists(path));

  // A folder that is a link to somewhere else is refused, not used.
  fs::create_directories(folder.path() + "/elsewhere");
  fs::create_symlink(folder.path() + "/elsewhere", folder.path() + "/link");
  EXPECT_FALSE(send::CacheFolder(folder.path() + "/link").prepare().ok());
}

constexpr const char* kTmpfsVariable = "ZEMBRA_TEST_FULL_DISK";

// Runs in the namespace the next test makes, with a 8 MiB tmpfs at the
// folder named: a body past 50 MB fills it while it streams in.
TEST(FullDisk, Inside) {
  const char* mounted = std::getenv(kTmpfsVariable);
  if (!mounted) GTEST_SKIP() << "run by FullDisk.GivesItsOwnSentenceAndLeavesNoFile";
  std::string folder = mounted;
  send::ClientOptions options;
  options.userAgent = testing::kTestAgent;
  options.cacheFolder = folder + "/cache";
  auto client = send::Client::New(std::move(options));
  ASSERT_TRUE(client.ok());
  testing::TestServer server([](const testing::Received&, testing::Connection& connection) {
    constexpr size_t kSize = 70 << 20;
    connection.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n");
    std::string block(1 << 20, 'z');
    for (size_t sent = 0; sent < kSize && connection.write(block); sent += block.size()) {
    }
  });
  CancelToken token;
  send::Request request;
  request.method = "GET";
  request.url = server.url();
  request.tab = "tab_1";
  auto response = (*client)->Send(token, std::move(request));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code, "disk_full");
  EXPECT_EQ(response.error().message, "There is not enough disk space to keep this response.");
  EXPECT_TRUE(fs::is_empty(folder + "/cache")) << "the partial file is removed";

  // Saving to the full disk says the same and leaves no partial file.
  std::string target = folder + "/saved.bin";
  EXPECT_EQ(send::saveBytes(target, std::string(16 << 20, 's')).error().message,
            "There is not enough disk space to keep this response.");
  EXPECT_FALSE(fs::exists(target));
}

TEST(FullDisk, GivesItsOwnSentenceAndLeavesNoFile) {
  if (std::getenv(kTmpfsVariable)) GTEST_SKIP();
  Folder folder("full-disk");
  fs::create_directories(folder.path());
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string command = "unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=8m zembra \"$0\" && " +
                        std::string(kTmpfsVariable) + "=\"$0\" exec \"$1\" --gtest_filter=FullDisk.Inside' '" +
                        folder.path() + "' '" + self + "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = ::pclose(pipe);
  if (out.find("[ RUN      ] FullDisk.Inside") == std::string::npos)
    GTEST_SKIP() << "no user and mount namespace here for a small tmpfs: " << out;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
}  // namespace zembra
