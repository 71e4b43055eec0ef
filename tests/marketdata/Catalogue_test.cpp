/*
 * Tests the vendor catalogue: the hex cipher of TEnDecrypt and its environment settings, the stamp
 * file read by TDBDates, the loading of sectors, industries and security types by
 * TSectorAndIndustry, and the merge of the company list into the database by TCompanies. A test
 * server serves the three vendor files under /vendor, and the fixture points
 * ORVANDEL_URL_VENDOR_DATA at it. Serve writes a stamp file and the two data files, enciphered
 * with the current settings. An update downloads only when the served stamp differs from the
 * stored one or when it is forced, and a failed load keeps the stored rows and the old stamp;
 * server hit counts show whether a download happened.
 */
#include "marketdata/Catalogue.h"

#include <gtest/gtest.h>

#include "core/StringNumberList.h"
#include "marketdata/EnDecrypt.h"
#include "store/PMDatabaseFixture.h"
#include "support/CatalogueServer.h"
#include "support/ScopedEnv.h"

namespace {

using namespace orv;
using orvtest::CatalogueServer;

std::string Enc(const std::string& AText) {
  // Enciphers with the current settings' key, so the served file matches what the code under test
  // deciphers.
  return TEnDecrypt::Encrypt(AText, TCipherSettings::Current().Key);
}

TEST(TEnDecrypt, RoundTripsAndRejectsBadHex) {
  // The third string, with an explicit length of 12, mixes UTF-8, a tab, CR LF and the bytes 0x01
  // and 0xFF.
  for (std::string s :
       {std::string(), std::string("a"), std::string("Caf\xc3\xa9\tA&B\r\n\x01\xff", 12)}) {
    const std::string e = TEnDecrypt::Encrypt(s, 0x1234);
    // Two hex digits for each byte, so the empty string enciphers to an empty string.
    EXPECT_EQ(e.size(), s.size() * 2);
    EXPECT_EQ(TEnDecrypt::Decrypt(e, 0x1234), s);
    std::string lower = e;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lower-case hex deciphers the same as upper case.
    EXPECT_EQ(TEnDecrypt::Decrypt(lower, 0x1234), s);
  }
  // The rolling key: equal plain bytes give different enciphered bytes, and
  // another start key gives another text.
  const std::string e = TEnDecrypt::Encrypt("AAAA", 0x1234);
  EXPECT_NE(e.substr(0, 2), e.substr(2, 2));
  EXPECT_NE(TEnDecrypt::Decrypt(e, 0x1235), "AAAA");
  // An odd length, non-hex digits and a "0x" prefix are each refused.
  EXPECT_FALSE(TEnDecrypt::Decrypt("ABC", 1));
  EXPECT_FALSE(TEnDecrypt::Decrypt("GG", 1));
  EXPECT_FALSE(TEnDecrypt::Decrypt("0x", 1));
}

TEST(TEnDecrypt, CipherSettingsComeFromTheEnvironment) {
  {
    // Three comma-separated values, Key, M and A, with hex accepted.
    orvtest::TScopedEnv env("ORVANDEL_VENDOR_CIPHER", "0x10,3,7");
    const auto s = TCipherSettings::Current();
    EXPECT_EQ(s.Key, 0x10);
    EXPECT_EQ(s.M, 3);
    EXPECT_EQ(s.A, 7);
  }
  // Too few or too many fields, non-numbers, or a third value of 70000 make the whole setting fall
  // back to the defaults, checked here through M.
  for (const char* bad : {"1,2", "1,2,70000", "a,b,c", "1,2,3,4"}) {
    orvtest::TScopedEnv env("ORVANDEL_VENDOR_CIPHER", bad);
    EXPECT_EQ(TCipherSettings::Current().M, TCipherSettings().M) << bad;
  }
}

// N well-formed companies S0000 ... plus the given extra lines.
std::string CompaniesText(int N, const std::string& AExtra = {}) {
  // Each line is symbol, exchange i%4, industry 100+i%3, security type i%2, ADR 0 and the name,
  // all separated by tabs.
  std::string text;
  for (int i = 0; i < N; ++i) {
    char sym[16];
    std::snprintf(sym, sizeof sym, "S%04d", i);
    text += std::string(sym) + "\t" + std::to_string(i % 4) + "\t" + std::to_string(100 + i % 3) +
            "\t" + std::to_string(i % 2) + "\t0\tCompany " + sym + "\n";
  }
  return text + AExtra;
}

// Sections begin at the markers -1, -2 and -3. Sector 16, industry 1600, security type 32 and the
// non-numeric id are out of range and are dropped, which leaves three entries in each list.
const char* kSectors =
    "Before any marker\t5\n"
    "Sectors\t-1\nn/a\t0\nEnergy\t1\nTech\t2\nToo big\t16\n"
    "Industries\t-2\nn/a\t0\nOil\t100\nChips\t201\nOut of range\t1600\nno number\tx\n"
    "Securities\t-3\nn/a\t0\nStock\t1\nFund\t2\nToo big\t32\n";

class Catalogue : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    // Clears the served files and the hit counts, so no test sees another test's files.
    CatalogueServer().Reset();
    Db().ProviderSave(prYahoo);
  }
  void Serve(int ASise, int ACompanies, const std::string& ASectors,
             const std::string& ACompaniesText) {
    CatalogueServer().Put(
        "/vendor/DBDates.dat",
        "sise=" + std::to_string(ASise) + "\r\ncompanies=" + std::to_string(ACompanies) + "\r\n");
    CatalogueServer().Put("/vendor/DBSISE.dat", Enc(ASectors) + "\r\n");
    CatalogueServer().Put("/vendor/DBCompanies.dat", Enc(ACompaniesText));
  }
  int Hits(const char* AFile) { return CatalogueServer().Hits(std::string("/vendor/") + AFile); }
  // Built anew for each test, so the address is restored when the test ends.
  orvtest::TScopedEnv FEnv{"ORVANDEL_URL_VENDOR_DATA", CatalogueServer().Url("/vendor")};
};

TEST_F(Catalogue, DateFileDecidesWhatIsNew) {
  struct {
    const char* Dates;
    bool Ok;
    int NewSise;
  } cases[] = {
      {"sise=20240101\ncompanies=3\n", true, 20240101},
      {"companies=3\n", false, 0},
      {"sise=12x\n", false, 0},
      {"sise=\n", false, 0},
      {" sise = 7 \r\n", true, 7},
  };
  // A missing key, trailing garbage and an empty value each fail and leave n at 0; spaces around
  // the key and the value are accepted.
  for (const auto& c : cases) {
    CatalogueServer().Put("/vendor/DBDates.dat", c.Dates);
    int n = -1;
    EXPECT_EQ(TDBDates::Verify(Db(), n, eeSectors), c.Ok) << c.Dates;
    EXPECT_EQ(n, c.NewSise) << c.Dates;
  }
  int n = -1;
  EXPECT_FALSE(TDBDates::Verify(Db(), n, eeDates));
  CatalogueServer().Reset();
  EXPECT_FALSE(TDBDates::Verify(Db(), n, eeSectors));  // no date file at all
}

TEST_F(Catalogue, SectorsIndustriesAndSecurityTypes) {
  Serve(5, 0, kSectors, "");
  TSectorAndIndustry s(Db());
  EXPECT_TRUE(s.UpdateAvailable());
  ASSERT_TRUE(s.Update(false)) << s.Reason();
  TStringNumberList sectors, industries, securities;
  Db().SectorsAndIndustriesLoad(sectors, industries);
  Db().SecuritiesLoad(securities);
  // The entry before the first marker and the out-of-range ids are ignored.
  EXPECT_EQ(sectors.Count(), 3);
  EXPECT_EQ(sectors.IndexOf("Before any marker"), -1);
  EXPECT_EQ(industries.Count(), 3);
  EXPECT_EQ(securities.Count(), 3);
  // The hundreds of an industry id give its sector: 201 belongs to sector 2.
  EXPECT_EQ(Value("SELECT idSector FROM Industries WHERE idIndustry=201"), 2);
  TFDBdates dates;
  Db().DBdatesLoad(dates);
  EXPECT_EQ(dates.sectors, 5);

  // An equal stamp: nothing available, nothing downloaded.
  const int before = Hits("DBSISE.dat");
  EXPECT_FALSE(s.UpdateAvailable());
  EXPECT_FALSE(s.Update(false));
  EXPECT_EQ(Hits("DBSISE.dat"), before);
  // Forced, it is read again; a file without sections keeps the lists.
  Serve(5, 0, "Sectors\t-1\n", "");
  // A file with a marker but no entries fails and keeps the 3 sector rows, and a body that is not
  // hex fails the same way.
  EXPECT_FALSE(s.Update(true));
  EXPECT_EQ(Rows("Sectors"), 3);
  CatalogueServer().Put("/vendor/DBSISE.dat", "not hex");
  EXPECT_FALSE(s.Update(true));
  EXPECT_EQ(Rows("Industries"), 3);
}

TEST_F(Catalogue, CompaniesMergeWithTheStoredCatalogue) {
  // Known locally only, and known both here and on the server.
  TCompanyList local;
  local.Add(TFCompanies::Bare("LOCAL1", "From a watch list"));
  TFCompanies both = TFCompanies::Bare("S0001", "Old name");
  both.Exchange = seAMEX;
  // S0001 is stored locally as AMEX, and the served line must overwrite both its name and its
  // exchange.
  local.Add(both);
  Db().CompaniesSave(local);

  const std::string extra =
      "BRK.B\t2\t101\t1\t1\tBerkshire Hathaway\n"
      "NEG\t-1\t100\t1\t0\tNegative exchange\n"
      "BIGSEC\t1\t1600\t1\t0\tSector 16\n"
      "BIGTYPE\t1\t100\t32\t0\tSecurity type 32\n"
      "NONNUM\t1\tabc\t1\t0\tNo number\n"
      "../x\t1\t100\t1\t0\tHostile\n"
      "A B\t1\t100\t1\t0\tHostile\n"
      "FIVE\t1\t100\t1\t0\n"
      "EX9\t9\t100\t1\t0\tUnknown exchange\n";
  Serve(0, 7, kSectors, CompaniesText(1001, extra));
  TCompanies c(Db());
  EXPECT_TRUE(c.UpdateAvailable());
  ASSERT_TRUE(c.Update(false)) << c.Reason();
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='S0001'"), "Company S0001");
  EXPECT_EQ(Value("SELECT Exchange FROM Companies WHERE Symbol='S0001'"), 1);
  // Each b-field holds one bit at the value's position: exchange 2 gives 4, security type 1 gives
  // 2, and the unknown exchange 9 falls back to 0, giving 1.
  EXPECT_EQ(Value("SELECT bExchange FROM Companies WHERE Symbol='S0002'"), 4);
  EXPECT_EQ(Value("SELECT bSector FROM Companies WHERE Symbol='BRK-B'"), 2);
  EXPECT_EQ(Value("SELECT ADR FROM Companies WHERE Symbol='BRK-B'"), 1);
  EXPECT_EQ(Value("SELECT bSecurity FROM Companies WHERE Symbol='S0001'"), 2);
  EXPECT_EQ(Value("SELECT Exchange FROM Companies WHERE Symbol='EX9'"), 0);
  EXPECT_EQ(Value("SELECT bExchange FROM Companies WHERE Symbol='EX9'"), 1);
  // A symbol known only locally keeps its name, and it gets 1 as its sector bits.
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='LOCAL1'"), "From a watch list");
  EXPECT_EQ(Value("SELECT bSector FROM Companies WHERE Symbol='LOCAL1'"), 1);
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='^GSPC'"), "S&P 500, index");
  EXPECT_EQ(Text("SELECT Name FROM Companies WHERE Symbol='^DJI'"),
            "Dow Jones Industrial Average, index");
  // Refused lines: negative exchange, sector 16, security type 32, non-numeric industry, path-like
  // and spaced symbols, and a line with five fields. BRK.B is absent because it is stored as
  // BRK-B.
  for (const char* absent : {"NEG", "BIGSEC", "BIGTYPE", "NONNUM", "../x", "A B", "FIVE", "BRK.B"})
    EXPECT_EQ(Value(std::string("SELECT COUNT(*) FROM Companies WHERE Symbol='") + absent + "'"), 0)
        << absent;
  EXPECT_EQ(Rows("Companies"), 1001 + 2 + 1 + 2);  // S...., BRK-B, EX9, LOCAL1, two indexes
  TFDBdates dates;
  Db().DBdatesLoad(dates);
  EXPECT_EQ(dates.companies, 7);

  // Equal stamp: nothing downloaded.
  const int before = Hits("DBCompanies.dat");
  EXPECT_FALSE(c.Update(false));
  EXPECT_EQ(Hits("DBCompanies.dat"), before);
}

TEST_F(Catalogue, IncompleteCompaniesFileKeepsTheCatalogue) {
  Serve(0, 3, kSectors, CompaniesText(1001));
  TCompanies c(Db());
  ASSERT_TRUE(c.Update(false));
  const auto rows = Rows("Companies");
  // The earlier file with 1001 lines loaded, while 1000 good lines plus one bad line are refused
  // as a whole: the reason names 1000, the rows stay and the stamp stays at 3.
  Serve(0, 4, kSectors, CompaniesText(1000, "BAD\t-2\t1\t1\t0\tx\n"));
  EXPECT_FALSE(c.Update(false));
  EXPECT_NE(c.Reason().find("1000"), std::string::npos);
  EXPECT_EQ(Rows("Companies"), rows);
  TFDBdates dates;
  Db().DBdatesLoad(dates);
  EXPECT_EQ(dates.companies, 3);
}

TEST_F(Catalogue, CsiIndexEntriesUseTheSpellingTheCollectionSkips) {
  // With CSI as provider, the index entries are stored as DJIA-I and SPX-I, without the "@"
  // spelling.
  Db().ProviderSave(prCSI);
  Serve(0, 1, kSectors, CompaniesText(1001));
  TCompanies c(Db());
  ASSERT_TRUE(c.Update(true));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Companies WHERE Symbol='DJIA-I'"), 1);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Companies WHERE Symbol='@DJIA-I'"), 0);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Companies WHERE Symbol='SPX-I'"), 1);
}

TEST_F(Catalogue, FileBaseAddressReadsTheLocalFolder) {
  orvtest::TTempDir dir;
  orvtest::WriteFileBytes(dir.File("DBDates.dat"), "sise=2\ncompanies=2\n");
  orvtest::WriteFileBytes(dir.File("DBSISE.dat"), Enc(kSectors));
  orvtest::TScopedEnv env("ORVANDEL_URL_VENDOR_DATA", "file://" + dir.File(""));
  TSectorAndIndustry s(Db());
  EXPECT_TRUE(s.Update(false)) << s.Reason();
  EXPECT_EQ(Rows("Sectors"), 3);
}

TEST_F(Catalogue, CompaniesAddWritesTheAllBits) {
  TSymbolSortList symbols;
  symbols.Add("NEW1");
  Db().CompaniesAdd(symbols);
  // CompaniesAdd stores 1 in each of bExchange, bSector and bSecurity for a new symbol.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Companies WHERE Symbol='NEW1' AND bExchange=1 AND "
                  "bSector=1 AND bSecurity=1"),
            1);
}

}  // namespace

namespace {

// The committed output of tools/make_vendor_files: the tool and the program
// agree on the cipher and the file layout.
TEST_F(Catalogue, ReadsTheToolsSectorsFile) {
  orvtest::TScopedEnv env("ORVANDEL_URL_VENDOR_DATA",
                          "file://" + orvtest::FixturePath("marketdata/vendor"));
  TSectorAndIndustry s(Db());
  ASSERT_TRUE(s.Update(false)) << s.Reason();
  // The fixture holds 12 sectors, 128 industries and 3 security types, stamped 20241010.
  EXPECT_EQ(Rows("Sectors"), 12);
  EXPECT_EQ(Rows("Industries"), 128);
  EXPECT_EQ(Rows("Securities"), 3);
  TFDBdates dates;
  Db().DBdatesLoad(dates);
  EXPECT_EQ(dates.sectors, 20241010);
}

}  // namespace
