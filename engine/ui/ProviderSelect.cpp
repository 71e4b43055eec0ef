/*
 * Two dialogs over the database's provider setting. TProviderSelect starts from the stored
 * provider, saving CSI when none is stored, and keeps an edited copy of the CSI directories and
 * the price files folder beside the values it started with. The CSI directories are checked at
 * once by Verify, while the price folder is checked by TPriceFilesPanel, whose StateChanged signal
 * re-evaluates the "Apply" button. Apply saves the chosen provider's settings and then the
 * provider, and sets FClosing so that reject and closeEvent close without asking.
 * TProviderSettings shows the stored provider with its root or folder and opens TProviderSelect on
 * "Change".
 */
#include "engine/ui/ProviderSelect.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/YahooUpdate.h"
#include "engine/ui/PriceFilesPanel.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// A read-only field wide enough for its whole text (a long path up to a
// screen-friendly limit), shown from its start rather than its end.
void ShowWhole(QLineEdit* AEdit) {
  // The width is the text's advance plus 12 pixels, grown by the style's frame for a line edit,
  // then held between 200 and 900. A path whose style width comes to 1200 is held at 900; a short
  // one gets 200.
  QStyleOptionFrame option;
  option.initFrom(AEdit);
  const QSize room(AEdit->fontMetrics().horizontalAdvance(AEdit->text()) + 12, AEdit->height());
  const int width =
      AEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, room, AEdit).width();
  AEdit->setMinimumWidth(std::min(std::max(width, 200), 900));
  // Without this a long read-only path would show its end; position 0 keeps its start in view.
  AEdit->setCursorPosition(0);
}

}  // namespace

TProviderSelect::TProviderSelect(TPMDatabase& ADatabase, QWidget* AParent)
    : QDialog(AParent), FDatabase(ADatabase) {
  setWindowTitle("Select data provider");
  ShowError = [this](const QString& AText) { QMessageBox::critical(this, windowTitle(), AText); };
  AskYesNo = [this](const QString& AText) {
    return QMessageBox::question(this, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };

  // With no stored provider, CSI is saved and AfterRestore called, so the dialog always starts
  // from a real provider.
  FCurrentProvider = FDatabase.Provider();
  if (FCurrentProvider == prNone) {
    FCurrentProvider = prCSI;
    FDatabase.ProviderSave(prCSI);
    FDatabase.AfterRestore();
  }
  // FNewProvider starts equal to the current one, so Changed() is false until the user picks
  // something.
  FNewProvider = FCurrentProvider;

  auto* layout = new QVBoxLayout(this);
  // This button is disabled, but it is still shown ticked when the stored provider is Yahoo.
  FYahoo = new QRadioButton("Yahoo currently not available", this);
  FYahoo->setEnabled(false);
  FCSI = new QRadioButton("Commodity Systems Inc.", this);
  FFiles = new QRadioButton(ProviderLongName(prFiles), this);
  FWarning = new QLabel("Warning: old database will be erased!", this);
  FWarning->setStyleSheet("color: red;");
  FWarning->hide();
  layout->addWidget(FYahoo);
  layout->addWidget(FCSI);
  layout->addWidget(FFiles);
  layout->addWidget(FWarning);

  FCSIGroup = new QGroupBox("CSI", this);
  auto* form = new QFormLayout(FCSIGroup);
  auto* rootRow = new QHBoxLayout;
  FRoot = new QLineEdit(FCSIGroup);
  FRoot->setReadOnly(true);
  auto* browse = new QPushButton(". . .", FCSIGroup);
  rootRow->addWidget(FRoot, 1);
  rootRow->addWidget(browse);
  form->addRow("Root:", rootRow);
  // The order Root, Archive, Data, Update must match the lines and paths in Verify; DataLine()
  // hands out index 2.
  const char* names[4] = {"Root directory:", "Archive:", "Data:", "Update program:"};
  for (int i = 0; i < 4; ++i) {
    FLines[i] = new QLabel(FCSIGroup);
    FLines[i]->setTextFormat(Qt::PlainText);
    form->addRow(names[i], FLines[i]);
  }
  layout->addWidget(FCSIGroup);
  FFilesPanel = new TPriceFilesPanel(this);
  layout->addWidget(FFilesPanel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FApply = new QPushButton("Apply", this);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(FApply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  (FCurrentProvider == prYahoo   ? FYahoo
   : FCurrentProvider == prFiles ? FFiles
                                 : FCSI)
      ->setChecked(true);
  // FCurrentDirectories keeps the saved directories for Changed(); FCSIDirectories is the copy
  // that SetRoot replaces.
  FCurrentDirectories = TMyIniFile::GetCSIDirectories();
  FCSIDirectories = FCurrentDirectories;
  FRoot->setText(QString::fromStdString(FCSIDirectories.Root));
  ShowWhole(FRoot);
  Verify();
  FCurrentFolder = QString::fromStdString(FDatabase.PriceFolder());
  // An empty stored folder leaves the panel unchecked, so Usable() is false and Apply stays off
  // for price files.
  FFilesPanel->SetFolder(FCurrentFolder);

  // These connections come after the initial setChecked, so ticking the stored provider does not
  // reach ChooseProvider during construction.
  connect(FCSI, &QRadioButton::toggled, this, [this](bool AOn) {
    if (AOn) ChooseProvider(prCSI);
  });
  connect(FYahoo, &QRadioButton::toggled, this, [this](bool AOn) {
    if (AOn) ChooseProvider(prYahoo);
  });
  connect(FFiles, &QRadioButton::toggled, this, [this](bool AOn) {
    if (AOn) ChooseProvider(prFiles);
  });
  // Each folder change, check start and check end re-evaluates Apply, which turns it on once a
  // running check finishes on a usable folder.
  connect(FFilesPanel, &TPriceFilesPanel::StateChanged, this, [this] { UpdateApply(); });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString dir =
        QFileDialog::getExistingDirectory(this, "Select the CSI root directory", FRoot->text());
    if (!dir.isEmpty()) SetRoot(dir);
  });
  connect(FApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  adjustSize();
  // Until this height is set, UpdateView and UpdateApply skip adjustSize; afterwards each view
  // change resizes the dialog to the shown group.
  FDefaultClientHeight = height();
  UpdateView();
}

int TProviderSelect::Execute(TPMDatabase& ADatabase, QWidget* AParent) {
  TProviderSelect dialog(ADatabase, AParent);
  return dialog.exec();
}

void TProviderSelect::SetRoot(const QString& ARoot) {
  // The same root keeps the directories and their check; a new one rebuilds FCSIDirectories
  // through TCSIDirectories::Create and checks again.
  if (ARoot.toStdString() == FCSIDirectories.Root) return;
  FCSIDirectories = TCSIDirectories::Create(ARoot.toStdString());
  FRoot->setText(ARoot);
  ShowWhole(FRoot);
  Verify();
}

void TProviderSelect::SetPriceFolder(const QString& AFolder) { FFilesPanel->SetFolder(AFolder); }

void TProviderSelect::ChooseProvider(TProvider AProvider) {
  FNewProvider = AProvider;
  UpdateView();
}

void TProviderSelect::Verify() {
  // The result is kept in FCSIValidated, so Apply can refuse an invalid CSI setup without checking
  // again.
  FCheck = TCSIDirectoryCheck::Run(FCSIDirectories);
  FCSIValidated = FCheck.Valid;
  const TCSICheckLine* lines[4] = {&FCheck.Root, &FCheck.Archive, &FCheck.Data, &FCheck.Update};
  const std::string paths[4] = {FCSIDirectories.Root, FCSIDirectories.Archive, FCSIDirectories.Data,
                                FCSIDirectories.Update};
  for (int i = 0; i < 4; ++i) {
    // A line with no check text shows its path instead; its colour comes from Ok alone.
    QString text = QString::fromStdString(lines[i]->Text.empty() ? paths[i] : lines[i]->Text);
    FLines[i]->setText(text);
    FLines[i]->setStyleSheet(lines[i]->Ok ? "color: black;" : "color: red;");
  }
}

void TProviderSelect::UpdateView() {
  FCSIGroup->setVisible(FNewProvider == prCSI);
  FFilesPanel->setVisible(FNewProvider == prFiles);
  // The erase warning appears only for a different provider over a database that GetInitialized
  // reports.
  FWarning->setVisible(FNewProvider != FCurrentProvider && FDatabase.GetInitialized());
  UpdateApply();
  if (FDefaultClientHeight > 0) adjustSize();
}

void TProviderSelect::UpdateApply() {
  // Only price files gate the button; an invalid CSI setup is refused by Apply with an error
  // instead.
  FApply->setEnabled(FNewProvider != prFiles || FFilesPanel->Usable());
  if (FDefaultClientHeight > 0 && FNewProvider == prFiles) adjustSize();
}

// A new root under CSI counts as a change even with the same provider; for example, a price folder
// equal to FCurrentFolder under unchanged prFiles does not.
bool TProviderSelect::Changed() const {
  return FNewProvider != FCurrentProvider ||
         (FNewProvider == prCSI && !FCSIDirectories.Compare(FCurrentDirectories)) ||
         (FNewProvider == prFiles && FFilesPanel->Folder() != FCurrentFolder);
}

void TProviderSelect::Apply() {
  // Settings are saved before the provider, so a provider kept as it was still records its new
  // root or folder.
  if (FNewProvider == prCSI) {
    if (!FCSIValidated) {
      ShowError("CSI directory is invalid.");
      return;
    }
    TMyIniFile::SetCSIDirectories(FCSIDirectories);
    FCurrentDirectories = FCSIDirectories;
  } else if (FNewProvider == prFiles) {
    if (!FFilesPanel->Usable()) {
      ShowError(FFilesPanel->Checking() ? "The price files folder is still being checked."
                                        : "Price files folder is invalid.");
      return;
    }
    FDatabase.PriceFolderSave(FFilesPanel->Folder().toStdString());
    FCurrentFolder = FFilesPanel->Folder();
  }
  // Set before done or accept, so the reject and closeEvent that follow do not ask "Discard
  // changes?".
  FClosing = true;
  if (FNewProvider == FCurrentProvider) {
    done(ResultUnchanged);
    return;
  }
  // The same pair of calls as in the constructor: save the provider, then AfterRestore.
  FDatabase.ProviderSave(FNewProvider);
  FDatabase.AfterRestore();
  FCurrentProvider = FNewProvider;
  accept();
}

void TProviderSelect::reject() {
  // Cancel, Escape and the window's close all come here or to closeEvent; "No" keeps the dialog
  // open.
  if (!FClosing && Changed() && !AskYesNo("Discard changes?")) return;
  FClosing = true;
  QDialog::reject();
}

void TProviderSelect::closeEvent(QCloseEvent* AEvent) {
  if (!FClosing && Changed() && !AskYesNo("Discard changes?")) {
    // Ignoring the event keeps the window on screen.
    AEvent->ignore();
    return;
  }
  FClosing = true;
  QDialog::closeEvent(AEvent);
}

// ---------------------------------------------------------------- settings

TProviderSettings::TProviderSettings(TPMDatabase& ADatabase, QWidget* AParent)
    : QDialog(AParent), FDatabase(ADatabase) {
  setWindowTitle("Data provider");
  auto* layout = new QFormLayout(this);
  FProvider = new QLineEdit(this);
  FProvider->setReadOnly(true);
  FRoot = new QLineEdit(this);
  FRoot->setReadOnly(true);
  FRootLabel = new QLabel("CSI root:", this);  // or the price files folder
  layout->addRow("Provider:", FProvider);
  layout->addRow(FRootLabel, FRoot);
  auto* buttons = new QHBoxLayout;
  auto* change = new QPushButton("Change", this);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addStretch(1);
  buttons->addWidget(change);
  buttons->addWidget(cancel);
  layout->addRow(buttons);
  connect(change, &QPushButton::clicked, this, [this] {
    // Whatever TProviderSelect answers, the fields are refreshed and this dialog closes accepted.
    TProviderSelect::Execute(FDatabase, this);
    Refresh();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Refresh();
}

int TProviderSettings::Execute(TPMDatabase& ADatabase, QWidget* AParent) {
  TProviderSettings dialog(ADatabase, AParent);
  return dialog.exec();
}

void TProviderSettings::Refresh() {
  const TProvider provider = FDatabase.Provider();
  FProvider->setText(QString::fromStdString(TYahooUpdate::ProviderLongName(provider)));
  const bool csi = provider == prCSI;
  const bool files = provider == prFiles;
  FRootLabel->setText(files ? "Folder:" : "CSI root:");
  // The root row is shown only for CSI and price files; any other provider hides both the label
  // and the field.
  FRootLabel->setVisible(csi || files);
  FRoot->setVisible(csi || files);
  FRoot->setText(csi     ? QString::fromStdString(TMyIniFile::GetCSIDirectories().Root)
                 : files ? QString::fromStdString(FDatabase.PriceFolder())
                         : QString());
  // Both fields are resized after their texts change, then the dialog shrinks or grows to fit
  // them.
  ShowWhole(FProvider);
  ShowWhole(FRoot);
  adjustSize();
}

}  // namespace orv
