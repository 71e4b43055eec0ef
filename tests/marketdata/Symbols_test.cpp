// Provider spellings of index and share-class symbols.
#include "marketdata/Symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orv;

namespace {
// One parameter row: provider, input text and the spelling Verify should give; an empty Out means
// the text yields no symbol.
struct TSpellingCase {
  TProvider Provider;
  const char* In;
  const char* Out;
};
}  // namespace

class SymbolSpelling : public ::testing::TestWithParam<TSpellingCase> {};

TEST_P(SymbolSpelling, FollowsTheProvider) {
  const TSpellingCase& c = GetParam();
  // The string overload returns the new spelling; the TSymbol overload below rewrites its argument
  // in place and returns true only for a non-empty result, which *c.Out != 0 predicts.
  EXPECT_EQ(TSymbols::Verify(std::string(c.In), c.Provider), c.Out);
  TSymbol s = c.In;
  EXPECT_EQ(TSymbols::Verify(s, c.Provider), *c.Out != 0);
  EXPECT_EQ(s, c.Out);
}

// Yahoo spells indexes with a caret and share classes with dashes, CSI with an -I suffix and dots;
// prNone gives the CSI form.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolSpelling,
    ::testing::Values(
        TSpellingCase{prYahoo, "SPX-I", "^GSPC"}, TSpellingCase{prYahoo, "DJIA-I", "^DJI"},
        TSpellingCase{prYahoo, "BRK.B", "BRK-B"}, TSpellingCase{prYahoo, "A.B.C", "A-B-C"},
        TSpellingCase{prYahoo, "^GSPC", "^GSPC"}, TSpellingCase{prYahoo, "BF-B", "BF-B"},
        TSpellingCase{prYahoo, "", ""}, TSpellingCase{prCSI, "SPX-I", "SPX-I"},
        TSpellingCase{prCSI, "DJIA-I", "DJIA-I"}, TSpellingCase{prCSI, "^GSPC", "SPX-I"},
        TSpellingCase{prCSI, "^DJI", "DJIA-I"}, TSpellingCase{prCSI, "BRK-B", "BRK.B"},
        TSpellingCase{prCSI, "AAPL", "AAPL"}, TSpellingCase{prCSI, "", ""},
        TSpellingCase{prNone, "BF-B", "BF.B"}, TSpellingCase{prNone, "^DJI", "DJIA-I"}));

TEST(SymbolSpellingLists, RewriteEveryEntry) {
  std::vector<std::string> texts{"BRK.B", "", "SPX-I", "AAPL", ""};
  TSymbols::Verify(texts, prYahoo);
  EXPECT_EQ(texts, (std::vector<std::string>{"BRK-B", "^GSPC", "AAPL"}));  // empties dropped

  TSymbolSortList list;
  // Sorted ascending this reads BF-A, BF-B, BF.A because '-' sorts before '.'; the CSI rewrite
  // turns it into BF.A, BF.B, BF.A, which is out of order.
  for (const char* s : {"BF-A", "BF-B", "BF.A"}) list.Add(s);
  list.Sort(ASC);
  TSymbols::Verify(list, prCSI);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "BF.A");
  EXPECT_EQ(list[1], "BF.B");
  EXPECT_EQ(list[2], "BF.A");
  // The new spelling broke the order: the list no longer claims one.
  EXPECT_EQ(list.Order(), soNONE);
}
