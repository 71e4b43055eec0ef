// orvandel-cli catalogue DB [--force]: sectors, industries, security types and
// companies from the vendor's folder (ORVANDEL_URL_VENDOR_DATA, "file://" for
// a local folder).
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "marketdata/Catalogue.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

int Catalogue(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  bool force = false;
  std::vector<std::string> names;
  for (const auto& a : AArgs) {
    if (a == "--force")
      force = true;
    else if (a.size() > 1 && a[0] == '-')
      throw EUsage("unknown option '" + a + "'");
    else
      names.push_back(a);
  }
  if (names.size() != 1 || names[0].empty()) throw EUsage("expects one argument: DB");
  auto db = OpenDatabase(names[0]);
  std::cerr << "sectors and industries ...\n";
  TSectorAndIndustry sectors(*db);
  const bool sectorsDone = sectors.Update(force);
  if (!sectorsDone && !sectors.UpToDate()) throw std::runtime_error(sectors.Reason());
  std::cerr << "companies ...\n";
  TCompanies companies(*db);
  const bool companiesDone = companies.Update(force);
  if (!companiesDone && !companies.UpToDate()) throw std::runtime_error(companies.Reason());
  if (!sectorsDone && !companiesDone) {
    AOut << "unchanged: " << sectors.Reason() << "; " << companies.Reason() << "\n";
    return 0;
  }
  AOut << "sectors=" << db->SectorCount() << " industries=" << db->TableSize("Industries")
       << " securities=" << db->SecurityCount() << " companies=" << db->TableSize("Companies")
       << "\n";
  return 0;
}

}  // namespace

TCommand CatalogueCommand() {
  return {"catalogue", "catalogue DB [--force]",
          "takes over the vendor's sectors, industries, security types and companies when the\n"
          "      server has a newer edition (always with --force)",
          Catalogue};
}

}  // namespace orv::cli
