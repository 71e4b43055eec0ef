// TProviderSelect ("Select data provider"): the choice of the data provider
// with the check of the CSI installation or of the price files folder;
// TProviderSettings ("Data provider"): the current provider and its CSI root
// or price files folder, with "Change".
#pragma once

#include <QDialog>
#include <functional>

#include "core/MyIniFile.h"
#include "core/Provider.h"
#include "marketdata/CSIDirectoryCheck.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class TPMDatabase;
class TPriceFilesPanel;

class TProviderSelect : public QDialog {
  Q_OBJECT

 public:
  // "Apply" without a change of provider.
  static constexpr int ResultUnchanged = 2;

  explicit TProviderSelect(TPMDatabase& ADatabase, QWidget* AParent = nullptr);
  // Shows the dialog; answers QDialog::Accepted when the provider changed,
  // ResultUnchanged after "Apply" without a change, else Rejected.
  static int Execute(TPMDatabase& ADatabase, QWidget* AParent = nullptr);

  // For tests and the directory picker.
  void SetRoot(const QString& ARoot);
  void SetPriceFolder(const QString& AFolder);
  void ChooseProvider(TProvider AProvider);
  void Apply();
  const TCSIDirectoryCheck& Check() const { return FCheck; }
  TProvider NewProvider() const { return FNewProvider; }
  QRadioButton* YahooButton() const { return FYahoo; }
  QRadioButton* CSIButton() const { return FCSI; }
  QRadioButton* FilesButton() const { return FFiles; }
  TPriceFilesPanel* FilesPanel() const { return FFilesPanel; }
  QPushButton* ApplyButton() const { return FApply; }
  QLabel* Warning() const { return FWarning; }
  QLabel* DataLine() const { return FLines[2]; }
  QLineEdit* RootField() const { return FRoot; }
  QGroupBox* CSIGroup() const { return FCSIGroup; }
  // Message boxes, replaceable in tests: an error, and a yes/no question.
  std::function<void(const QString&)> ShowError;
  std::function<bool(const QString&)> AskYesNo;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void Verify();
  void UpdateView();
  // "Apply" waits for the folder check and refuses an unusable folder.
  void UpdateApply();
  bool Changed() const;

  TPMDatabase& FDatabase;
  TProvider FNewProvider = prNone;
  TProvider FCurrentProvider = prNone;
  TCSIDirectories FCSIDirectories;
  TCSIDirectories FCurrentDirectories;
  TCSIDirectoryCheck FCheck;
  QString FCurrentFolder;
  bool FCSIValidated = false;
  int FDefaultClientHeight = 0;
  bool FClosing = false;

  QRadioButton* FYahoo;
  QRadioButton* FCSI;
  QRadioButton* FFiles;
  QLabel* FWarning;
  QGroupBox* FCSIGroup;
  TPriceFilesPanel* FFilesPanel;
  QLineEdit* FRoot;
  QLabel* FLines[4];
  QPushButton* FApply;
};

class TProviderSettings : public QDialog {
  Q_OBJECT

 public:
  explicit TProviderSettings(TPMDatabase& ADatabase, QWidget* AParent = nullptr);
  static int Execute(TPMDatabase& ADatabase, QWidget* AParent = nullptr);
  void Refresh();
  QLineEdit* ProviderField() const { return FProvider; }
  QLineEdit* RootField() const { return FRoot; }
  QLabel* RootLabel() const { return FRootLabel; }

 private:
  TPMDatabase& FDatabase;
  QLineEdit* FProvider;
  QLabel* FRootLabel;
  QLineEdit* FRoot;
};

}  // namespace orv
