// orvandel-cli catalogue DB [--force] [--min-companies N]: sectors, industries,
// security types and companies from the vendor's folder
// (ORVANDEL_URL_VENDOR_DATA, "file://" for a local folder).
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "marketdata/Catalogue.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

// Options may come anywhere among the arguments; any other text starting with '-' and longer than
// one character is refused. Exactly one non-empty name, the database, must remain.
int Catalogue(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  bool force = false;
  int minCompanies = TCompanies::MinCompanies;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (a == "--force") {
      force = true;
    } else if (a == "--min-companies") {
      if (i + 1 >= AArgs.size()) throw EUsage("--min-companies needs a number");
      const std::string& n = AArgs[++i];
      // The length and digit checks run before std::stoi, so it never sees text or an overflowing
      // number. "0" passes the digit test but fails "< 1", and "1000000" fails on length, which
      // gives 1 to 999999.
      if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(n) < 1)
        throw EUsage("--min-companies needs a number from 1 to 999999");
      minCompanies = std::stoi(n);
    } else if (a.size() > 1 && a[0] == '-') {
      throw EUsage("unknown option '" + a + "'");
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 1 || names[0].empty()) throw EUsage("expects one argument: DB");
  auto db = OpenDatabase(names[0]);
  std::cerr << "sectors and industries ...\n";
  TSectorAndIndustry sectors(*db);
  // A false result is accepted only when UpToDate() holds; otherwise Reason() becomes the error
  // and the companies are never tried.
  const bool sectorsDone = sectors.Update(force);
  if (!sectorsDone && !sectors.UpToDate()) throw std::runtime_error(sectors.Reason());
  std::cerr << "companies ...\n";
  TCompanies companies(*db);
  // Set before Update so that this run's companies file is measured against it; without the
  // option, TCompanies::MinCompanies stays.
  companies.SetMinCompanies(minCompanies);
  const bool companiesDone = companies.Update(force);
  if (!companiesDone && !companies.UpToDate()) throw std::runtime_error(companies.Reason());
  // The exchanges are built in; the window's first collection stores them, a
  // database made on the command line gets them with its catalogue.
  if (db->StockExchangeCount() == 0) db->StockExchangeSave();
  // When neither step took anything new, both reasons are printed instead of counts; the exit code
  // is still 0.
  if (!sectorsDone && !companiesDone) {
    AOut << "unchanged: " << sectors.Reason() << "; " << companies.Reason() << "\n";
    return 0;
  }
  // Counts are read back from the database after both steps, so they show the stored totals, not
  // only what this run added.
  AOut << "sectors=" << db->SectorCount() << " industries=" << db->TableSize("Industries")
       << " securities=" << db->SecurityCount() << " companies=" << db->TableSize("Companies")
       << "\n";
  return 0;
}

}  // namespace

TCommand CatalogueCommand() {
  return {"catalogue", "catalogue DB [--force] [--min-companies N]",
          "takes over the vendor's sectors, industries, security types and companies when the\n"
          "      server has a newer edition (always with --force); a companies file with fewer\n"
          "      than N companies (default 1001) counts as incomplete and is refused",
          Catalogue};
}

}  // namespace orv::cli
