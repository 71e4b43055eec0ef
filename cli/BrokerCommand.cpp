// broker DB list | save NAME [--costs X --imr N --borrow X --collateral N --tax N]
//   | activate NAME | delete NAME: the broker cost profiles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "core/StringNumberList.h"
#include "store/BrokerSettings.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

constexpr const char* kUsage =
    "broker DB list | broker DB save NAME [--costs X] [--imr N] [--borrow X] [--collateral N] "
    "[--tax N]"
    " | broker DB activate NAME | broker DB delete NAME";

// The usage text is appended once, by the command dispatcher.
[[noreturn]] void Usage(const std::string& AWhy) { throw EUsage(AWhy); }

// A name inside a key=value line: quoted, inner quotes doubled.
std::string Quoted(const std::string& AText) {
  // Doubling inner quotes turns a"b into "a""b".
  std::string out = "\"";
  for (char c : AText) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The stored form of the cost is printed to two decimals.
std::string Cost(float AValue) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", StoredCost(AValue));
  return buf;
}

int List(TPMDatabase& ADb, std::ostream& AOut) {
  TStringNumberList names;
  // The names come in rowid order.
  ADb.GetNames(names, TDBTables::dtBroker, "rowid");
  AOut << "name,active,costs,imr,borrow,collateral,tax\n";
  for (int i = 0; i < names.Count(); ++i) {
    TFBroker b;
    // A name that fails to load is skipped without a message.
    if (!ADb.BrokerLoad(b, names.Strings(i))) continue;
    AOut << CsvField(b.Name) << "," << (b.Active ? 1 : 0) << "," << Cost(b.TransactionCosts) << ","
         << b.InitialMarginRequirement << "," << Cost(b.StockBorrowingCosts) << ","
         << b.ShareCollateralRatio << "," << b.DividendTax << "\n";
  }
  return 0;
}

int Save(TPMDatabase& ADb, const std::vector<std::string>& AArgs, std::ostream& AOut) {
  // AArgs[2] is NAME; Broker has already made sure at least three arguments are present.
  const std::string name = TBrokerSettings::AcceptedName(AArgs[2]);
  if (name.empty())
    throw std::runtime_error(std::string(TBrokerSettings::InvalidName) + ": '" + AArgs[2] +
                             "' (blank, or holds the tutorial mark \"T:\")");
  TFBroker b;
  const bool existed = ADb.BrokerLoad(b, name);
  // A new profile starts from the defaults, with margin 50 and tax 15; an existing one keeps its
  // stored values for any option not given.
  if (!existed) {
    b = TFBroker::Defaults();
    b.InitialMarginRequirement = 50;  // the dialog's start values
    b.DividendTax = 15;
  }
  // Options come in pairs from index 3. An option without a value, or an unknown one, is a usage
  // error, and a repeated option keeps its last value. For example, --imr 40 fails because the
  // range is 50 to 100.
  for (std::size_t i = 3; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (i + 1 >= AArgs.size()) Usage(a + " expects a value");
    const std::string& v = AArgs[++i];
    if (a == "--costs")
      b.TransactionCosts = static_cast<float>(NumberOption(a, v, 0, 10));
    else if (a == "--imr")
      b.InitialMarginRequirement = WholeOption(a, v, 50, 100);
    else if (a == "--borrow")
      b.StockBorrowingCosts = static_cast<float>(NumberOption(a, v, 0, 20));
    else if (a == "--collateral")
      b.ShareCollateralRatio = WholeOption(a, v, 0, 100);
    else if (a == "--tax")
      b.DividendTax = WholeOption(a, v, 0, 100);
    else
      Usage("unknown argument '" + a + "'");
  }
  TBrokerSettings settings(ADb);
  settings.Save(b, name);
  // Every save reports active=1.
  AOut << "saved name=" << Quoted(name) << " stored=" << (existed ? "replaced" : "new")
       << " active=1\n";
  return 0;
}

int Activate(TPMDatabase& ADb, const std::string& AName, std::ostream& AOut) {
  TFBroker b;
  if (!ADb.BrokerLoad(b, AName)) throw std::runtime_error("no broker named '" + AName + "'");
  // Re-saves the loaded profile with the flag set, which the output reports as activating it.
  ADb.BrokerSave(b, true);
  AOut << "active name=" << Quoted(AName) << "\n";
  return 0;
}

int Delete(TPMDatabase& ADb, const std::string& AName, std::ostream& AOut) {
  TBrokerSettings settings(ADb);
  // Initialize fills Names; the position found there selects the profile to delete.
  settings.Initialize();
  const auto& names = settings.Names();
  const auto it = std::find(names.begin(), names.end(), AName);
  if (it == names.end()) throw std::runtime_error("no broker named '" + AName + "'");
  // The existence check comes first, so an unknown name reports "no broker" rather than the
  // tutorial warning.
  if (TBrokerSettings::IsTutorial(AName))
    throw std::runtime_error(OneLine(TBrokerSettings::TutorialWarning));
  settings.Select(static_cast<int>(it - names.begin()));
  settings.DeleteSelected();
  // After the deletion, whatever broker the database now holds is reported as active.
  AOut << "deleted name=" << Quoted(AName) << " active=" << Quoted(ADb.Broker().Name) << "\n";
  return 0;
}

int Broker(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  // Each action is checked against its exact argument count before the database opens; for
  // example, "list extra" fails without opening DB.
  if (AArgs.size() < 2 || AArgs[0].empty()) Usage("expects DB and an action");
  const std::string& action = AArgs[1];
  const bool list = action == "list" && AArgs.size() == 2;
  const bool save = action == "save" && AArgs.size() >= 3;
  const bool one = (action == "activate" || action == "delete") && AArgs.size() == 3;
  if (!list && !save && !one) Usage("unknown or incomplete action");
  auto db = OpenDatabase(AArgs[0]);
  if (list) return List(*db, AOut);
  if (save) return Save(*db, AArgs, AOut);
  if (action == "activate") return Activate(*db, AArgs[2], AOut);
  // The only case left here is "delete" with one name.
  return Delete(*db, AArgs[2], AOut);
}

}  // namespace

// The command entry: name, usage, help text and handler.
TCommand BrokerCommand() {
  return {"broker", kUsage,
          "broker cost profiles: list them (CSV), save one as the active profile, activate or "
          "delete one",
          Broker};
}

}  // namespace orv::cli
