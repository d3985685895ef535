/*
 * Checks how environment variables decide where the program keeps its data and cache, which key
 * ring it uses and what identifier it runs under. Each table row builds a fake environment, passes
 * it to locations() and compares the result, so the real environment plays no part. The last test
 * takes a Locations value on to ringFor() and looks for the stored entry on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/locations.h"
#include "app/startup.h"

namespace zembra {
namespace {

// The lambda holds its own copy of the map, so the lookup outlives the argument. An absent name
// gives nullopt while a name set to "" gives an empty string, so the tests can tell the two apart.
EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(Locations, DevelopmentFolder) {
  struct Case {
    const char* dir;
    const char* identifier;
  } cases[] = {
      {"/tmp/a/", "com.zembra.desktop.dev.a"},
      {"/tmp/data", "com.zembra.desktop.dev.data"},
      {"/tmp/data//", "com.zembra.desktop.dev.data"},
      {"relative", "com.zembra.desktop.dev.relative"},
  };
  for (const auto& c : cases) {
    // HOME is set as well, so each row also shows that ZEMBRA_DATA_DIR wins over it.
    auto where = locations(fakeEnvironment({{"ZEMBRA_DATA_DIR", c.dir}, {"HOME", "/home/u"}}));
    ASSERT_TRUE(where.ok()) << c.dir;
    EXPECT_EQ(where->dataDir, c.dir);
    EXPECT_EQ(where->ring, RingKind::Folder);
    // The folder is kept as typed, trailing slashes included; only the identifier reduces it to
    // its last component, so "/tmp/data//" ends in "data".
    EXPECT_EQ(where->ringName, c.dir);
    EXPECT_EQ(where->identifier, c.identifier);
    EXPECT_EQ(where->cacheDir, std::string(c.dir) + "/cache");  // its own, never the user's
  }
}

TEST(Locations, UserConfigurationFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    const char* dataDir;
    const char* cacheDir;
  } cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.config/Zembra", "/home/u/.cache/Zembra"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg/"}, {"XDG_CACHE_HOME", "/var/c//"}},
       "/cfg/Zembra",
       "/var/c/Zembra"},
      // An empty ZEMBRA_DATA_DIR behaves as if it were not set; so do empty XDG values.
      {{{"HOME", "/home/u"}, {"ZEMBRA_DATA_DIR", ""}, {"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", ""}},
       "/home/u/.config/Zembra",
       "/home/u/.cache/Zembra"},
  };
  for (const auto& c : cases) {
    auto where = locations(fakeEnvironment(c.environment));
    ASSERT_TRUE(where.ok());
    EXPECT_EQ(where->dataDir, c.dataDir);
    // Trailing slashes of the XDG values are dropped before the name is added: "/var/c//" gives
    // "/var/c/Zembra".
    EXPECT_EQ(where->cacheDir, c.cacheDir);
    EXPECT_EQ(where->ring, RingKind::Keychain);
    EXPECT_EQ(where->ringName, "Zembra");
    EXPECT_EQ(where->identifier, "com.zembra.desktop");
  }
}

TEST(Locations, NoConfigurationFolderIsAnError) {
  auto where = locations(fakeEnvironment({}));
  ASSERT_FALSE(where.ok());
  EXPECT_NE(where.error().message.find("configuration folder"), std::string::npos);
}

// Identifiers become application ids a session bus accepts.
TEST(Locations, ApplicationIds) {
  struct Case {
    const char* identifier;
    const char* id;
  } cases[] = {
      {"com.zembra.desktop", "com.zembra.desktop"},
      {"com.zembra.desktop.dev.a", "com.zembra.desktop.dev.a"},
      {"com.zembra.desktop.dev.my data", "com.zembra.desktop.dev.my_data"},
      {"com.zembra.desktop.dev.2024", "com.zembra.desktop.dev._2024"},
      {"com.zembra.desktop.dev.é", "com.zembra.desktop.dev.__"},
      {"com.zembra.desktop.dev./", "com.zembra.desktop.dev._"},
      {"com.zembra.desktop.dev.a..b", "com.zembra.desktop.dev.a._.b"},
  };
  // Each byte outside the accepted set becomes an underscore, so "é", two bytes in UTF-8, gives
  // two. An element starting with a digit gets an underscore in front, and the empty element in
  // "a..b" becomes one.
  for (const auto& c : cases) EXPECT_EQ(applicationId(c.identifier), c.id) << c.identifier;
}

TEST(RingFor, FollowsTheLocations) {
  namespace fs = std::filesystem;
  auto dir = fs::temp_directory_path() / ("zembra-ringfor-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Data folder and ring name are the same path, as locations() gives them for a development
  // folder.
  auto ring = ringFor(Locations{dir.string(), RingKind::Folder, dir.string(), "id", ""});
  ASSERT_TRUE(ring->Set("probe", "x").ok());
  EXPECT_TRUE(fs::exists(dir / "development.probe"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zembra
