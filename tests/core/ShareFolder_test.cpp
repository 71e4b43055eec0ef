#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Paths.h"
#include "support/TestEnv.h"

using namespace orv;
namespace fs = std::filesystem;

// The shared data is found beside the executable, wherever the tree lies: a
// moved or unpacked installation works without a compiled-in path.
TEST(ShareFolder, FoundBesideTheExecutableOnly) {
  orvtest::TTempDir dir;
  const fs::path root = dir.Path();
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/orvandel/samples");
  fs::create_directories(root / "other/bin");
  fs::create_directories(root / "other/share");
  orvtest::WriteFileBytes((root / "other/share/orvandel").string(), "not a folder");
  fs::create_directories(root / "bare/bin");

  struct {
    std::string Exe;
    std::string Expect;  // "" when nothing is found
  } cases[] = {
      {(root / "usr/bin/orvandel-cli").string(), (root / "usr/share/orvandel").string()},
      // A path through ".." reaches the same folder.
      {(root / "bare/../usr/bin/orvandel").string(), (root / "usr/share/orvandel").string()},
      {(root / "other/bin/orvandel").string(), ""},
      {(root / "bare/bin/orvandel").string(), ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShareFolderOf(c.Exe), c.Expect) << c.Exe;
}

// The build tree mirrors the installed layout, so the test programs (in
// build/tests) find the demo and samples as an installed program would.
TEST(ShareFolder, TheBuildTreeMirrorsTheInstalledLayout) {
  const std::string share = MyShareFolder();
  ASSERT_NE(share, "");
  EXPECT_EQ(fs::path(share).filename(), "orvandel");
  EXPECT_TRUE(fs::is_regular_file(fs::path(share) / "demo" / "demo-plan.json"));
  EXPECT_TRUE(fs::is_directory(fs::path(share) / "samples"));
}
