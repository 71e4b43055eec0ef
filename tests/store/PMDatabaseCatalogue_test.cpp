// Keys and names, the company catalogue, the index constituents and the
// lookup lists.
#include <gtest/gtest.h>

#include "PMDatabaseFixture.h"

using namespace orv;
using orvtest::PMDatabaseTest;

namespace {

// Builds a catalogue row from a few inputs and derives the rest. The sector is the industry
// divided by 100, and each bit set holds one bit for its id. For example, industry 1001 gives
// sector 10 and bSector 1 << 10 = 1024. Security is fixed at 3, so bSecurity is always 8.
TFCompanies Company(const char* ASymbol, int AExchange, int AIndustry, const char* AName,
                    bool AADR = false) {
  TFCompanies c = TFCompanies::Bare(ASymbol, AName);
  c.Exchange = static_cast<TStockExchange>(AExchange);
  c.idIndustry = static_cast<std::int16_t>(AIndustry);
  // Integer division keeps the hundreds: 1001 and 1002 both land in sector 10, which is what the
  // loaded IBM row is checked against.
  c.idSector = static_cast<std::int16_t>(AIndustry / 100);
  c.idSecurity = 3;
  c.ADR = AADR;
  c.bExchange = static_cast<std::uint16_t>(1u << AExchange);
  c.bSector = static_cast<std::uint16_t>(1u << c.idSector);
  c.bSecurity = 1u << 3;
  return c;
}

// Stores one history row with status ysOK for each symbol. The loads that take a history flag only
// return symbols that have such a row, so the tests call this before checking them.
void AddHistory(TPMDatabase& ADb, std::initializer_list<const char*> ASymbols) {
  TCompanyHistoryList list;
  for (const char* s : ASymbols) {
    TCompanyHistory h;
    h.Symbol = s;
    h.Status = ysOK;
    list.Add(h);
  }
  ADb.SaveHistoryList(list);
}

}  // namespace

// GetKey with false only looks the name up and returns 0 when it is absent, adding nothing. With
// true it inserts once and afterwards returns the same id.
TEST_F(PMDatabaseTest, KeysAndNames) {
  EXPECT_EQ(Db().GetKey(TDBTables::dtWatchLists, "Mine", false), 0);
  EXPECT_EQ(Rows("WatchLists"), 0);
  const int id = Db().GetKey(TDBTables::dtWatchLists, "Mine", true);
  EXPECT_GT(id, 0);
  EXPECT_EQ(Db().GetKey(TDBTables::dtWatchLists, "Mine", true), id);  // no second row
  EXPECT_EQ(Rows("WatchLists"), 1);
  EXPECT_EQ(Db().GetName(TDBTables::dtWatchLists, id), "Mine");
  // An id with no row gives an empty name rather than failing.
  EXPECT_EQ(Db().GetName(TDBTables::dtWatchLists, id + 1), "");
  Db().GetKey(TDBTables::dtWatchLists, "Another", true);
  TStringNumberList items;
  // The count is the number of rows, and the list is ordered by the named column. That puts
  // "Another" first and leaves Numbers(1) holding the id of "Mine".
  EXPECT_EQ(Db().GetNames(items, TDBTables::dtWatchLists, "Name"), 2);
  EXPECT_EQ(items.Strings(0), "Another");
  EXPECT_EQ(items.Numbers(1), id);
}

TEST_F(PMDatabaseTest, CompaniesSaveLoadAndUpdate) {
  TCompanyList list;
  list.Add(Company("MSFT", seNasdaq, 1001, "Microsoft"));
  list.Add(Company("AAPL", seNasdaq, 1002, "Apple"));
  list.Add(Company("IBM", seNYSE, 1001, "IBM", true));
  // A second row with a symbol already in the list is not written, so four entries give three
  // rows.
  list.Add(Company("AAPL", seNYSE, 1, "duplicate symbol: refused"));
  Db().CompaniesSave(list);
  EXPECT_EQ(Rows("Companies"), 3);
  // MSFT was added first, yet AAPL has the lowest rowid, so the save writes the list in symbol
  // order.
  EXPECT_EQ(Text("SELECT Symbol FROM Companies ORDER BY rowid"), "AAPL");
  EXPECT_EQ(Value("SELECT bSecurity FROM Companies WHERE Symbol='IBM'"), 8);
  // A save also stamps the symbols update time that YahooUpdateLoad reports.
  EXPECT_GT(Db().YahooUpdateLoad().LastUpdate_Symbols, 0);

  TCompanyList back;
  ASSERT_TRUE(Db().CompaniesLoad(back, false));
  ASSERT_EQ(back.Count(), 3);
  int index = -1;
  ASSERT_TRUE(back.FindSymbol("IBM", index));
  const TFCompanies& ibm = back[index];
  EXPECT_EQ(ibm.Exchange, seNYSE);
  EXPECT_EQ(ibm.idIndustry, 1001);
  EXPECT_EQ(ibm.idSector, 10);
  EXPECT_EQ(ibm.idSecurity, 3);
  EXPECT_TRUE(ibm.ADR);
  EXPECT_EQ(ibm.Name, "IBM");
  EXPECT_EQ(ibm.bSecurity, 1u);  // the bit sets are not read
  EXPECT_FALSE(back.FindSymbol("XYZ", index));

  // With the history flag, CompaniesLoad returns false when no company matches. After MSFT gets a
  // history, only that row loads.
  EXPECT_FALSE(Db().CompaniesLoad(back, true));  // nothing has a history yet
  AddHistory(Db(), {"MSFT"});
  ASSERT_TRUE(Db().CompaniesLoad(back, true));
  EXPECT_EQ(back.Count(), 1);

  // The embedded double quotes show that the name is written and read back unchanged.
  TFCompanies msft = Company("MSFT", seNYSE, 2002, "Microsoft \"Corp\"");
  // CompanyUpdate rewrites the existing row for the symbol: MSFT moves from Nasdaq to NYSE.
  Db().CompanyUpdate(msft);
  std::string name;
  ASSERT_TRUE(Db().SymbolLoad(name, "MSFT", true));
  EXPECT_EQ(name, "Microsoft \"Corp\"");
  EXPECT_EQ(Value("SELECT Exchange FROM Companies WHERE Symbol='MSFT'"), seNYSE);
  // A failed SymbolLoad also clears the name that was passed in.
  EXPECT_FALSE(Db().SymbolLoad(name, "AAPL", true));  // no history
  EXPECT_EQ(name, "");
  EXPECT_TRUE(Db().SymbolLoad(name, "AAPL", false));
  EXPECT_TRUE(Db().SymbolExists("AAPL", false));
  EXPECT_FALSE(Db().SymbolExists("AAPL", true));
  // Symbols match case-sensitively: "aapl" does not find AAPL.
  EXPECT_FALSE(Db().SymbolExists("aapl", false));
}

TEST_F(PMDatabaseTest, CompaniesAddKeepsExistingRows) {
  TCompanyList list;
  list.Add(Company("AAA", seNYSE, 101, "Original"));
  Db().CompaniesSave(list);
  TCompanyList more;
  more.Add(Company("AAA", seAMEX, 202, "Replacement"));
  more.Add(Company("BBB", seAMEX, 202, "New"));
  // CompaniesAdd inserts only the symbols that are new. AAA keeps its original name, while BBB is
  // written in full.
  Db().CompaniesAdd(more);
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='AAA'"), "Original");
  EXPECT_EQ(Value("SELECT idIndustry FROM Companies WHERE Symbol='BBB'"), 202);
  // The bit sets are written, never left NULL (a NULL hides the row from filtered screens).
  EXPECT_EQ(Value("SELECT bExchange IS NOT NULL AND bSector IS NOT NULL AND bSecurity IS NOT NULL "
                  "FROM Companies WHERE Symbol='BBB'"),
            1);
  // The symbol-only overload inserts bare rows with an empty name. AAA is skipped because it
  // exists, leaving AAA, BBB and CCC.
  TSymbolSortList bare;
  bare.Add("CCC");
  bare.Add("AAA");
  Db().CompaniesAdd(bare);
  EXPECT_EQ(Rows("Companies"), 3);
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='CCC'"), "");
}

// Incomplete means having a history and either an empty name or exchange seNA. NOHIST lacks both
// but has no history, so it is left out.
TEST_F(PMDatabaseTest, IncompleteCompaniesWithAHistory) {
  TCompanyList list;
  list.Add(Company("FULL", seNYSE, 101, "Full"));
  list.Add(Company("NONAME", seNYSE, 101, ""));
  list.Add(Company("NOEXCH", seNA, 101, "x"));
  list.Add(Company("NOHIST", seNA, 0, ""));
  Db().CompaniesSave(list);
  AddHistory(Db(), {"FULL", "NONAME", "NOEXCH"});
  TCompanyList incomplete;
  ASSERT_TRUE(Db().CompaniesLoadIncomplete(incomplete));
  // The load's order is not part of the check, so the result is sorted first.
  incomplete.Sort(ASC);
  ASSERT_EQ(incomplete.Count(), 2);
  EXPECT_EQ(incomplete[0].Symbol, "NOEXCH");
  EXPECT_EQ(incomplete[1].Symbol, "NONAME");
}

TEST_F(PMDatabaseTest, SymbolsOfAnIndustry) {
  TCompanyList list;
  list.Add(Company("AAA", seNYSE, 101, "A"));
  list.Add(Company("BBB", seNasdaq, 101, "B"));
  list.Add(Company("CCC", seNYSE, 102, "C"));
  Db().CompaniesSave(list);
  TSymbolInfoList constituents;
  // Makes BBB the only index constituent, which is what the last argument of Symbols_Load selects
  // on.
  constituents.Add({"BBB", "B Inc.", 0, 0});
  Db().SP500ConstituentsUpdate(constituents);

  TSymbolInfoList symbols;
  // The exchange filter takes "NONE", "ALL" or a parenthesised id list. Each call appends and
  // returns the list's new size: 0, then 2, then 2 + CCC = 3, then 3 + BBB = 4.
  EXPECT_EQ(Db().Symbols_Load(symbols, 101, "NONE", false), 0);
  EXPECT_EQ(Db().Symbols_Load(symbols, 101, "ALL", false), 2);
  EXPECT_EQ(Db().Symbols_Load(symbols, 102, "(1,2)", false), 3);  // appends
  EXPECT_EQ(Db().Symbols_Load(symbols, 101, "ALL", true), 4);
  // The appended entry carries its exchange and industry, not only the symbol.
  EXPECT_EQ(symbols[3].Symbol, "BBB");
  EXPECT_EQ(symbols[3].idExchange, seNasdaq);
  EXPECT_EQ(symbols[3].idIndustry, 101);
}

TEST_F(PMDatabaseTest, SymbolsForAnUpdateIncludeWatchlistSymbols) {
  TCompanyList list;
  list.Add(Company("AAA", seNYSE, 101, "A"));
  Db().CompaniesSave(list);
  // WWW is on two watchlists and AAA is in both the catalogue and a watchlist.
  Db().ExecSQL("INSERT INTO WatchlistDetails VALUES (5, 'WWW'), (6, 'WWW'), (6, 'AAA')");
  TSymbolSortList symbols;
  symbols.Add("stale");
  // The list is cleared first, so "stale" is gone, and each symbol counts once: AAA and WWW give
  // 2.
  EXPECT_EQ(Db().SymbolsLoadForUpdate(symbols), 2);
  symbols.Sort(ASC);
  EXPECT_EQ(symbols[0], "AAA");
  EXPECT_EQ(symbols[1], "WWW");
}

TEST_F(PMDatabaseTest, ConstituentsReplaceTheirTable) {
  TSymbolInfoList sp500;
  sp500.Add({"ZTS", "Zoetis", 0, 0});
  sp500.Add({"A", "Agilent", 0, 0});
  Db().SP500ConstituentsUpdate(sp500);
  sp500.Clear();
  sp500.Add({"MMM", "3M", 0, 0});
  sp500.Add({"A", "Agilent Technologies", 0, 0});
  // The second update replaces the constituent table, so ZTS drops out of the index while A stays.
  // The load returns symbols sorted, so A comes before MMM.
  Db().SP500ConstituentsUpdate(sp500);
  TSymbolSortList symbols;
  EXPECT_EQ(Db().SymbolsSP500Load(symbols), 2);
  EXPECT_EQ(symbols[0], "A");
  EXPECT_EQ(symbols[1], "MMM");
  // Constituents missing from the catalogue were added with their names.
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='ZTS'"), "Zoetis");
  // A catalogue row that already exists keeps its name: the second update does not rename A.
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='A'"), "Agilent");
  EXPECT_GT(Db().YahooUpdateLoad().LastUpdate_SP500Constituents, 0);

  TSymbolInfoList djia;
  djia.Add({"KO", "Coca-Cola", 0, 0});
  // Unlike the S&P 500 update, this one writes no catalogue row, so KO stays unknown to
  // SymbolExists.
  Db().DJIAConstituentsUpdate(djia);
  EXPECT_EQ(Db().SymbolsDJIALoad(symbols), 1);
  EXPECT_EQ(symbols[0], "KO");
  EXPECT_EQ(Db().SymbolExists("KO", false), false);  // no verification for the DJIA
}

TEST_F(PMDatabaseTest, LookupLists) {
  Db().StockExchangeSave();
  // A second save leaves four rows, so the fixed exchange list is replaced rather than appended.
  Db().StockExchangeSave();
  EXPECT_EQ(Db().StockExchangeCount(), 4);
  TStringNumberList exchanges;
  ASSERT_TRUE(Db().StockExchangeLoad(exchanges));
  // AsText writes one "name<tab>number" line per entry, here in id order.
  EXPECT_EQ(exchanges.AsText(),
            "n/a (not available)\t0\nNASDAQ (Nasdaq Stock Exchange)\t1\n"
            "NYSE (New York Stock Exchange)\t2\nAMEX (American Stock Exchange)\t3\n");

  TStringNumberList sectors, industries, securities;
  sectors.AddNumber("Technology", 10);
  sectors.AddNumber("Energy", 3);
  industries.AddNumber("Software", 1002);
  industries.AddNumber("Hardware", 1001);
  industries.AddNumber("Oil & Gas", 301);
  // Each industry row gets idSector = idIndustry / 100, so 301 gives sector 3.
  Db().SectorsAndIndustriesSave(&sectors, &industries);
  EXPECT_EQ(Value("SELECT idSector FROM Industries WHERE idIndustry=301"), 3);
  // Only the given list is replaced.
  TStringNumberList onlySectors;
  onlySectors.AddNumber("Utilities", 4);
  // A null list leaves its table alone: the sectors become one row while the three industries
  // stay.
  Db().SectorsAndIndustriesSave(&onlySectors, nullptr);
  EXPECT_EQ(Db().SectorCount(), 1);
  EXPECT_EQ(Rows("Industries"), 3);
  EXPECT_EQ(Db().IndustriesMaxID(), 1002);

  TStringNumberList loadedSectors, loadedIndustries;
  ASSERT_TRUE(Db().SectorsAndIndustriesLoad(loadedSectors, loadedIndustries));
  EXPECT_EQ(loadedSectors.AsText(), "Utilities\t4\n");
  // Loaded industries come back ordered by id: 301, 1001, 1002.
  EXPECT_EQ(loadedIndustries.AsText(), "Oil & Gas\t301\nHardware\t1001\nSoftware\t1002\n");
  TStringNumberList tech;
  tech.AddNumber("kept", 1);
  // Only industries of sector 10 (1001 and 1002) are added, after the existing "kept" entry, in
  // name order.
  Db().IndustriesLoad(tech, 10);  // appends, ordered by name
  EXPECT_EQ(tech.AsText(), "kept\t1\nHardware\t1001\nSoftware\t1002\n");

  securities.AddNumber("Common Stock", 1);
  securities.AddNumber("ETF", 2);
  Db().SecuritiesSave(securities);
  // Saving twice still gives two rows, so the save replaces the table.
  Db().SecuritiesSave(securities);
  EXPECT_EQ(Db().SecurityCount(), 2);
  TStringNumberList loaded;
  ASSERT_TRUE(Db().SecuritiesLoad(loaded));
  EXPECT_TRUE(loaded.Compare(&securities));
}

// AddNoDuplicates keeps the first row of each symbol. Existing rows win over new ones, and an
// earlier new row wins over a later one. The merged list ends sorted ascending.
TEST(CompanyList, AddNoDuplicatesKeepsTheFirstOfEachSymbol) {
  TCompanyList list;
  list.Add(Company("MMM", 1, 1, "old M"));
  list.Add(Company("AAA", 1, 1, "old A"));
  TCompanyList more;
  more.Add(Company("AAA", 2, 2, "new A"));
  more.Add(Company("ZZZ", 2, 2, "new Z"));
  more.Add(Company("ZZZ", 3, 3, "second Z"));
  list.AddNoDuplicates(more);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Name, "old A");
  EXPECT_EQ(list[1].Name, "old M");
  EXPECT_EQ(list[2].Name, "new Z");
  EXPECT_EQ(list.Order(), ASC);
}

TEST(SymbolSortList, LoadFromFileSkipsLongAndEmptyLines) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("symbols.txt");
  // The file mixes a CRLF line, an empty line, symbols of ten and eleven characters and non-ASCII
  // text.
  orvtest::WriteFileBytes(path, "AAPL\r\n\nBRK.B\nABCDEFGHIJ\nABCDEFGHIJK\nÄÖÜ\n");
  TSymbolSortList list;
  list.Add("old");
  // Loading replaces the old contents and keeps file order, not sorted order. The CR is stripped,
  // the empty line and the eleven-character line are skipped, and the ten-character and non-ASCII
  // lines are kept.
  ASSERT_TRUE(list.LoadFromFile(path));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[0], "AAPL");
  EXPECT_EQ(list[2], "ABCDEFGHIJ");
  EXPECT_EQ(list[3], "ÄÖÜ");
  TSymbol s;
  // NextSymbol walks from the position that NextReset sets, returns each entry once and then
  // false.
  list.NextReset();
  int n = 0;
  while (list.NextSymbol(s)) ++n;
  EXPECT_EQ(n, 4);
  // A missing file gives false and still leaves the list empty.
  EXPECT_FALSE(list.LoadFromFile(dir.File("missing.txt")));
  EXPECT_EQ(list.Count(), 0);
}
