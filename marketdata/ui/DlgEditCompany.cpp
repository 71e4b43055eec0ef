/*
 * Builds a dialog that shows one company entry of a TCompanyEdit at a time. It has a read-only
 * symbol, an editable name, combo boxes for sector, industry, exchange and security, and an ADR
 * box. User choices go straight into the edit object. Navigation buttons and a search field move
 * through its list, first asking whether to apply a changed entry. ShowEntry copies the current
 * entry into the widgets with signals blocked, and UpdateButtons enables Apply and Discard while
 * anything differs from the stored entry.
 */
#include "marketdata/ui/DlgEditCompany.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orv {

namespace {

// Replaces the box's items with the list's strings, each carrying its number as item data; signals
// are blocked so refilling never counts as a user choice.
void FillBox(QComboBox* ABox, const TStringNumberList& AList) {
  const QSignalBlocker block(ABox);
  ABox->clear();
  for (int i = 0; i < AList.Count(); ++i)
    ABox->addItem(QString::fromStdString(AList.Strings(i)), AList.Numbers(i));
}

}  // namespace

TDlgEditCompany::TDlgEditCompany(TPMDatabase& ADatabase, QWidget* AParent)
    : QDialog(AParent), FEdit(ADatabase) {
  setWindowTitle("Edit symbol information");
  // The default question is a modal Yes/No box; any answer but Yes counts as no.
  AskYesNo = [this](const QString& AText) {
    return QMessageBox::question(this, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FSymbol = new QLineEdit(this);
  FSymbol->setReadOnly(true);
  FName = new QLineEdit(this);
  FSector = new QComboBox(this);
  FIndustry = new QComboBox(this);
  FExchange = new QComboBox(this);
  FSecurity = new QComboBox(this);
  FADR = new QCheckBox("ADR", this);
  form->addRow("Symbol:", FSymbol);
  form->addRow("Name:", FName);
  form->addRow("Sector:", FSector);
  form->addRow("Industry:", FIndustry);
  form->addRow("Exchange:", FExchange);
  form->addRow("Security:", FSecurity);
  form->addRow("", FADR);
  layout->addLayout(form);

  auto* nav = new QHBoxLayout;
  struct TNav {
    const char* Text;
    TParseSelect Move;
    int Step;
  };
  // Each button carries a move kind and a step: first and last ignore the step, and the relative
  // ones move by 1 or 10 either way, so ">>" is psRel with 10.
  for (const TNav n : {TNav{"|<", psFirst, 0}, TNav{"<<", psRel, -10}, TNav{"<", psRel, -1},
                       TNav{">", psRel, 1}, TNav{">>", psRel, 10}, TNav{">|", psLast, 0}}) {
    auto* b = new QPushButton(n.Text, this);
    b->setMaximumWidth(40);
    connect(b, &QPushButton::clicked, this, [this, n] { Navigate(n.Move, n.Step); });
    nav->addWidget(b);
  }
  FSearch = new QLineEdit(this);
  FSearch->setPlaceholderText("search");
  nav->addWidget(FSearch, 1);
  layout->addLayout(nav);

  auto* buttons = new QHBoxLayout;
  FApply = new QPushButton("Apply", this);
  FDiscard = new QPushButton("Discard", this);
  auto* close = new QPushButton("Close", this);
  buttons->addStretch(1);
  buttons->addWidget(FApply);
  buttons->addWidget(FDiscard);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // The result decides whether navigation and the closing question do anything; loading must come
  // before the boxes are filled from the edit object's lists.
  FHasEntries = FEdit.Load();
  FillBox(FSector, FEdit.Sectors());
  FillBox(FSecurity, FEdit.Securities());
  {
    // Exchange items carry no data: the row index itself is the value later passed to SetExchange.
    const QSignalBlocker block(FExchange);
    for (const std::string& e : TCompanyEdit::ExchangeNames())
      FExchange->addItem(QString::fromStdString(e));
  }

  // Leaving the name field takes its text.
  connect(FName, &QLineEdit::editingFinished, this, [this] {
    // FLoading keeps the setText in ShowEntry from writing the shown name back as an edit.
    if (!FLoading) FEdit.SetName(FName->text().toStdString());
    UpdateButtons();
  });
  // activated fires only for user choices, so the setCurrentIndex calls in ShowEntry never reach
  // the edit object; a new sector refills the industry box, whose items follow the sector.
  connect(FSector, &QComboBox::activated, this, [this](int AIndex) {
    FEdit.SetSector(FSector->itemData(AIndex).toInt());
    FillIndustries();
    UpdateButtons();
  });
  connect(FIndustry, &QComboBox::activated, this, [this](int AIndex) {
    FEdit.SetIndustry(FIndustry->itemData(AIndex).toInt());
    UpdateButtons();
  });
  connect(FExchange, &QComboBox::activated, this, [this](int AIndex) {
    FEdit.SetExchange(AIndex);
    UpdateButtons();
  });
  connect(FSecurity, &QComboBox::activated, this, [this](int AIndex) {
    FEdit.SetSecurity(FSecurity->itemData(AIndex).toInt());
    UpdateButtons();
  });
  connect(FADR, &QCheckBox::clicked, this, [this](bool AOn) {
    FEdit.SetADR(AOn);
    UpdateButtons();
  });
  connect(FSearch, &QLineEdit::textEdited, this, [this](const QString& AText) { Search(AText); });
  connect(FApply, &QPushButton::clicked, this, [this] {
    // The name is taken here too because editingFinished may not have fired yet; Apply runs only
    // when something differs.
    FEdit.SetName(FName->text().toStdString());
    if (FEdit.Changed()) FEdit.Apply();
    UpdateButtons();
  });
  connect(FDiscard, &QPushButton::clicked, this, [this] {
    // The edit object is reset first, then the widgets are refreshed from it.
    FEdit.Discard();
    ShowEntry();
  });
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  ShowEntry();
}

void TDlgEditCompany::Execute(TPMDatabase& ADatabase, QWidget* AParent) {
  TDlgEditCompany dialog(ADatabase, AParent);
  // The dialog is built and loaded before this check, so with nothing to edit only the warning
  // appears.
  if (!dialog.HasEntries()) {
    QMessageBox::warning(AParent, "Edit symbol information",
                         "No companies with incomplete data found.");
    return;
  }
  dialog.exec();
}

void TDlgEditCompany::FillIndustries() {
  FillBox(FIndustry, FEdit.IndustryBox());
  // The index is set after refilling, with signals blocked, so the stored industry is shown
  // without counting as a choice.
  const QSignalBlocker block(FIndustry);
  FIndustry->setCurrentIndex(FEdit.IndustryIndex());
}

void TDlgEditCompany::ShowEntry() {
  FLoading = true;
  const TFCompanies& c = FEdit.Company();
  FSymbol->setText(QString::fromStdString(c.Symbol));
  FName->setText(QString::fromStdString(c.Name));
  {
    const QSignalBlocker b1(FSector), b2(FExchange), b3(FSecurity), b4(FADR);
    FSector->setCurrentIndex(FEdit.SectorIndex());
    FExchange->setCurrentIndex(FEdit.ExchangeIndex());
    FSecurity->setCurrentIndex(FEdit.SecurityIndex());
    FADR->setChecked(c.ADR);
  }
  FillIndustries();
  FLoading = false;
  UpdateButtons();
}

void TDlgEditCompany::UpdateButtons() {
  // The name field is compared directly because typed text reaches the edit object only on
  // editingFinished or Apply.
  const bool changed = FEdit.Changed() || FName->text().toStdString() != FEdit.Company().Name;
  FApply->setEnabled(changed);
  FDiscard->setEnabled(changed);
}

void TDlgEditCompany::AskApply() {
  // The typed name counts even when the field still has the focus.
  FEdit.SetName(FName->text().toStdString());
  if (FEdit.Changed() && AskYesNo("Company data has changed.\nApply changes?")) FEdit.Apply();
}

void TDlgEditCompany::Navigate(TParseSelect AMove, int AIndex) {
  // With no entries there is nothing to select, so every move is ignored.
  if (!FHasEntries) return;
  // Asking comes before Select, so a yes applies to the entry being left, not the next one.
  AskApply();
  FEdit.List().Select(AMove, AIndex);
  FEdit.Show();
  ShowEntry();
}

void TDlgEditCompany::Search(const QString& AText) {
  const int index = FEdit.List().Find(AText.toStdString());
  // Search runs on each keystroke; a miss or a hit on the current entry does nothing, so typing
  // more letters of the same symbol does not ask again.
  if (index < 0 || index == FEdit.List().Index()) return;
  Navigate(psAbs, index);
}

void TDlgEditCompany::closeEvent(QCloseEvent* AEvent) {
  // Without entries there is no current entry whose changes could need the question.
  if (FHasEntries) AskApply();
  QDialog::closeEvent(AEvent);
}

}  // namespace orv
