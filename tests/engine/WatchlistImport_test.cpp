// Watch-list text import and export: which lines become symbols, the provider
// spelling, names that would store nothing, safe export file names and the
// exported content.
#include "engine/WatchlistImport.h"

#include <gtest/gtest.h>

#include "engine/WatchlistExport.h"
#include "store/Companies.h"
#include "store/CompanyHistory.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;

namespace {

// Joins the symbols in the list's own iteration order with commas, so a sorted list {AAPL, XOM}
// gives "AAPL,XOM" and an empty list gives "".
std::string Joined(const TSymbolSortList& AList) {
  std::string out;
  for (const TSymbol& s : AList) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Text is fed to Parse as one file's content, Provider picks the spelling kept for each symbol,
// and Expected is the Joined form of the resulting list.
struct TParseCase {
  const char* Text;
  TProvider Provider;
  const char* Expected;
};

class WatchlistParse : public ::testing::TestWithParam<TParseCase> {};

// Parse returns the number of symbols it kept, which must match the list's count, so duplicates
// folded into one are not counted twice.
TEST_P(WatchlistParse, KeepsOneProviderSpelledSymbolPerUsableLine) {
  TSymbolSortList symbols;
  const int n = TWatchlistImport::Parse(GetParam().Text, GetParam().Provider, symbols);
  EXPECT_EQ(Joined(symbols), GetParam().Expected);
  EXPECT_EQ(n, symbols.Count());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WatchlistParse,
    ::testing::Values(
        // Twice, an empty line and 15 characters: one symbol.
        TParseCase{"AAPL\nAAPL\n\nABCDEFGHIJKLMNO\n", prCSI, "AAPL"},
        // Blanks and CR trimmed; the trimmed twin is a duplicate.
        TParseCase{" MSFT \r\nMSFT\r\n\t\r\n", prCSI, "MSFT"},
        // Two spellings of one share class become one, in the provider's form.
        TParseCase{"BRK.B\nBRK-B\n", prYahoo, "BRK-B"},
        TParseCase{"BRK-B\nBRK.B\n", prCSI, "BRK.B"}, TParseCase{"SPX-I\n", prYahoo, "^GSPC"},
        // Lines that cannot be symbols: inner blank, markup, CSV, 11 characters.
        TParseCase{"A B\n<html>\nAAPL,1\nABCDEFGHIJK\nIBM\n", prCSI, "IBM"},
        TParseCase{"", prCSI, ""},
        // The last line needs no line end; output is sorted.
        TParseCase{"XOM\nAAPL", prCSI, "AAPL,XOM"}));

// The folder is cut at either '/' or '\', and only the last extension is removed: "dow.2024.csv"
// keeps "dow.2024". An upper-case extension goes too, and a name without one is returned whole.
TEST(WatchlistImport, ProposesTheFileNameWithoutFolderAndExtension) {
  EXPECT_EQ(TWatchlistImport::ProposedName("/tmp/lists/My list.txt"), "My list");
  EXPECT_EQ(TWatchlistImport::ProposedName("dow.2024.csv"), "dow.2024");
  EXPECT_EQ(TWatchlistImport::ProposedName("C:\\data\\Tech.TXT"), "Tech");
  EXPECT_EQ(TWatchlistImport::ProposedName("/tmp/noext"), "noext");
}

// An empty result means the name is accepted. The blank-padded general name is refused as well, so
// the check compares the trimmed name.
TEST(WatchlistImport, NamesThatWouldStoreNothingAreRefused) {
  EXPECT_NE(TWatchlistImport::NameError(""), "");
  EXPECT_NE(TWatchlistImport::NameError("  \t"), "");
  EXPECT_NE(TWatchlistImport::NameError("General watchlist"), "");
  EXPECT_NE(TWatchlistImport::NameError(" General watchlist "), "");
  EXPECT_EQ(TWatchlistImport::NameError("Tech"), "");
}

// Passing a vector collects each rejected line, trimmed, in file order. Blank and whitespace-only
// lines are neither kept nor reported, so only the quote line and the semicolon line appear.
TEST(WatchlistImport, DroppedLinesAreReportedInFileOrder) {
  TSymbolSortList symbols;
  std::vector<std::string> dropped;
  TWatchlistImport::Parse("AAPL\n A\"B \n\n   \nIBM;DROP\r\nXOM\n", prCSI, symbols, &dropped);
  EXPECT_EQ(Joined(symbols), "AAPL,XOM");
  EXPECT_EQ(dropped, (std::vector<std::string>{"A\"B", "IBM;DROP"}));
  EXPECT_EQ(TWatchlistImport::DroppedText(dropped), "2 lines are not symbols: A\"B, IBM;DROP");
  // DroppedText uses singular wording for one line and plural for more, and returns "" when
  // nothing was dropped. A control byte prints as '?'. A line is cut at 40 bytes followed by
  // "...". After 39 bytes, the two-byte character would cross that limit, so the cut comes after
  // 39. Only the first ten lines are listed, and the rest are counted as "and 2 more".
  struct {
    std::vector<std::string> Dropped;
    std::string Text;
  } cases[] = {
      {{}, ""},
      {{"<html>"}, "1 line is not a symbol: <html>"},
      {{"a\x1b[2Jb"}, "1 line is not a symbol: a?[2Jb"},
      // Long lines are cut, never inside a character.
      {{std::string(50, 'x')}, "1 line is not a symbol: " + std::string(40, 'x') + "..."},
      {{std::string(39, 'x') + "\xC3\xA9"},
       "1 line is not a symbol: " + std::string(39, 'x') + "..."},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
       "12 lines are not symbols: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more"},
  };
  for (const auto& c : cases) EXPECT_EQ(TWatchlistImport::DroppedText(c.Dropped), c.Text);
}

// A missing file and a folder path both make LoadFile fail. An existing empty file succeeds with
// no symbols and is not an error.
TEST(WatchlistImport, AFileThatCannotBeReadIsAnError) {
  orvtest::TTempDir dir;
  TSymbolSortList symbols;
  std::string error;
  EXPECT_FALSE(TWatchlistImport::LoadFile(dir.File("missing.txt"), prCSI, symbols, error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(TWatchlistImport::LoadFile(dir.Path().string(), prCSI, symbols, error));
  orvtest::WriteFileBytes(dir.File("empty.txt"), "");
  EXPECT_TRUE(TWatchlistImport::LoadFile(dir.File("empty.txt"), prCSI, symbols, error));
  EXPECT_EQ(symbols.Count(), 0);
}

struct TFileNameCase {
  const char* Name;
  const char* Expected;
};

class WatchlistExportName : public ::testing::TestWithParam<TFileNameCase> {};

// The name is wrapped as "Watchlist_" + name + ".txt". '/', '\', ':' and tab become '_', and
// leading dots are removed, so ".hidden" gives "hidden". A name left empty becomes "_", as with
// ".." and "". "../../etc/x" becomes ".._.._etc_x" and then "_.._etc_x" after the leading dots go.
TEST_P(WatchlistExportName, StaysInsideTheFolderAndVisible) {
  EXPECT_EQ(TWatchlistExport::FileName(GetParam().Name), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Names, WatchlistExportName,
                         ::testing::Values(TFileNameCase{"Tech", "Watchlist_Tech.txt"},
                                           TFileNameCase{"All", "Watchlist_All.txt"},
                                           TFileNameCase{"S&P500", "Watchlist_S&P500.txt"},
                                           TFileNameCase{"../../etc/x", "Watchlist__.._etc_x.txt"},
                                           TFileNameCase{"a/b\\c:d", "Watchlist_a_b_c_d.txt"},
                                           TFileNameCase{".hidden", "Watchlist_hidden.txt"},
                                           TFileNameCase{"..", "Watchlist__.txt"},
                                           TFileNameCase{"", "Watchlist__.txt"},
                                           TFileNameCase{"tab\there", "Watchlist_tab_here.txt"}));

class WatchlistStoreTest : public orvtest::PMDatabaseTest {
 protected:
  // Builds four companies with different data states: AAPL and MSFT have an ysOK history, ORCL's
  // history is ysNotActive, and ZZZ has none. The export tests depend on exactly this mix.
  void SetUp() override {
    PMDatabaseTest::SetUp();
    TCompanyList companies;
    TCompanyHistoryList histories;
    // ZZZ has no history; ORCL is not active.
    for (const char* s : {"AAPL", "MSFT", "ORCL", "ZZZ"}) {
      companies.Add(TFCompanies::Bare(s, s));
      // The history is skipped for ZZZ only, so it exists as a company but has no data to export.
      if (std::string(s) == "ZZZ") continue;
      TCompanyHistory h;
      h.Symbol = s;
      h.Status = std::string(s) == "ORCL" ? ysNotActive : ysOK;
      histories.Add(h);
    }
    Db().CompaniesSave(companies);
    Db().SaveHistoryList(histories);
  }
};

// Every refused Save returns 0 and must leave the WatchLists table empty. The padded " Tech " is
// then stored trimmed, and as the first list saved it gets id 1.
TEST_F(WatchlistStoreTest, SaveRefusesNamesAndEmptyListsThatWouldStoreNothing) {
  TSymbolSortList symbols;
  symbols.Add("AAPL");
  std::string error;
  EXPECT_EQ(TWatchlistImport::Save(Db(), "", symbols, error), 0);
  EXPECT_NE(error, "");
  EXPECT_EQ(TWatchlistImport::Save(Db(), "General watchlist", symbols, error), 0);
  EXPECT_NE(error, "");
  TSymbolSortList none;
  EXPECT_EQ(TWatchlistImport::Save(Db(), "Empty", none, error), 0);
  EXPECT_EQ(error, "Save error: No symbols selected!");
  EXPECT_EQ(Rows("WatchLists"), 0);
  EXPECT_GT(TWatchlistImport::Save(Db(), " Tech ", symbols, error), 0);
  EXPECT_EQ(Db().WatchlistID("Tech"), 1);
}

// Write returns the number of symbols written, sorted. Without inactive stocks only AAPL and MSFT
// are written (2). With them ORCL is added (3). ZZZ is never written because it has no history.
TEST_F(WatchlistStoreTest, ExportWritesSortedSymbolsWithAHistory) {
  TSymbolSortList symbols;
  for (const char* s : {"ZZZ", "ORCL", "MSFT", "AAPL"}) symbols.Add(s);
  const int id = Db().WatchlistSave("Tech", symbols);
  std::string error;
  const std::string path = TWatchlistExport::FilePath(FDir.Path().string(), "Tech");
  EXPECT_EQ(TWatchlistExport::Write(Db(), path, id, false, error), 2);
  EXPECT_EQ(orvtest::ReadFileBytes(path), "AAPL\nMSFT\n");
  EXPECT_EQ(TWatchlistExport::Write(Db(), path, id, true, error), 3);
  EXPECT_EQ(orvtest::ReadFileBytes(path), "AAPL\nMSFT\nORCL\n");
  // The general list: every stock with a history.
  EXPECT_EQ(TWatchlistExport::Write(Db(), path, GeneralWatchlistID, true, error), 3);
}

TEST_F(WatchlistStoreTest, AFailedExportWriteIsReported) {
  TSymbolSortList symbols;
  symbols.Add("AAPL");
  const int id = Db().WatchlistSave("Tech", symbols);
  std::string error;
  // A path whose folder does not exist makes Write return -1, with an error that starts with
  // "Export error: ".
  EXPECT_EQ(TWatchlistExport::Write(Db(), FDir.File("no/such/folder/x.txt"), id, true, error), -1);
  EXPECT_EQ(error.rfind("Export error: ", 0), 0u) << error;
}

// A list of which nothing is left to write says why and leaves no file behind.
TEST_F(WatchlistStoreTest, AnExportWithNothingToWriteWritesNoFile) {
  // With ORCL alone and inactive stocks excluded, nothing is left to write. ZZZ gives the no-data
  // message whether or not inactive stocks are included, because it has no history at all.
  struct {
    const char* Symbol;
    bool InclInactive;
    const char* Error;
  } const cases[] = {
      {"ORCL", false, "Nothing to export: every stock of the list is inactive"},
      {"ZZZ", false, "Nothing to export: no stock of the list has data available"},
      {"ZZZ", true, "Nothing to export: no stock of the list has data available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Symbol);
    TSymbolSortList symbols;
    symbols.Add(c.Symbol);
    const int id = Db().WatchlistSave(c.Symbol, symbols);
    const std::string path = TWatchlistExport::FilePath(FDir.Path().string(), c.Symbol);
    std::string error;
    // -1 marks nothing written; the exists check confirms no empty file is created before the
    // content is known.
    EXPECT_EQ(TWatchlistExport::Write(Db(), path, id, c.InclInactive, error), -1);
    EXPECT_EQ(error, c.Error);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
