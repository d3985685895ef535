/*
 * Checks when choosePainting sets the environment variable for CPU painting, using a temporary
 * folder that gains its entries step by step. A helper puts the variable in a known state, makes
 * the call, reads the outcome and clears it again, so no expectation depends on the one before.
 */
#include "shell/gtk/painting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace zembra::shell {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> chosenFor(const fs::path& dri, const char* before) {
  if (before)
    setenv(kCpuPaintingVariable, before, 1);
  else
    unsetenv(kCpuPaintingVariable);
  choosePainting(dri.string());
  const char* after = std::getenv(kCpuPaintingVariable);
  // The value is copied before unsetenv, which may invalidate the pointer getenv returned.
  std::optional<std::string> chosen = after ? std::optional<std::string>(after) : std::nullopt;
  unsetenv(kCpuPaintingVariable);
  return chosen;
}

TEST(Painting, CpuOnlyWithoutARenderNodeAndNeverOverTheEnvironment) {
  fs::path dri = fs::temp_directory_path() / ("zembra-dri-" + std::to_string(::getpid()));
  fs::remove_all(dri);
  EXPECT_EQ(chosenFor(dri, nullptr), "1") << "no such folder";
  fs::create_directories(dri);
  std::ofstream(dri / "card0").put('\n');
  EXPECT_EQ(chosenFor(dri, nullptr), "1") << "a display card without a render node";
  std::ofstream(dri / "renderD128").put('\n');
  EXPECT_EQ(chosenFor(dri, nullptr), std::nullopt) << "a render node";
  EXPECT_EQ(chosenFor(dri, "0"), "0") << "the environment's own choice";
  fs::remove_all(dri);
  EXPECT_EQ(chosenFor(dri, "0"), "0");
}

}  // namespace
}  // namespace zembra::shell
