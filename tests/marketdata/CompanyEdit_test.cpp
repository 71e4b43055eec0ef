// The company editor without its dialog: the cursor and search of the entry
// list, the industry box of a sector, and edits that reach the catalogue
// (name, ids and the bit sets the screener filters on).
#include "marketdata/CompanyEdit.h"

#include <gtest/gtest.h>

#include "store/PMDatabaseFixture.h"

namespace {

using namespace orv;

// Adds one bare company per symbol, in the order given. The symbols are deliberately left unsorted
// so the test can check that TParselist::Assign orders them.
void Companies(TCompanyList& AList, std::initializer_list<const char*> ASymbols) {
  for (const char* s : ASymbols) AList.Add(TFCompanies::Bare(s));
}

TEST(ParseList, NavigationIsClampedAndSearchFindsTheFirstNotSmaller) {
  TParselist list;
  // An empty list answers -1 both for a cursor move and for a search, so callers must treat -1 as
  // "no entry".
  EXPECT_EQ(list.Select(psFirst), -1);
  EXPECT_EQ(list.Find("A"), -1);
  // Given unsorted: the list is ordered by symbol.
  TCompanyList source;
  Companies(source, {"MSFT", "AAPL", "GE", "IBM", "BA", "C", "F", "KO", "T", "X", "XOM", "ZION"});
  list.Assign(source);
  ASSERT_EQ(list.Count(), 12);
  EXPECT_EQ(list.Index(), 0);
  EXPECT_EQ(list.Current().Symbol, "AAPL");
  struct TMove {
    TParseSelect Move;
    int Arg;
    int Expect;
  };
  // The cursor carries over from one move to the next, and every result is clamped to 0..11. From
  // 1, +10 gives 11 and a further +1 stays at 11. Then -10 gives 1 and another -10 stops at 0.
  // Absolute 99 lands on the last entry and -3 on the first.
  for (const TMove m :
       {TMove{psRel, 1, 1}, TMove{psRel, 10, 11}, TMove{psRel, 1, 11}, TMove{psRel, -10, 1},
        TMove{psRel, -10, 0}, TMove{psLast, 0, 11}, TMove{psFirst, 0, 0}, TMove{psAbs, 5, 5},
        TMove{psAbs, 99, 11}, TMove{psAbs, -3, 0}})
    EXPECT_EQ(list.Select(m.Move, m.Arg), m.Expect) << m.Move << " " << m.Arg;
  // Lower case is searched in upper case; between symbols the next one is found.
  EXPECT_EQ(list.Find("ge"), 4);  // AAPL BA C F GE
  EXPECT_EQ(list.Find("D"), 3);   // F
  EXPECT_EQ(list.Find(""), 0);
  // A search text above every symbol lands on the last entry rather than -1. The empty text lands
  // on the first.
  EXPECT_EQ(list.Find("ZZZ"), 11);
}

// The cases pin down the sector's range: sector 1 takes 100, 101 and 199 but not 200. A sector
// with no industries in its range, including 0 and 9, still gets the "not available" line with id
// 0 first.
TEST(IndustryBox, ListsTheSectorsRangeAfterNotAvailable) {
  TStringNumberList industries;  // ordered by id
  for (auto [name, id] : std::initializer_list<std::pair<const char*, int>>{
           {"Oil", 100}, {"Gas", 101}, {"Coal", 199}, {"Banks", 200}, {"Chips", 400}})
    industries.AddNumber(name, id);
  struct TCase {
    int Sector;
    std::vector<int> Ids;
  };
  for (const TCase& c : {TCase{1, {0, 100, 101, 199}}, TCase{2, {0, 200}}, TCase{3, {0}},
                         TCase{0, {0}}, TCase{9, {0}}}) {
    TStringNumberList box;
    TCompanyEdit::BuildIndustryBox(industries, c.Sector, box);
    std::vector<int> ids;
    for (int i = 0; i < box.Count(); ++i) ids.push_back(box.Numbers(i));
    EXPECT_EQ(ids, c.Ids) << "sector " << c.Sector;
    EXPECT_EQ(box.Strings(0), "not available");
  }
}

// Seeds two incomplete companies. BBB has every id but an empty name. AAA has a name but no sector
// or industry. The last test shows that Load finds nothing once name, sector, industry and
// exchange are all filled in.
class CompanyEditTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    TStringNumberList sectors, industries, securities;
    sectors.AddNumber("Energy", 1);
    sectors.AddNumber("Empty", 2);
    sectors.AddNumber("Tech", 4);
    industries.AddNumber("Oil", 100);
    industries.AddNumber("Chips", 400);
    industries.AddNumber("Software", 401);
    securities.AddNumber("Stock", 1);
    securities.AddNumber("Fund", 3);
    Db().SectorsAndIndustriesSave(&sectors, &industries);
    Db().SecuritiesSave(securities);
    TCompanyList list;
    TFCompanies a = TFCompanies::Bare("BBB", "");
    a.idSector = 4;
    a.idIndustry = 401;
    a.Exchange = seNYSE;
    a.idSecurity = 3;
    list.Add(a);
    list.Add(TFCompanies::Bare("AAA", "Alpha"));
    Db().CompaniesSave(list);
    Db().ExecSQL("INSERT INTO CompanyHistory (Symbol) VALUES ('AAA'),('BBB');");
  }
  // Reads one integer from a query, so several catalogue columns can be checked as single numbers.
  std::int64_t Value(const std::string& ASql) { return Db().GetTableValue(ASql); }
};

TEST_F(CompanyEditTest, BoxesArePositionedByIdAndEditsReachTheCatalogue) {
  TCompanyEdit edit(Db());
  ASSERT_TRUE(edit.Load());
  ASSERT_EQ(edit.List().Count(), 2);
  EXPECT_EQ(edit.Company().Symbol, "AAA");
  // Load leaves the cursor on AAA, the first by symbol. Moving one step selects BBB, and Show then
  // fills the boxes from that entry.
  edit.List().Select(psRel, 1);
  edit.Show();
  // Ids, not list positions: sector 4 is the third line, security 3 the second.
  EXPECT_EQ(edit.SectorIndex(), 2);
  EXPECT_EQ(edit.SecurityIndex(), 1);
  EXPECT_EQ(edit.ExchangeIndex(), 2);
  // The industry box for sector 4 holds "not available", Chips and Software, so Software (401) is
  // at position 2.
  ASSERT_EQ(edit.IndustryBox().Count(), 3);
  EXPECT_EQ(edit.IndustryIndex(), 2);  // Software
  EXPECT_FALSE(edit.Changed());

  edit.SetName("Beta Corp");
  edit.SetSector(1);
  // Changing the sector clears the industry, because 401 lies outside sector 1's range.
  EXPECT_EQ(edit.Company().idIndustry, 0);
  edit.SetIndustry(100);
  edit.SetExchange(seNasdaq);
  edit.SetSecurity(1);
  EXPECT_TRUE(edit.Changed());
  edit.Apply();
  EXPECT_FALSE(edit.Changed());
  EXPECT_EQ(Db().GetTableString("SELECT Name FROM Companies WHERE Symbol='BBB'"), "Beta Corp");
  // Packs both ids into one number: sector 1 and industry 100 give 1*1000+100 = 1100.
  EXPECT_EQ(Value("SELECT idSector*1000+idIndustry FROM Companies WHERE Symbol='BBB'"), 1100);
  // The screener's bit sets follow the ids.
  EXPECT_EQ(Value("SELECT bSector FROM Companies WHERE Symbol='BBB'"), 1 << 1);
  EXPECT_EQ(Value("SELECT bExchange FROM Companies WHERE Symbol='BBB'"), 1 << seNasdaq);
  EXPECT_EQ(Value("SELECT bSecurity FROM Companies WHERE Symbol='BBB'"), 1 << 1);
  // Apply also updates the entry held in the editor's list, not only the database row.
  EXPECT_EQ(edit.List().Current().Name, "Beta Corp");
}

TEST_F(CompanyEditTest, ASectorWithoutIndustriesLeavesNotAvailableAndDiscardRestores) {
  TCompanyEdit edit(Db());
  ASSERT_TRUE(edit.Load());
  // Sector 2 ("Empty") has no industries in its range, so the box holds only its first line.
  edit.SetSector(2);
  ASSERT_EQ(edit.IndustryBox().Count(), 1);
  EXPECT_EQ(edit.IndustryBox().Strings(0), "not available");
  EXPECT_EQ(edit.Company().idIndustry, 0);
  EXPECT_EQ(edit.IndustryIndex(), 0);
  // Discard drops the unapplied sector change. The database never saw it, because Apply was not
  // called.
  edit.Discard();
  EXPECT_FALSE(edit.Changed());
  EXPECT_EQ(edit.Company().idSector, 0);
  EXPECT_EQ(Value("SELECT idSector FROM Companies WHERE Symbol='AAA'"), 0);
}

TEST_F(CompanyEditTest, NothingToEditWhenEveryEntryIsComplete) {
  Db().ExecSQL("UPDATE Companies SET Name='N', idSector=1, idIndustry=100, Exchange=1;");
  TCompanyEdit edit(Db());
  EXPECT_FALSE(edit.Load());
}

}  // namespace
