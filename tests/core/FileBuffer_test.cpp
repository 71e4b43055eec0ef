// TFileBuffer keeps its storage from file to file: each read must show
// exactly the file just read, never bytes left from a longer one before.
#include <gtest/gtest.h>

#include <string>

#include "core/FileIO.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

TEST(FileBuffer, EachReadShowsExactlyItsFile) {
  orvtest::TTempDir dir;
  const std::string big(100000, 'x');
  const struct {
    const char* Name;
    std::string Bytes;
  } files[] = {
      {"big.txt", big},
      {"small.txt", std::string("a,b\n\0c", 6)},  // shorter, reusing the storage
      {"empty.txt", ""},
      {"bigger.txt", big + big},  // grows the storage
  };
  TFileBuffer buffer;
  for (const auto& f : files) {
    orvtest::WriteFileBytes(dir.File(f.Name), f.Bytes);
    ASSERT_TRUE(buffer.Read(dir.File(f.Name), 1 << 20)) << f.Name;
    EXPECT_EQ(buffer.Text(), f.Bytes) << f.Name;
  }
  // Refusals leave no text behind.
  EXPECT_FALSE(buffer.Read(dir.File("bigger.txt"), 1000));
  EXPECT_TRUE(buffer.Text().empty());
  EXPECT_FALSE(buffer.Read(dir.File("missing.txt"), 1 << 20));
  EXPECT_TRUE(buffer.Text().empty());
  EXPECT_FALSE(buffer.Read(dir.Path().string(), 1 << 20));  // a folder
}

}  // namespace
}  // namespace orv
