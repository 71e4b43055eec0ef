// The demo database's build where it can go wrong without building it: the
// price archive's unpacking, a target that exists, and a failure part-way.
// The whole build is checked once, through orvandel-cli demo, in
// tests/cli/DemoDatabase_test.cpp.
#include "engine/DemoDatabase.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Paths.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// A tar member: a regular file (type '0') or another type.
struct TDemoTarEntry {
  std::string Name;
  std::string Data;
  char Type = '0';
};

std::string DemoTar(const std::vector<TDemoTarEntry>& AEntries) {
  std::string tar;
  for (const auto& e : AEntries) {
    char header[512] = {};
    std::strncpy(header, e.Name.c_str(), 100);
    std::snprintf(header + 124, 12, "%011o", static_cast<unsigned>(e.Data.size()));
    header[156] = e.Type;
    tar.append(header, sizeof header);
    tar += e.Data;
    tar.append((512 - e.Data.size() % 512) % 512, '\0');
  }
  tar.append(1024, '\0');
  return tar;
}

std::string DemoXz(const std::string& AData) {
  std::string out(AData.size() + 4096, '\0');
  std::size_t used = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(
                6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(AData.data()),
                AData.size(), reinterpret_cast<std::uint8_t*>(out.data()), &used, out.size()),
            LZMA_OK);
  out.resize(used);
  return out;
}

// The files of AFolder and below, relative to it.
std::vector<std::string> DemoFilesIn(const fs::path& AFolder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(AFolder))
    out.push_back(fs::relative(e.path(), AFolder).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DemoArchive, UnpacksPlainFilesByTheirNamesOnly) {
  orvtest::TTempDir dir;
  const std::string archive = dir.File("prices.tar.xz");
  const fs::path into = dir.Path() / "into";
  fs::create_directory(into);
  orvtest::WriteFileBytes(archive, DemoXz(DemoTar({
                                       {"./", "", '5'},
                                       {"./AAPL.csv", "20171110,174.67,250,,\n"},
                                       {"./@DJIA-I.csv", "20171110,23422.21,0,,\n"},
                                       {"../../escaped.csv", "outside"},
                                       {"./link.csv", "", '2'},
                                   })));
  EXPECT_EQ(orv::UnpackDemoArchive(archive, into.string()), 3);
  // The entry that named a place outside landed inside, by its file name.
  EXPECT_EQ(DemoFilesIn(into),
            (std::vector<std::string>{"@DJIA-I.csv", "AAPL.csv", "escaped.csv"}));
  EXPECT_EQ(orvtest::ReadFileBytes((into / "AAPL.csv").string()), "20171110,174.67,250,,\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "escaped.csv"));
}

TEST(DemoArchive, DamagedArchivesAreRefused) {
  const std::string tar = DemoTar({{"./AAPL.csv", std::string(2000, 'x')}});
  struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"not xz", "plain text, no archive"},
      {"cut xz", DemoXz(tar).substr(0, 100)},
      {"cut tar", DemoXz(tar.substr(0, 1024))},
      {"refused name", DemoXz(DemoTar({{"./bad name;rm.csv", "x"}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    orvtest::TTempDir dir;
    orvtest::WriteFileBytes(dir.File("a.tar.xz"), c.Bytes);
    EXPECT_THROW(orv::UnpackDemoArchive(dir.File("a.tar.xz"), dir.Path().string()),
                 std::runtime_error);
  }
}

// The share folder of this build (build/share/orvandel mirrors the installed one).
TEST(DemoDatabaseBuild, TheBuildTreeHoldsEverythingTheDemoNeeds) {
  const orv::TDemoSources sources = orv::TDemoSources::Installed();
  ASSERT_NE(sources.ShareFolder, "");
  EXPECT_EQ(sources.Missing(), "");
  EXPECT_NE(orv::TDemoSources{}.Missing(), "");
}

TEST(DemoDatabaseBuild, AnExistingFileIsNeverWrittenOver) {
  orvtest::TTempDir dir;
  const std::string target = dir.File("Orvandel Demo.db3");
  orvtest::WriteFileBytes(target, "the user's own data");
  std::vector<std::string> progress;
  try {
    orv::BuildDemoDatabase(orv::TDemoSources::Installed(), target,
                           [&](const std::string& AText) { progress.push_back(AText); });
    FAIL() << "built over an existing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("exists already"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(progress.empty());  // refused before any work
  EXPECT_EQ(orvtest::ReadFileBytes(target), "the user's own data");
  EXPECT_EQ(DemoFilesIn(dir.Path()), (std::vector<std::string>{"Orvandel Demo.db3"}));
}

TEST(DemoDatabaseBuild, AFailurePartWayLeavesNothingBehind) {
  // The installed files, but a vendor folder without its catalogue: the
  // build fails after the prices are unpacked and the database is made.
  const std::string share = orv::TDemoSources::Installed().ShareFolder;
  orvtest::TTempDir dir;
  const fs::path fake = dir.Path() / "share";
  fs::create_directories(fake / "demo" / "vendor");
  for (const char* f : {"csi-demo.tar.xz", "demo-watchlist.txt", "demo-plan.json", "NOTICE.txt",
                        "ORV_ETF_SymbolSource.CSV"})
    fs::create_symlink(fs::path(share) / "demo" / f, fake / "demo" / f);
  fs::create_directory_symlink(fs::canonical(fs::path(share) / "samples"), fake / "samples");
  fs::create_directory_symlink(fs::canonical(fs::path(share) / "constituents"),
                               fake / "constituents");
  const fs::path data = dir.Path() / "data";
  const std::string target = (data / "Orvandel Demo.db3").string();

  std::vector<std::string> progress;
  EXPECT_THROW(orv::BuildDemoDatabase({fake.string()}, target,
                                      [&](const std::string& AText) { progress.push_back(AText); }),
               std::runtime_error);
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress[2], "Sectors, industries and companies");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(DemoFilesIn(data).empty());  // no part-built file, no price files
}

}  // namespace
