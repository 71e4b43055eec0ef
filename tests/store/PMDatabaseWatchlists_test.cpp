// Watch lists, their summaries and the screening query, against a small
// catalogue with company histories.
#include <gtest/gtest.h>

#include <cstring>

#include "PMDatabaseFixture.h"

using namespace orv;

namespace {

// One catalogue row of the fixture. Exchange, Sector and Security serve both as ids and as bit
// positions in the mask columns.
struct TFixtureCompany {
  const char* Symbol;
  int Exchange;
  int Sector;
  int Security;
  bool ADR;
  int Status;  // -1: no stored history
};

// Tech = {AAA, CCC, DDD, EEE}; DDD has no history; CCC and FFF are not active.
constexpr TFixtureCompany kCatalogue[] = {
    {"AAA", 1, 1, 0, false, 0},  {"BBB", 2, 2, 1, true, 0}, {"CCC", 3, 1, 1, false, 1},
    {"DDD", 1, 3, 0, false, -1}, {"EEE", 2, 2, 2, true, 0}, {"FFF", 1, 1, 0, false, 1},
};

// SetUp saves the six companies, a history for each one with Status 0 or above, and the Tech list;
// FTech keeps that list's id for the tests.
class WatchlistTest : public orvtest::PMDatabaseTest {
 protected:
  int FTech = 0;

  void SetUp() override {
    PMDatabaseTest::SetUp();
    TCompanyList companies;
    TCompanyHistoryList histories;
    for (const TFixtureCompany& f : kCatalogue) {
      TFCompanies c = TFCompanies::Bare(f.Symbol, std::string("Company ") + f.Symbol);
      c.Exchange = static_cast<TStockExchange>(f.Exchange);
      c.idSector = static_cast<std::int16_t>(f.Sector);
      // The industry id is derived from the sector, so sector 1 gives 101, which CompaniesOfAList
      // reads back for CCC.
      c.idIndustry = static_cast<std::int16_t>(f.Sector * 100 + 1);
      c.idSecurity = static_cast<std::int16_t>(f.Security);
      c.ADR = f.ADR;
      // Each mask column holds one bit for the company's value, e.g. exchange 3 gives 1 << 3 = 8,
      // so a screening mask matches by AND.
      c.bExchange = static_cast<std::uint16_t>(1u << f.Exchange);
      c.bSector = static_cast<std::uint16_t>(1u << f.Sector);
      c.bSecurity = 1u << f.Security;
      companies.Add(c);
      if (f.Status >= 0) {
        TCompanyHistory h;
        h.Symbol = f.Symbol;
        h.Status = static_cast<TYahooStatus>(f.Status);
        h.DateStart = TTradeDate(700);
        // The histories span trade dates 700 to 20000; only their Status matters to these tests.
        h.DateEnd = TTradeDate(20000);
        histories.Add(h);
      }
    }
    Db().CompaniesSave(companies);
    Db().SaveHistoryList(histories);
    // The symbols are given out of order; the save stores them sorted, as the next test reads
    // back.
    FTech = Db().WatchlistSave("Tech", *Symbols({"EEE", "AAA", "DDD", "CCC"}));
    ASSERT_GT(FTech, 0);
  }

  // The list is returned by pointer and dereferenced at the call site; the temporary lives until
  // the end of that full statement.
  static std::unique_ptr<TSymbolSortList> Symbols(std::initializer_list<const char*> ASymbols) {
    auto list = std::make_unique<TSymbolSortList>();
    for (const char* s : ASymbols) list->Add(s);
    return list;
  }
  // Sorts the list in place before joining, so the expectations do not depend on the order the
  // load returned.
  static std::string Joined(TSymbolSortList& AList) {
    AList.Sort(ASC);
    std::string out;
    for (const TSymbol& s : AList) out += (out.empty() ? "" : ",") + s;
    return out;
  }
  // This overload does not sort, so it shows the order the load produced.
  static std::string Joined(const TSymbolInfoList& AList) {
    std::string out;
    for (const TSymbolInfo& s : AList) out += (out.empty() ? "" : ",") + s.Symbol;
    return out;
  }
};

}  // namespace

TEST_F(WatchlistTest, SaveSortsCountsAndAddsUnknownSymbolsToTheCatalogue) {
  // Size holds the number of symbols saved, four for Tech.
  EXPECT_EQ(Value("SELECT Size FROM WatchLists WHERE idWatchlist=" + std::to_string(FTech)), 4);
  EXPECT_EQ(Text("SELECT group_concat(Symbol) FROM (SELECT Symbol FROM WatchlistDetails "
                 "ORDER BY rowid)"),
            "AAA,CCC,DDD,EEE");
  // ZZZ is not in the catalogue, so the save also inserts it as a bare company.
  const int id = Db().WatchlistSave("New one", *Symbols({"ZZZ", "AAA"}));
  EXPECT_GT(id, FTech);
  EXPECT_EQ(Db().WatchlistID("New one"), id);
  EXPECT_EQ(Db().WatchlistName(id), "New one");
  // The unknown symbol is now a bare catalogue row with the "all" bits.
  EXPECT_EQ(Value("SELECT bExchange=1 AND bSector=1 AND bSecurity=1 AND Exchange=0 FROM Companies "
                  "WHERE Symbol='ZZZ'"),
            1);
  // Saving again replaces the symbols.
  EXPECT_EQ(Db().WatchlistSave("New one", *Symbols({"BBB"})), id);
  // The details now hold only BBB, and the stored size follows.
  TSymbolSortList details;
  ASSERT_TRUE(Db().WatchlistDetails(details, id));
  EXPECT_EQ(Joined(details), "BBB");
  EXPECT_EQ(Db().WatchlistSize(id, false), 1);
}

TEST_F(WatchlistTest, TheGeneralWatchlistHasNoRows) {
  // The general watchlist has the fixed key -1 and no row of its own; WatchLists still holds only
  // Tech.
  EXPECT_EQ(Db().GetKey(TDBTables::dtWatchLists, "General watchlist", true), -1);
  EXPECT_EQ(Rows("WatchLists"), 1);
  EXPECT_EQ(Db().WatchlistID("General watchlist"), -1);
  EXPECT_EQ(Db().WatchlistName(-1), "General watchlist");
  // Saving under the general name stores nothing and returns -1; the detail rows stay Tech's four.
  EXPECT_EQ(Db().WatchlistSave("General watchlist", *Symbols({"QQQ"})), -1);
  EXPECT_EQ(Rows("WatchlistDetails"), 4);
  // An unknown id yields an empty name, and an unknown name yields the id 0.
  EXPECT_EQ(Db().WatchlistName(12345), "");
  EXPECT_EQ(Db().WatchlistID("Unknown"), 0);
}

TEST_F(WatchlistTest, DeleteRemovesTheListAndItsSymbols) {
  // Deleting an unknown name or the general list removes nothing.
  Db().WatchlistDelete("Unknown");
  Db().WatchlistDelete("General watchlist");
  EXPECT_EQ(Rows("WatchLists"), 1);
  // Deleting Tech removes its row and all four of its detail rows.
  Db().WatchlistDelete("Tech");
  EXPECT_EQ(Rows("WatchLists"), 0);
  EXPECT_EQ(Rows("WatchlistDetails"), 0);
}

TEST_F(WatchlistTest, NamesOfAllLists) {
  Db().WatchlistSave("Alpha", *Symbols({"AAA"}));
  TStringNumberList names;
  // Fills in the name and id of every stored list, sorted by name, and returns how many there are.
  EXPECT_EQ(Db().WatchlistName(names), 2);
  EXPECT_EQ(names.Strings(0), "Alpha");
  EXPECT_EQ(names.Strings(1), "Tech");
  EXPECT_EQ(names.Numbers(1), FTech);
}

TEST_F(WatchlistTest, GameplansThatUseTheList) {
  TGameplanRow plan;
  // Clears the blob, then copies the four bytes of the id to its start in host byte order.
  auto setId = [&](std::int32_t id) {
    plan.Watchlist.Bytes.fill(0);
    std::memcpy(plan.Watchlist.Bytes.data(), &id, 4);
  };
  plan.Name = "Uses Tech";
  setId(FTech);
  Db().GameplanSave(plan, true);
  plan.Name = "Uses another";
  // FTech + 1 names no list, so this plan matches neither Tech nor any other name.
  setId(FTech + 1);
  Db().GameplanSave(plan, true);
  // Id 0 is "no list", as the tutorial plans carry it: no name matches it.
  plan.Name = "Uses none";
  setId(0);
  Db().GameplanSave(plan, true);
  // A plan whose watch-list blob has an older size does not count.
  Db().ExecSQL("INSERT INTO Gameplans (idGameplan, Name, Watchlist) VALUES (99, 'Old', ?)",
               TBlobRef{plan.Watchlist.Bytes.data(), 12});
  // Only the plan whose blob starts with Tech's id is returned.
  std::vector<std::string> names;
  ASSERT_TRUE(Db().WatchlistGameplans("Tech", names));
  EXPECT_EQ(names, std::vector<std::string>{"Uses Tech"});
  // An unknown list name returns false and leaves the vector empty.
  EXPECT_FALSE(Db().WatchlistGameplans("Unknown", names));
  EXPECT_TRUE(names.empty());
}

// A plan keeps naming a deleted list's id; a new list must not take it over,
// or the plan would silently run on the new list.
TEST_F(WatchlistTest, ANewListNeverTakesAnIdThatAStoredPlanNames) {
  const int other = Db().WatchlistSave("Other", *Symbols({"AAA"}));
  TGameplanRow plan;
  plan.Name = "Uses Other";
  std::memcpy(plan.Watchlist.Bytes.data(), &other, 4);
  Db().GameplanSave(plan, true);
  Db().WatchlistDelete("Other");
  // The deleted list's id is not reused: the new list gets a higher one, so the plan naming the
  // old id does not resolve to it.
  const int next = Db().WatchlistSave("Next", *Symbols({"BBB"}));
  EXPECT_GT(next, other);
  std::vector<std::string> names;
  EXPECT_FALSE(Db().WatchlistGameplans("Next", names));
  // Saving an existing name keeps its id; an empty name stores nothing.
  EXPECT_EQ(Db().WatchlistSave("Next", *Symbols({"CCC"})), next);
  // An empty name stores nothing and returns 0, so WatchLists holds only Tech and Next.
  EXPECT_EQ(Db().WatchlistSave("", *Symbols({"CCC"})), 0);
  EXPECT_EQ(Rows("WatchLists"), 2);
}

TEST_F(WatchlistTest, SymbolsWithAStoredHistory) {
  TSymbolSortList list;
  // Without not-active symbols Tech gives AAA and EEE: CCC is not active and DDD has no history.
  Db().WatchlistLoad(list, FTech, false);
  EXPECT_EQ(Joined(list), "AAA,EEE");
  Db().WatchlistLoad(list, FTech, true);
  EXPECT_EQ(Joined(list), "AAA,CCC,EEE");
  // Id -1 reads the whole catalogue. DDD never appears, because only symbols with a stored history
  // are returned.
  Db().WatchlistLoad(list, -1, false);
  EXPECT_EQ(Joined(list), "AAA,BBB,EEE");
  Db().WatchlistLoad(list, -1, true);
  EXPECT_EQ(Joined(list), "AAA,BBB,CCC,EEE,FFF");
  // Id 0 names no list and yields an empty result.
  Db().WatchlistLoad(list, 0, true);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(WatchlistTest, CompaniesOfAList) {
  TSymbolInfoList list;
  // The company rows include DDD even without a history, in symbol order, so list[1] is CCC with
  // industry 101 and exchange 3.
  ASSERT_TRUE(Db().WatchlistLoad(list, FTech));
  EXPECT_EQ(Joined(list), "AAA,CCC,DDD,EEE");
  EXPECT_EQ(list[1].Name, "Company CCC");
  EXPECT_EQ(list[1].idIndustry, 101);
  EXPECT_EQ(list[1].idExchange, 3);
  ASSERT_TRUE(Db().WatchlistLoad(list, -1));
  EXPECT_EQ(list.Count(), 6);
  // Id 0 makes the load fail.
  EXPECT_FALSE(Db().WatchlistLoad(list, 0));
}

struct ItemCase {
  bool General;
  TWatchlistSummaryItem Item;
  const char* Expected;
  friend std::ostream& operator<<(std::ostream& os, const ItemCase& c) {
    return os << (c.General ? "general" : "list") << " item " << static_cast<int>(c.Item);
  }
};

class WatchlistItemTest : public WatchlistTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(WatchlistItemTest, CompaniesCountedByOneSummaryItem) {
  const ItemCase& c = GetParam();
  // DDD and FFF carry error code -7 with the reason Timeout, while BBB has only status 404.
  TFUpdateError timeout{"DDD", -7, 0, "Timeout", 0};
  TFUpdateError notFound{"BBB", 0, 404, "Not Found", 0};
  TFUpdateError otherTimeout{"FFF", -7, 0, "Timeout", 0};
  TUpdateErrorList errors;
  errors.Add(timeout);
  errors.Add(notFound);
  errors.Add(otherTimeout);
  Db().UpdateErrorsSave(errors);
  TSymbolInfoList list;
  // Loads the companies counted by one summary item, either from Tech or, for General, from the
  // whole catalogue.
  Db().WatchlistLoad(list, c.General ? -1 : FTech, c.Item);
  EXPECT_EQ(Joined(list), c.Expected);
}

// FFF's time-out shows only in the general list because FFF is not in Tech, and BBB's 404 is never
// counted as a time-out.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchlistItemTest,
    ::testing::Values(ItemCase{false, wsSize, "AAA,CCC,DDD,EEE"},
                      ItemCase{true, wsSize, "AAA,BBB,CCC,DDD,EEE,FFF"},
                      ItemCase{false, wsActive, "AAA,EEE"}, ItemCase{true, wsActive, "AAA,BBB,EEE"},
                      ItemCase{false, wsNotActive, "CCC"}, ItemCase{true, wsNotActive, "CCC,FFF"},
                      ItemCase{false, wsNoData, "DDD"}, ItemCase{true, wsNoData, "DDD"},
                      ItemCase{false, wsADR, "EEE"}, ItemCase{true, wsADR, "BBB,EEE"},
                      ItemCase{false, wsTimeOuts, "DDD"}, ItemCase{true, wsTimeOuts, "DDD,FFF"}));

TEST_F(WatchlistTest, SummaryCounts) {
  // Ten symbols: six active, two not active, two without data.
  TCompanyHistoryList histories;
  // Ten new symbols S0 to S9: S0 to S5 are active, S6 and S7 are not active, and S8 and S9 have no
  // history.
  TSymbolSortList symbols;
  for (int i = 0; i < 10; ++i) {
    const std::string s = "S" + std::to_string(i);
    symbols.Add(s);
    if (i < 8) {
      TCompanyHistory h;
      h.Symbol = s;
      h.Status = i < 6 ? ysOK : ysNotActive;
      histories.Add(h);
    }
  }
  // The general counts below reflect only these eight histories, so after this save none of the
  // fixture's histories are counted.
  Db().SaveHistoryList(histories);
  // The ten unknown symbols become bare catalogue rows, bringing the catalogue to 16.
  const int id = Db().WatchlistSave("Ten", symbols);
  // AAA is not in Ten, so only S1 and S2 count towards wsADR.
  Db().ExecSQL("UPDATE Companies SET ADR=1 WHERE Symbol IN ('S1', 'S2', 'AAA')");
  TWatchlistSummary summary{};
  ASSERT_TRUE(Db().WatchlistSummary(summary, id));
  EXPECT_EQ(summary[wsSize], 10);
  EXPECT_EQ(summary[wsActive], 6);
  EXPECT_EQ(summary[wsNotActive], 2);
  EXPECT_EQ(summary[wsNoData], 2);
  EXPECT_EQ(summary[wsADR], 2);
  EXPECT_EQ(summary[wsTimeOuts], 0);
  // With true the size counts only symbols holding a history, 8 of the 10.
  EXPECT_EQ(Db().WatchlistSize(id, true), 8);

  ASSERT_TRUE(Db().WatchlistSummary(summary, -1));
  EXPECT_EQ(summary[wsSize], 16);  // every catalogue company
  EXPECT_EQ(summary[wsActive], 6);
  EXPECT_EQ(summary[wsNotActive], 2);
  // No data covers the six fixture companies plus S8 and S9: 16 - 8 = 8.
  EXPECT_EQ(summary[wsNoData], 8);
  EXPECT_EQ(Db().WatchlistSize(-1, true), 8);
}

// ---------------------------------------------------------------- screening query

struct QueryCase {
  const char* Name;
  bool General;
  bool IncludeNotActive;
  bool Filters;
  std::uint16_t Exchanges;
  std::uint16_t Sectors;
  std::uint32_t Securities;
  const char* Expected;
  friend std::ostream& operator<<(std::ostream& os, const QueryCase& c) { return os << c.Name; }
};

class WatchlistQueryTest : public WatchlistTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(WatchlistQueryTest, SelectsTheScreenedSymbols) {
  const QueryCase& c = GetParam();
  TGPWatchlist w;
  // With GWLSelected the id is not consulted; 0 marks no list here.
  w.id = c.General ? 0 : FTech;
  w.GWLSelected = c.General;
  w.IncludeNotActive = c.IncludeNotActive;
  w.FiltersSelected = c.Filters;
  // The initializer order is sectors, exchanges, securities, as the worked example's query shows.
  w.Filters = {c.Sectors, c.Exchanges, c.Securities};
  TSymbolSortList list;
  // The load returns the number of symbols, and the count query must agree with it.
  const int n = Db().WatchlistLoad(list, w);
  EXPECT_EQ(Joined(list), c.Expected);
  EXPECT_EQ(Db().WatchlistSize(w), n);
}

// 0x7FFF sets bits 0 to 14 and 0x7FFFFFFF sets bits 0 to 30, so every value in the fixture passes
// these masks.
constexpr std::uint16_t kAll16 = 0x7FFF;
constexpr std::uint32_t kAll32 = 0x7FFFFFFF;

// In the fixture, AAA and FFF are on exchange 1, sector 1 holds AAA, CCC and FFF, and security 1
// holds BBB and CCC. Within Tech, CCC (exchange 3, sector 1) and EEE (exchange 2, sector 2) pass
// the last list case. An exchange mask of 0 passes nothing because (bExchange & 0)>0 is never
// true.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchlistQueryTest,
    ::testing::Values(
        QueryCase{"general_active", true, false, false, 0, 0, 0, "AAA,BBB,EEE"},
        QueryCase{"general_all", true, true, false, 0, 0, 0, "AAA,BBB,CCC,EEE,FFF"},
        QueryCase{"list_active", false, false, false, 0, 0, 0, "AAA,EEE"},
        QueryCase{"list_all", false, true, false, 0, 0, 0, "AAA,CCC,EEE"},
        QueryCase{"nasdaq", true, true, true, 1 << seNasdaq, kAll16, kAll32, "AAA,FFF"},
        QueryCase{"sector1", true, true, true, kAll16, 1 << 1, kAll32, "AAA,CCC,FFF"},
        QueryCase{"security1", true, true, true, kAll16, kAll16, 1 << 1, "BBB,CCC"},
        QueryCase{"list_nyse_amex_sectors12", false, true, true, (1 << seNYSE) | (1 << seAMEX),
                  (1 << 1) | (1 << 2), kAll32, "CCC,EEE"},
        QueryCase{"no_exchange", true, false, true, 0, kAll16, kAll32, ""}),
    [](const ::testing::TestParamInfo<QueryCase>& i) { return std::string(i.param.Name); });

// A list id without IncludeNotActive joins the list's details with CompanyHistory at Status=0.
// Each filter becomes an AND of its mask column with the given bits, here bExchange & 6.
TEST(WatchlistQueryText, WorkedExample) {
  TGPWatchlist w;
  w.id = 7;
  w.FiltersSelected = true;
  w.Filters = {32767, 6, 2147483647};
  EXPECT_EQ(TPMDatabase::WatchlistQuery(w, false),
            "SELECT Symbol FROM Companies WHERE Symbol IN (SELECT WatchlistDetails.Symbol FROM "
            "WatchlistDetails INNER JOIN CompanyHistory ON WatchlistDetails.Symbol="
            "CompanyHistory.Symbol WHERE idWatchlist=7 AND Status=0) AND ((bExchange & 6)>0) AND "
            "((bSector & 32767)>0) AND ((bSecurity & 2147483647)>0);");
  w.GWLSelected = true;
  w.IncludeNotActive = true;
  w.FiltersSelected = false;
  // For the general list with not-active symbols, the subquery takes every symbol in
  // CompanyHistory. The true argument asks for COUNT(*), and with no filters the text keeps a
  // space before the semicolon.
  EXPECT_EQ(TPMDatabase::WatchlistQuery(w, true),
            "SELECT COUNT(*) FROM Companies WHERE Symbol IN (SELECT Symbol FROM CompanyHistory) ;");
}
