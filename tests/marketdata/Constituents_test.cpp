/*
 * Tests the reading of the S&P 500 and Dow Jones member lists from encyclopedia articles. THTML
 * walks a page by literal tags: a table is found by a reference inside its opening tag, then rows,
 * cells and links are taken in turn, each search staying inside its enclosing element. ScanSnP500
 * and ScanDJIA turn saved article fixtures into symbol lists in a provider's spelling, and
 * SafeSymbol rejects any symbol that is not a plain ticker. The update tests serve the fixtures
 * from a local catalogue server whose address is put in the wikipedia URL variable. They check
 * that a download stores both lists, that a page without members leaves the stored lists in place,
 * and that the tutorial watchlist is refreshed only if the user already has it.
 */
#include "marketdata/Constituents.h"

#include <gtest/gtest.h>

#include "marketdata/HTML.h"
#include "store/PMDatabaseFixture.h"
#include "support/CatalogueServer.h"
#include "support/ScopedEnv.h"

namespace {

using namespace orv;
using orvtest::CatalogueServer;

// The server sees the decoded path of "/wiki/List_of_S%26P_500_companies".
const std::string kSP500Path = "/wiki/List_of_S&P_500_companies";
// The update fetches each article at its path under the base URL held in FEnv.
const std::string kDJIAPath = "/wiki/Dow_Jones_Industrial_Average";

// Reads a saved page as raw bytes from the constituents fixture folder.
std::string Fixture(const std::string& AName) {
  return orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/constituents/" + AName));
}

// Gives the name of the first entry with that symbol. When no entry matches, it gives the
// "<absent>" marker, so a missing symbol shows up readably in a failed expectation.
std::string NameOf(const TSymbolInfoList& AList, const std::string& ASymbol) {
  for (const auto& s : AList)
    if (s.Symbol == ASymbol) return s.Name;
  return "<absent>";
}

TEST(THTML, TagsMatchLiterallyAndStayInsideTheirElement) {
  // The first table has the reference only as text, outside its opening tag. The last row lies
  // after the second table's end tag.
  THTML h = THTML::OfText(
      "<table id=\"x\"><tr><td>a</td></tr></table>"
      "<table class=\"constituents\"><tr class=\"r\"><td>skipped</td></tr>"
      "<tr><td>plain</td><td><a href=\"/p\">P &amp; Q</a></td></tr></table>"
      "<tr><td><a href=\"/o\">outside</a></td></tr>");
  ASSERT_TRUE(h.FindTable("constituents"));
  ASSERT_TRUE(h.NextRow());  // the row with attributes is no "<tr>"
  ASSERT_TRUE(h.NextCell());
  EXPECT_FALSE(h.NextLink());  // the first cell has no link: none borrowed from the next cell
  EXPECT_EQ(h.LinkData(), "");
  ASSERT_TRUE(h.NextCell());
  ASSERT_TRUE(h.NextLinkHref());
  // LinkData gives the link's inner text as it stands, so entities stay encoded here. The scanner
  // tests below show that names come out decoded.
  EXPECT_EQ(h.LinkData(), "P &amp; Q");
  EXPECT_FALSE(h.NextCell());
  EXPECT_FALSE(h.NextRow());  // the row after the table's end is out of reach
  EXPECT_FALSE(h.FindTable("missing"));
  // The reference counts only inside the opening tag.
  EXPECT_FALSE(THTML::OfText("<table id=\"a\"><tr><td>constituents</td></tr></table>")
                   .FindTable("constituents"));
}

TEST(THTML, NextTableAnswersWhetherItFoundOne) {
  THTML h = THTML::OfText("<table><tr><td>1</td></tr></table><table><tr><td>2</td></tr></table>");
  // Each call moves to the next table and answers true. It answers false once no table is left.
  EXPECT_TRUE(h.NextTable());
  EXPECT_TRUE(h.NextTable());
  EXPECT_FALSE(h.NextTable());
}

TEST(Constituents, SavedArticleGives503MembersInTheProvidersSpelling) {
  TSymbolInfoList yahoo, csi;
  // The same page is scanned for two providers, and only the spelling of class shares differs:
  // BRK-B for Yahoo, BRK.B for CSI.
  TSP500_Constituents::ScanSnP500(Fixture("sp500.html"), prYahoo, yahoo);
  TSP500_Constituents::ScanSnP500(Fixture("sp500.html"), prCSI, csi);
  EXPECT_EQ(yahoo.Count(), 503);
  EXPECT_EQ(NameOf(yahoo, "T"), "AT&T");
  EXPECT_EQ(NameOf(yahoo, "MCD"), "McDonald's");
  EXPECT_EQ(NameOf(yahoo, "MMM"), "3M");
  EXPECT_EQ(NameOf(yahoo, "BRK-B"), "Berkshire Hathaway");
  EXPECT_EQ(NameOf(yahoo, "BRK.B"), "<absent>");
  EXPECT_EQ(NameOf(csi, "BRK.B"), "Berkshire Hathaway");
  // No name may keep an encoded ampersand.
  for (const auto& s : yahoo) EXPECT_EQ(s.Name.find("&amp;"), std::string::npos) << s.Symbol;
}

TEST(Constituents, HandMadeDJIAPageGives30) {
  TSymbolInfoList list;
  TSP500_Constituents::ScanDJIA(Fixture("djia.html"), prYahoo, list);
  EXPECT_EQ(list.Count(), 30);
  EXPECT_EQ(NameOf(list, "JNJ"), "Johnson & Johnson");
  EXPECT_EQ(NameOf(list, "MCD"), "McDonald's");
  EXPECT_EQ(NameOf(list, "NYSE"), "<absent>");
}

TEST(Constituents, RowsWithAttributesAndHostileSymbolsGiveNothing) {
  std::string page = Fixture("sp500.html");
  std::string withAttributes = page;
  // The search resumes at the replaced spot. The replacement does not contain "<tr>", so the loop
  // cannot find the same place again.
  for (std::size_t p = 0; (p = withAttributes.find("<tr>", p)) != std::string::npos;)
    withAttributes.replace(p, 4, "<tr class=\"r\">");
  TSymbolInfoList list;
  TSP500_Constituents::ScanSnP500(withAttributes, prYahoo, list);
  // Because rows match only the literal "<tr>", a page whose rows all carry attributes yields no
  // members at all.
  EXPECT_EQ(list.Count(), 0);

  // The rows reject a path climb, a space, query characters, an eleven-character symbol and lower
  // case with a double dot. They also reject a row whose symbol cell has no link. Only GOOD.A
  // passes, with its dot kept under CSI spelling.
  const std::string hostile =
      "<table id=\"constituents\">"
      "<tr><td><a href=\"x\">../../etc</a></td><td><a href=\"y\">A</a></td></tr>"
      "<tr><td><a href=\"x\">A B</a></td><td><a href=\"y\">B</a></td></tr>"
      "<tr><td><a href=\"x\">X?Y=1</a></td><td><a href=\"y\">C</a></td></tr>"
      "<tr><td><a href=\"x\">ABCDEFGHIJK</a></td><td><a href=\"y\">D</a></td></tr>"
      "<tr><td><a href=\"x\">a..b</a></td><td><a href=\"y\">E</a></td></tr>"
      "<tr><td><a href=\"x\">GOOD.A</a></td><td><a href=\"y\">F</a></td></tr>"
      "<tr><td>no link</td><td><a href=\"y\">Springfield</a></td></tr>"
      "</table>";
  list.Clear();
  TSP500_Constituents::ScanSnP500(hostile, prCSI, list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Symbol, "GOOD.A");
}

TEST(SafeSymbol, AcceptsOnlyPlainTickers) {
  // Ten characters is the most allowed. Upper-case letters, '.', '-', '^' and '@' pass.
  for (const char* ok : {"A", "BRK.B", "BRK-B", "^GSPC", "@DJIA-I", "ABCDEFGHIJ"})
    EXPECT_TRUE(SafeSymbol(ok)) << ok;
  // Rejected are the empty text, doubled dots, lower case, slashes, backslashes, spaces and the
  // percent sign.
  for (const char* bad : {"", "ABCDEFGHIJK", "..", "A..B", "a", "A/B", "A B", "A%2F", "A\\B"})
    EXPECT_FALSE(SafeSymbol(bad)) << bad;
}

class ConstituentsUpdate : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    // Clears the pages the shared catalogue server holds, so no test sees another test's articles.
    CatalogueServer().Reset();
  }
  // The member is built before each test body runs, so every download in the fixture goes to the
  // local server.
  orvtest::TScopedEnv FEnv{"ORVANDEL_URL_WIKIPEDIA", CatalogueServer().Url("")};
};

TEST_F(ConstituentsUpdate, StoresBothListsFromTheArticles) {
  // Choosing Yahoo as the provider makes the stored symbols use its spelling, as in BRK-B below.
  Db().ProviderSave(prYahoo);
  CatalogueServer().Put(kSP500Path, Fixture("sp500.html"));
  CatalogueServer().Put(kDJIAPath, Fixture("djia.html"));
  TSP500_Constituents c(Db());
  EXPECT_EQ(c.UpdateSnP500(), 503);
  EXPECT_EQ(c.UpdateDJIA(), 30);
  EXPECT_EQ(Rows("SP500_Constituents"), 503);
  EXPECT_EQ(Rows("DJIA_Constituents"), 30);
  EXPECT_EQ(Text("SELECT Name FROM SP500_Constituents WHERE Symbol='BRK-B'"), "Berkshire Hathaway");
  EXPECT_FALSE(TSP500_Constituents::Execute(Db()));
}

TEST_F(ConstituentsUpdate, APageWithoutMembersKeepsTheStoredLists) {
  Db().ProviderSave(prYahoo);
  CatalogueServer().Put(kSP500Path, Fixture("sp500.html"));
  CatalogueServer().Put(kDJIAPath, Fixture("djia.html"));
  TSP500_Constituents c(Db());
  ASSERT_EQ(c.UpdateSnP500(), 503);
  ASSERT_EQ(c.UpdateDJIA(), 30);
  // The S&P page still has the table, but its only row carries attributes. The DJIA page has no
  // table at all.
  CatalogueServer().Put(kSP500Path,
                        "<html><table id=\"constituents\"><tr class=\"x\"></tr></table>");
  CatalogueServer().Put(kDJIAPath, "<html>redesigned</html>");
  // An empty scan answers -1 and gives a Reason mentioning that the lists were kept.
  EXPECT_EQ(c.UpdateSnP500(), -1);
  EXPECT_NE(c.Reason().find("kept"), std::string::npos);
  EXPECT_EQ(c.UpdateDJIA(), -1);
  // An explicit URL overrides the article address. A failed download also answers -1, with a
  // different Reason.
  EXPECT_EQ(c.UpdateSnP500(CatalogueServer().Url("/missing")), -1);
  EXPECT_NE(c.Reason().find("could not download"), std::string::npos);
  EXPECT_EQ(Rows("SP500_Constituents"), 503);
  EXPECT_EQ(Rows("DJIA_Constituents"), 30);
}

// The tutorials' S&P 500 list follows a download, but only once the user has it.
TEST_F(ConstituentsUpdate, TheTutorialListFollowsTheMembersOnlyWhenItExists) {
  Db().ProviderSave(prYahoo);
  CatalogueServer().Put(kSP500Path, Fixture("sp500.html"));
  TSP500_Constituents c(Db());
  ASSERT_EQ(c.UpdateSnP500(), 503);
  // The first update does not create the tutorial list; id 0 means no such watchlist.
  EXPECT_EQ(Db().WatchlistID("T: SnP500"), 0);
  TSymbolSortList old;
  old.Add("GONE");
  // The user's list holds a stale symbol, which lets the test see whether the next update replaces
  // the contents.
  const int id = Db().WatchlistSave("T: SnP500", old);
  ASSERT_EQ(c.UpdateSnP500(), 503);
  // The list keeps its id and now holds exactly the 503 members; the stale symbol is removed.
  EXPECT_EQ(Db().WatchlistID("T: SnP500"), id);
  EXPECT_EQ(Db().WatchlistSize(id, false), 503);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM WatchlistDetails WHERE Symbol='GONE'"), 0);
}

}  // namespace
