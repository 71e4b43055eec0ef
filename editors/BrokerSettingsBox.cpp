/*
 * Builds the broker settings dialog and ties its controls to a TBrokerSettings that loads,
 * compares, saves and deletes profiles. Opening the dialog fills the combo box once, and choosing
 * a profile loads it into the five spin boxes. Ok either saves the loaded profile again unchanged,
 * or asks for a name and saves the edited values under it. Closing other than by Ok asks before
 * discarding when the broker choice or the values differ from what was loaded. Warn, Confirm and
 * AskName wrap message and input boxes as replaceable members.
 */
#include "editors/BrokerSettingsBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "store/PMDatabase.h"

namespace orv {

namespace {

QDoubleSpinBox* RealBox(QWidget* AParent, double AMax) {
  auto* b = new QDoubleSpinBox(AParent);
  // Values range from 0 to AMax; with keyboard tracking off, typed digits change the value only
  // when editing finishes.
  b->setRange(0, AMax);
  // Two decimals: an unedited profile such as 4.95 must read back unchanged.
  b->setDecimals(2);
  b->setSingleStep(0.1);
  b->setKeyboardTracking(false);
  return b;
}

QSpinBox* IntBox(QWidget* AParent, int AMin, int AMax, int AStep, int AStart) {
  auto* b = new QSpinBox(AParent);
  b->setRange(AMin, AMax);
  b->setSingleStep(AStep);
  b->setValue(AStart);
  b->setKeyboardTracking(false);
  return b;
}

}  // namespace

bool TBrokerSettingsBox::Execute(TPMDatabase& ADb, QWidget* AParent,
                                 std::function<void()> AOnChanged) {
  TBrokerSettingsBox box(ADb, AParent);
  box.OnChanged = std::move(AOnChanged);
  return box.exec() == QDialog::Accepted;
}

TBrokerSettingsBox::TBrokerSettingsBox(TPMDatabase& ADb, QWidget* AParent)
    : QDialog(AParent), FDb(ADb), FSettings(ADb) {
  setWindowTitle("Broker & tax settings");
  setObjectName("BrokerSettingsBox");
  Warn = [this](const QString& AText) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), AText, QMessageBox::Ok, this);
    // Plain text, so profile names inside the message are not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  Confirm = [this](const QString& AText) {
    QMessageBox box(QMessageBox::Question, windowTitle(), AText,
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
  };
  AskName = [this](const QString& ATitle, QString& AName) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, ATitle, "Name:", QLineEdit::Normal, AName, &ok);
    // On cancel AName keeps the text it came in with.
    if (ok) AName = name;
    return ok;
  };

  cbSelectBroker = new QComboBox(this);
  cbSelectBroker->setObjectName("cbSelectBroker");
  nbTransactionCosts = RealBox(this, 10);
  nbTransactionCosts->setObjectName("nbTransactionCosts");
  nbIMR = IntBox(this, 50, 100, 1, 50);
  nbIMR->setObjectName("nbIMR");
  nbBorrowCosts = RealBox(this, 20);
  nbBorrowCosts->setObjectName("nbBorrowCosts");
  nbSCV = IntBox(this, 0, 100, 1, 0);
  nbSCV->setObjectName("nbSCV");
  nbDividendTax = IntBox(this, 0, 100, 5, 15);
  nbDividendTax->setObjectName("nbDividendTax");

  auto* form = new QFormLayout;
  form->addRow("Broker:", cbSelectBroker);
  form->addRow("Transaction costs [$]:", nbTransactionCosts);
  form->addRow("Initial margin requirement:", nbIMR);
  form->addRow("Stock borrowing costs [%]:", nbBorrowCosts);
  form->addRow("Share collateral ratio [%]:", nbSCV);
  form->addRow("Dividend tax [%]:", nbDividendTax);

  btnOkSave = new QPushButton("Ok", this);
  btnOkSave->setObjectName("btnOkSave");
  btnOkSave->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setObjectName("btnDelete");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnOkSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttons);
  setFixedSize(308, 257);
  if (AParent) move(AParent->geometry().topLeft() + QPoint(160, 54));

  // Selecting a profile loads it and overwrites any unsaved edits in the spin boxes.
  connect(cbSelectBroker, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    FSettings.Select(AIndex);
    SetControls();
  });
  connect(btnOkSave, &QPushButton::clicked, this, [this] { OkSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
}

void TBrokerSettingsBox::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // Only when it opens: its own message boxes must not reload the boxes and drop edits.
  if (!FInitialized) Initialize();
}

void TBrokerSettingsBox::Initialize() {
  FInitialized = true;
  FSettings.Initialize();
  {
    // Signals are blocked while refilling; otherwise clear and addItem would call Select for each
    // intermediate index.
    const QSignalBlocker block(cbSelectBroker);
    cbSelectBroker->clear();
    for (const std::string& n : FSettings.Names())
      cbSelectBroker->addItem(QString::fromStdString(n));
    // Nothing stored: the default profile is offered for saving.
    if (FSettings.Names().empty()) cbSelectBroker->addItem(TBrokerSettings::DefaultName);
    // A SelectedIndex below 0 falls back to the first item.
    cbSelectBroker->setCurrentIndex(std::max(0, FSettings.SelectedIndex()));
  }
  btnDelete->setEnabled(FSettings.CanDelete());
  SetControls();
}

void TBrokerSettingsBox::SetControls() {
  const TFBroker& b = FSettings.Loaded();
  nbTransactionCosts->setValue(StoredCost(b.TransactionCosts));
  nbIMR->setValue(b.InitialMarginRequirement);
  nbBorrowCosts->setValue(StoredCost(b.StockBorrowingCosts));
  nbSCV->setValue(b.ShareCollateralRatio);
  nbDividendTax->setValue(b.DividendTax);
}

TFBroker TBrokerSettingsBox::GetControls() const {
  TFBroker b;
  b.Name = FSettings.SelectedName();
  b.TransactionCosts = static_cast<float>(nbTransactionCosts->value());
  b.InitialMarginRequirement = nbIMR->value();
  b.StockBorrowingCosts = static_cast<float>(nbBorrowCosts->value());
  b.ShareCollateralRatio = nbSCV->value();
  b.DividendTax = nbDividendTax->value();
  return b;
}

bool TBrokerSettingsBox::Save() {
  const TFBroker edited = GetControls();
  // Unchanged values are saved again under the selected name without a name prompt.
  if (!FSettings.SettingsChanged(edited)) {
    FSettings.Save(FSettings.Loaded(), FSettings.SelectedName());
    return true;
  }
  QString name = QString::fromStdString(FSettings.ProposedName());
  // Cancelling the name dialog, or a name AcceptedName turns into an empty string, returns false;
  // OkSaveClick reports either case as an invalid name.
  if (!AskName("Save broker", name)) return false;
  const std::string accepted = TBrokerSettings::AcceptedName(name.toStdString());
  if (accepted.empty()) return false;
  FSettings.Save(edited, accepted);
  return true;
}

void TBrokerSettingsBox::OkSaveClick() {
  if (!Save()) {
    Warn(TBrokerSettings::InvalidName);
    return;
  }
  if (OnChanged) OnChanged();
  // Accepted skips the discard question in done, since the edits were just saved.
  done(QDialog::Accepted);
}

void TBrokerSettingsBox::DeleteClick() {
  if (!FSettings.CanDelete()) return;
  const std::string name = FSettings.SelectedName();
  // Tutorial profiles are refused before the confirmation question is asked.
  if (TBrokerSettings::IsTutorial(name)) {
    Warn(TBrokerSettings::TutorialWarning);
    return;
  }
  if (!Confirm(QString::fromStdString("Delete " + name + "?"))) return;
  // Read before deleting: whether the database's active broker is the one deleted decides whether
  // OnChanged runs.
  const bool wasActive = name == FDb.Broker().Name;
  FSettings.DeleteSelected();
  // Refills the list from TBrokerSettings and reloads the spin boxes, dropping any unsaved edits.
  Initialize();
  if (wasActive && OnChanged) OnChanged();
}

void TBrokerSettingsBox::done(int AResult) {
  // Only results other than Accepted (Cancel, Escape, window close) ask; answering Cancel keeps
  // the dialog open.
  if (AResult != QDialog::Accepted &&
      (FSettings.BrokerChanged() || FSettings.SettingsChanged(GetControls())) &&
      !Confirm("Discard changes?"))
    return;
  QDialog::done(AResult);
}

}  // namespace orv
