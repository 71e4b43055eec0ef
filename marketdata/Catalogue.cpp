#include "marketdata/Catalogue.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "core/Addresses.h"
#include "core/StringNumberList.h"
#include "marketdata/BenchMark.h"
#include "marketdata/Constituents.h"
#include "marketdata/EnDecrypt.h"
#include "marketdata/NetFile.h"
#include "marketdata/Symbols.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

const char* kDatesFile = "DBDates.dat";
const char* kSectorsFile = "DBSISE.dat";
const char* kCompaniesFile = "DBCompanies.dat";

std::string Trim(const std::string& AText) {
  const char* ws = " \t\r\n";
  const std::size_t a = AText.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  // Only the ends are trimmed; an all-blank text gives an empty string.
  return AText.substr(a, AText.find_last_not_of(ws) - a + 1);
}

bool ParseInt(const std::string& AText, int& AValue) {
  const std::string t = Trim(AText);
  const char* first = t.data();
  const char* last = first + t.size();
  // from_chars rejects a leading '+', so one is skipped: "+7" reads as 7, while "+" alone fails
  // because nothing is left.
  if (first != last && *first == '+') ++first;
  auto [p, ec] = std::from_chars(first, last, AValue);
  // The whole trimmed text must be the number: "12a" fails because p stops before the "a".
  return ec == std::errc() && p == last && first != last;
}

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) {
    // CR LF ends become plain lines, and a final line without a newline is still returned.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& ALine) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = ALine.find('\t', start);
    // Every tab starts a new field, so empty fields are kept: "a\t\tb" gives three fields, and a
    // line with no tab gives one.
    fields.push_back(
        ALine.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::optional<std::string> Decipher(const std::string& AText) {
  // Surrounding whitespace is trimmed before deciphering, and the key is taken from the current
  // cipher settings on every call.
  return TEnDecrypt::Decrypt(Trim(AText), TCipherSettings::Current().Key);
}

// The symbol of the DJIA in the catalogue: the spelling the symbol mapping
// and the collection run know, so the index is never collected as a stock.
std::string CatalogueIndexSymbol(TProvider AProvider, TBenchMark AIndex) {
  // Only the CSI DJIA spelling differs from BenchMarkSymbol, which gives "@DJIA-I" for CSI.
  if (AProvider == prCSI && AIndex == tbDJIA) return "DJIA-I";
  return BenchMarkSymbol(AProvider, AIndex);
}

}  // namespace

std::string VendorDownload(const std::string& AFileName, const std::string& AFolder) {
  const std::string url =
      AFolder.empty() ? TAddresses::VendorFile(AFileName) : "file://" + AFolder + "/" + AFileName;
  const std::string kFile = "file://";
  if (url.compare(0, kFile.size(), kFile) == 0) {
    std::ifstream in(url.substr(kFile.size()), std::ios::binary);
    // An unopenable file gives an empty string, which every caller in this file reads as a failed
    // download.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return TNetFile::Download(url);
}

// ---------------------------------------------------------------- TDBDates

bool TDBDates::Verify(TPMDatabase& ADb, int& ANewdate, TEEFileTypes AKind,
                      const std::string& AFolder) {
  // ANewdate stays 0 on every failure and whenever the stored stamp is not older than the
  // server's.
  ANewdate = 0;
  const std::string text = VendorDownload(kDatesFile, AFolder);
  if (text.empty()) return false;
  // Only the sectors and companies kinds have a key in the dates file; any other kind fails.
  const char* key = AKind == eeSectors ? "sise" : AKind == eeCompanies ? "companies" : nullptr;
  if (!key) return false;
  int server = 0;
  bool found = false;
  for (const std::string& line : Lines(text)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != key) continue;
    // The first line whose key matches decides; a bad number there fails even if a later line
    // would parse.
    found = ParseInt(line.substr(eq + 1), server);
    break;
  }
  if (!found) return false;
  TFDBdates dates;
  ADb.DBdatesLoad(dates);
  const int stored = AKind == eeSectors ? dates.sectors : dates.companies;
  // For example, a stored 5 and a server 7 give ANewdate 7, while a stored 7 leaves it 0.
  if (stored < server) ANewdate = server;
  return true;
}

void TDBDates::Update(TPMDatabase& ADb, TEEFileTypes AKind, int ANewdate) {
  TFDBdates dates;
  ADb.DBdatesLoad(dates);
  // Any other kind returns before anything is saved.
  if (AKind == eeSectors)
    dates.sectors = ANewdate;
  else if (AKind == eeCompanies)
    dates.companies = ANewdate;
  else
    return;
  ADb.DBdatesSave(dates);
}

std::string TDBDates::URL(const std::string& AFolder) {
  return AFolder.empty() ? TAddresses::VendorFile(kDatesFile)
                         : "file://" + AFolder + "/" + kDatesFile;
}

// ---------------------------------------------------------------- TSectorAndIndustry

bool TSectorAndIndustry::UpdateAvailable() {
  int n = 0;
  // An update is available only when Verify succeeded and found a newer server stamp.
  return TDBDates::Verify(FDb, n, eeSectors, FFolder) && n != 0;
}

bool TSectorAndIndustry::Update(bool AForce) {
  int n = 0;
  // FUpToDate is reset first, so every failure path leaves it false.
  FUpToDate = false;
  if (!TDBDates::Verify(FDb, n, eeSectors, FFolder)) {
    FReason = "no usable sectors stamp in " + TDBDates::URL(FFolder);
    return false;
  }
  // Forcing skips only the stamp comparison; Verify must still have succeeded.
  FUpToDate = n == 0 && !AForce;
  if (FUpToDate) {
    FReason = "sectors and industries are up to date";
    return false;
  }
  const std::string raw = VendorDownload(kSectorsFile, FFolder);
  if (raw.empty()) {
    FReason = std::string("could not download ") + kSectorsFile;
    return false;
  }
  const auto text = Decipher(raw);
  if (!text) {
    FReason = std::string(kSectorsFile) + " is not a valid enciphered file";
    return false;
  }
  TStringNumberList sectors, industries, securities;
  TStringNumberList* section = nullptr;
  for (const std::string& line : Lines(*text)) {
    const std::size_t tab = line.rfind('\t');
    int id = 0;
    // Lines whose last tab-separated field is not an integer are skipped; the name is everything
    // before the last tab.
    if (tab == std::string::npos || !ParseInt(line.substr(tab + 1), id)) continue;
    const std::string name = line.substr(0, tab);
    // Ids -1, -2 and -3 switch the section the following lines go into. Data lines before any
    // marker, and other negative ids, are dropped.
    if (id == -1)
      section = &sectors;
    else if (id == -2)
      section = &industries;
    else if (id == -3)
      section = &securities;
    else if (id >= 0 && section) {
      // Ids become bit positions: sectors 0-15, industries of those sectors,
      // security types 0-31.
      const bool usable = section == &sectors      ? id <= 15
                          : section == &industries ? id / 100 <= 15
                                                   : id <= 31;
      // An industry id's hundreds give its sector: industry 1203 belongs to sector 12 and is kept,
      // while 1603 would be sector 16 and is dropped.
      if (usable) section->AddNumber(name, id);
    }
  }
  // A file without sectors or industries would empty the lookup lists.
  if (sectors.Count() == 0 || industries.Count() == 0) {
    FReason = std::string(kSectorsFile) + " holds no sectors or no industries; stored lists kept";
    return false;
  }
  // Securities are saved even when empty; only the sector and industry lists are guarded above.
  FDb.SectorsAndIndustriesSave(&sectors, &industries);
  FDb.SecuritiesSave(securities);
  // The stamp moves only after the lists were saved, so a run that fails earlier leaves the old
  // stamp and the update stays available.
  if (n != 0) TDBDates::Update(FDb, eeSectors, n);
  return true;
}

// ---------------------------------------------------------------- TCompanies

std::string TCompanies::TestURL() { return TDBDates::URL(); }

bool TCompanies::UpdateAvailable() {
  int n = 0;
  return TDBDates::Verify(FDb, n, eeCompanies, FFolder) && n != 0;
}

void TCompanies::ParseCompanies(const std::string& AText, TProvider AProvider,
                                TCompanyList& AList) {
  // Symbols already accepted are skipped, so the first line for a mapped symbol wins.
  std::set<std::string> seen;
  for (const std::string& line : Lines(AText)) {
    const auto f = Fields(line);
    // Six tab fields are needed: symbol, exchange, industry, security type, ADR flag and name.
    if (f.size() < 6) continue;
    int exchange = 0, industry = 0, security = 0, adr = 0;
    if (!ParseInt(f[1], exchange) || !ParseInt(f[2], industry) || !ParseInt(f[3], security) ||
        !ParseInt(f[4], adr))
      continue;
    // Negative or too large ids would shift bits out of range.
    if (exchange < 0 || industry < 0 || industry / 100 > 15 || security < 0 || security > 31)
      continue;
    const std::string raw = Trim(f[0]);
    // Raw symbols longer than 10 characters are dropped before mapping.
    if (raw.empty() || raw.size() > 10) continue;
    const std::string symbol = TSymbols::Verify(raw, AProvider);
    if (!SafeSymbol(symbol) || !seen.insert(symbol).second) continue;
    TFCompanies c;
    c.Symbol = symbol;
    // Exchange ids above 3 are accepted but leave Exchange and bExchange as TFCompanies
    // initialises them.
    if (exchange <= 3) {
      c.Exchange = static_cast<TStockExchange>(exchange);
      c.bExchange = static_cast<std::uint16_t>(1u << exchange);
    }
    c.idIndustry = static_cast<std::int16_t>(industry);
    c.idSector = static_cast<std::int16_t>(industry / 100);
    // Example: industry 1203 gives idSector 12 and bSector 1 << 12 = 4096.
    c.bSector = static_cast<std::uint16_t>(1u << c.idSector);
    c.idSecurity = static_cast<std::int16_t>(security);
    // security is at most 31 here, so the shift stays within 32 bits.
    c.bSecurity = 1u << security;
    // Any positive ADR value marks an ADR.
    c.ADR = adr > 0;
    c.Name = Trim(f[5]);
    AList.Add(c);
  }
}

bool TCompanies::Update(bool AForce) {
  int n = 0;
  FUpToDate = false;
  if (!TDBDates::Verify(FDb, n, eeCompanies, FFolder)) {
    FReason = "no usable companies stamp in " + TDBDates::URL(FFolder);
    return false;
  }
  FUpToDate = n == 0 && !AForce;
  if (FUpToDate) {
    FReason = "the company catalogue is up to date";
    return false;
  }
  const std::string raw = VendorDownload(kCompaniesFile, FFolder);
  if (raw.empty()) {
    FReason = std::string("could not download ") + kCompaniesFile;
    return false;
  }
  const auto text = Decipher(raw);
  if (!text) {
    FReason = std::string(kCompaniesFile) + " is not a valid enciphered file";
    return false;
  }
  // The provider decides how symbols are mapped and which index symbols are added.
  const TProvider provider = FDb.Provider();
  TCompanyList list;
  ParseCompanies(*text, provider, list);
  // Too few usable companies leaves the stored catalogue and stamp untouched.
  if (list.Count() < FMinCompanies) {
    FReason = std::string(kCompaniesFile) + " holds " + std::to_string(list.Count()) +
              " usable companies (incomplete); catalogue kept";
    return false;
  }
  // The server's data wins; symbols known only here stay, unclassified.
  TCompanyList stored;
  FDb.CompaniesLoad(stored, false);
  for (TFCompanies& c : stored) {
    c.Exchange = seNA;
    c.idSector = c.idIndustry = c.idSecurity = 0;
    // bSector and bSecurity hold 1, the bit of the zeroed id 0.
    c.bExchange = c.bSector = 1;
    c.bSecurity = 1;
  }
  const struct {
    TBenchMark Index;
    const char* Name;
  } indexes[] = {{tbSP500, "S&P 500, index"}, {tbDJIA, "Dow Jones Industrial Average, index"}};
  for (const auto& idx : indexes) {
    // Both indexes are kept in the catalogue even when neither the server nor the stored list has
    // them; an empty symbol adds nothing.
    const std::string symbol = CatalogueIndexSymbol(provider, idx.Index);
    int at = 0;
    if (!symbol.empty() && !stored.FindSymbol(symbol, at))
      stored.Add(TFCompanies::Bare(symbol, idx.Name));
  }
  list.AddNoDuplicates(stored);
  // A forced update replaces the catalogue too (the stamp is left as it is):
  // that is what forcing asks for.
  FDb.CompaniesSave(list);
  // The new stamp is saved only after the catalogue itself.
  if (n != 0) TDBDates::Update(FDb, eeCompanies, n);
  return true;
}

}  // namespace orv
