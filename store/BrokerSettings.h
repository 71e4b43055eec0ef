// What the broker settings dialog decides, without a window: the profile
// list and its selection, whether the boxes were edited, the name a save
// uses, and deleting with the tutorial profiles protected.
#pragma once

#include <string>
#include <vector>

#include "store/Broker.h"

namespace orv {

class TPMDatabase;

class TBrokerSettings {
 public:
  static constexpr const char* DefaultName = "<default>";
  static constexpr const char* TutorialMark = "T:";
  static constexpr const char* InvalidName = "Invalid broker name";
  static constexpr const char* TutorialWarning =
      "This broker is used for tutorials.\nRemoving the tutorials will delete this broker.";

  explicit TBrokerSettings(TPMDatabase& ADb) : FDb(ADb) {}

  // Reads the names and selects the active profile, or the first one. An
  // empty table offers "<default>" with the default values to save.
  void Initialize();
  // Selects entry AIndex and loads it.
  void Select(int AIndex);

  const std::vector<std::string>& Names() const { return FNames; }
  int SelectedIndex() const { return FSelected; }
  std::string SelectedName() const;
  // The selected profile as last loaded.
  const TFBroker& Loaded() const { return FBroker; }
  // Nothing stored yet: "<default>" is only proposed and cannot be deleted.
  bool CanDelete() const { return !FNames.empty(); }

  // The edited values differ from the loaded profile as the table stores them.
  bool SettingsChanged(const TFBroker& AEdited) const;
  // Another profile than the active one is selected.
  bool BrokerChanged() const;

  // The name proposed when edited values are saved: the selected name
  // without the tutorial mark and surrounding blanks.
  std::string ProposedName() const;
  // The entered name trimmed; empty (refused) when blank or when it holds
  // the tutorial mark, which would make the profile impossible to delete.
  static std::string AcceptedName(const std::string& AEntered);
  static bool IsTutorial(const std::string& AName);

  // Saves AEdited under AName as the active profile (replacing one of that name).
  void Save(TFBroker AEdited, const std::string& AName);
  // Deletes the selected profile; false (nothing deleted) for a tutorial
  // profile or an empty list. Deleting the active profile makes the first
  // remaining one (or "<default>") active, so no back test uses a deleted profile.
  bool DeleteSelected();

 private:
  TPMDatabase& FDb;
  std::vector<std::string> FNames;
  int FSelected = -1;
  TFBroker FBroker = TFBroker::Defaults();
};

// Blanks trimmed from both ends.
std::string TrimBlanks(const std::string& AText);

}  // namespace orv
