// User text made into file names stays one entry inside its folder.
#include "core/FileNames.h"

#include <gtest/gtest.h>

using namespace orv;

// Separators, reserved and control characters become '#', and so do leading dots, so '..' and
// hidden names cannot arise. Dots inside a name and non-ASCII bytes stay, and an empty name
// becomes '#'.
TEST(FileNames, ReplacesWhatAFileNameMayNotHold) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"Best 12/2024", "Best 12#2024"},
      {"a\\b", "a#b"},
      {"c:d*e?f\"g<h>i|j", "c#d#e#f#g#h#i#j"},
      {"tab\there\nnew\x7f", "tab#here#new#"},
      {".hidden", "#hidden"},
      {"..", "##"},
      {"../../etc/passwd", "###..#etc#passwd"},
      {"", "#"},
      {"plan.v2.csv", "plan.v2.csv"},
      {"Ærø € 株", "Ærø € 株"},  // UTF-8 stays
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.In), c.Out) << c.In;
}

TEST(FileNames, PathStaysInsideItsFolder) {
  const std::filesystem::path folder = "/data/exports";
  // Absolute names, dot entries and both separator kinds must still give a direct child of the
  // folder.
  for (const char* name : {"../../etc/passwd", "/abs", "..", ".", "a/../../b", "x\\..\\y"}) {
    const std::filesystem::path p = PathInFolder(folder, name);
    EXPECT_EQ(p.parent_path(), folder) << name;
    EXPECT_NE(p.filename(), "..") << name;
    EXPECT_NE(p.filename(), ".") << name;
  }
}
