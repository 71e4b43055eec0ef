/*
 * Holds the broker settings dialog's decisions over the Broker table, reached through the database
 * reference FDb. Initialize reads the profile names and selects one, and Select loads that profile
 * into FBroker. SettingsChanged and BrokerChanged compare the dialog's values against that loaded
 * copy and against the active profile. Save and DeleteSelected write back through FDb, and a
 * deletion ends with Initialize so the list and the selection match the table again.
 */
#include "store/BrokerSettings.h"

#include "core/StringNumberList.h"
#include "store/PMDatabase.h"

namespace orv {

// Treats space, tab, carriage return and newline as blanks, so "  ab \n" gives "ab" and a text of
// blanks only gives an empty string.
std::string TrimBlanks(const std::string& AText) {
  const auto first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = AText.find_last_not_of(" \t\r\n");
  return AText.substr(first, last - first + 1);
}

// The selection and FBroker are reset before the empty check, so an empty table leaves index -1
// and the default values.
void TBrokerSettings::Initialize() {
  FNames.clear();
  TStringNumberList names;
  FDb.GetNames(names, TDBTables::dtBroker, "rowid");
  for (int i = 0; i < names.Count(); ++i) FNames.push_back(names.Strings(i));
  FSelected = -1;
  FBroker = TFBroker::Defaults();
  if (FNames.empty()) return;
  // Picks the last entry equal to the active profile's name, or entry 0 when no name matches.
  int selected = 0;
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i] == FDb.Broker().Name) selected = static_cast<int>(i);
  Select(selected);
}

void TBrokerSettings::Select(int AIndex) {
  // An index outside the list is ignored and keeps the previous selection and loaded values.
  if (AIndex < 0 || AIndex >= static_cast<int>(FNames.size())) return;
  FSelected = AIndex;
  FDb.BrokerLoad(FBroker, FNames[static_cast<std::size_t>(AIndex)]);
}

std::string TBrokerSettings::SelectedName() const {
  // Index -1 means no stored profile is selected, which the dialog shows as "<default>".
  return FSelected >= 0 ? FNames[static_cast<std::size_t>(FSelected)] : std::string(DefaultName);
}

bool TBrokerSettings::SettingsChanged(const TFBroker& AEdited) const {
  // The two costs are compared after StoredCost, so an edit that maps to the same stored value
  // does not count as a change.
  return StoredCost(AEdited.TransactionCosts) != StoredCost(FBroker.TransactionCosts) ||
         StoredCost(AEdited.StockBorrowingCosts) != StoredCost(FBroker.StockBorrowingCosts) ||
         AEdited.InitialMarginRequirement != FBroker.InitialMarginRequirement ||
         AEdited.ShareCollateralRatio != FBroker.ShareCollateralRatio ||
         AEdited.DividendTax != FBroker.DividendTax;
}

bool TBrokerSettings::BrokerChanged() const { return SelectedName() != FDb.Broker().Name; }

bool TBrokerSettings::IsTutorial(const std::string& AName) {
  return AName.find(TutorialMark) != std::string::npos;
}

std::string TBrokerSettings::ProposedName() const {
  std::string name = SelectedName();
  // Each pass searches again from the start and removes the two characters of the mark. For
  // example, " T: Main " becomes "  Main ", and trimming gives "Main".
  for (auto p = name.find(TutorialMark); p != std::string::npos; p = name.find(TutorialMark))
    name.erase(p, 2);
  return TrimBlanks(name);
}

std::string TBrokerSettings::AcceptedName(const std::string& AEntered) {
  std::string name = TrimBlanks(AEntered);
  if (IsTutorial(name)) return {};
  return name;
}

// AEdited is taken by value, so setting its name leaves the caller's record untouched.
void TBrokerSettings::Save(TFBroker AEdited, const std::string& AName) {
  AEdited.Name = AName;
  FDb.BrokerSave(AEdited, true);
}

bool TBrokerSettings::DeleteSelected() {
  if (FSelected < 0) return false;
  const std::string name = SelectedName();
  if (IsTutorial(name)) return false;
  // Whether the profile was active is read before deletion, while FDb still reports the old active
  // name.
  const bool wasActive = name == FDb.Broker().Name;
  FDb.BrokerDelete(name);
  if (wasActive) {
    TStringNumberList names;
    FDb.GetNames(names, TDBTables::dtBroker, "rowid");
    TFBroker next = TFBroker::Defaults();
    if (names.Count() > 0) FDb.BrokerLoad(next, names.Strings(0));
    FDb.BrokerSave(next, true);
  }
  // Rebuilds the names and the selection from the table as it stands after the deletion.
  Initialize();
  return true;
}

}  // namespace orv
