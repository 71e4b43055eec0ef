/*
 * Runs the confirmation dialog before a watch list is saved or deleted. Execute builds it, runs it
 * modally and copies the trimmed name back unless it was cancelled. In save mode, InitSave trims
 * the name, checks whether it exists and remembers which name was checked. OkClick checks again
 * after any edit, validates and saves, then closes with mrOverwrite or Accepted. In delete mode
 * the name is disabled, the game plans that use the list are shown, and OK deletes it.
 */
#include "editors/WatchlistSaveOrDelete.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "engine/WatchlistImport.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {
// Leaving the name field marks the name as edited; entering it shows the plain prompt.
class TFocusWatch : public QObject {
 public:
  // FIn runs on focus-in and FOut on focus-out of the watched object.
  TFocusWatch(QObject* AParent, std::function<void()> AIn, std::function<void()> AOut)
      : QObject(AParent), FIn(std::move(AIn)), FOut(std::move(AOut)) {}
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::FocusIn) FIn();
    if (AEvent->type() == QEvent::FocusOut) FOut();
    // Returns the base result, so the focus event still reaches the line edit.
    return QObject::eventFilter(AObject, AEvent);
  }

 private:
  std::function<void()> FIn, FOut;
};
}  // namespace

int TWatchlistSaveOrDelete::Execute(TPMDatabase& ADb, bool ADoSave, std::string& AWLName,
                                    TSymbolSortList& ADetails, QWidget* AParent) {
  TWatchlistSaveOrDelete dlg(ADb, ADoSave, AWLName, ADetails, AParent);
  const int result = dlg.exec();
  // Name() is trimmed, so the caller receives the name that was checked and stored.
  if (result != QDialog::Rejected) AWLName = dlg.Name();
  return result;
}

TWatchlistSaveOrDelete::TWatchlistSaveOrDelete(TPMDatabase& ADb, bool ADoSave,
                                               const std::string& AWLName,
                                               TSymbolSortList& ADetails, QWidget* AParent)
    : QDialog(AParent), FDb(ADb), FDoSave(ADoSave), FDetails(ADetails) {
  setWindowTitle(ADoSave ? "Save watchlist" : "Delete watchlist");
  setObjectName("WatchlistSaveOrDelete");
  auto* layout = new QVBoxLayout(this);
  FMessage = new QLabel(this);
  // Plain text, so list names and error messages are never read as rich text.
  FMessage->setTextFormat(Qt::PlainText);
  FMessage->setWordWrap(true);
  FName = new QLineEdit(QString::fromStdString(AWLName), this);
  FName->setClearButtonEnabled(true);
  FPlansLabel = new QLabel(this);
  FPlansLabel->setTextFormat(Qt::PlainText);
  FPlans = new QPlainTextEdit(this);
  FPlans->setReadOnly(true);
  FPlans->setMaximumHeight(90);
  auto* buttons = new QDialogButtonBox(this);
  FOk = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  FCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  // With no auto-default button, Return in the name field does not press OK; in save mode it
  // reaches returnPressed instead.
  FOk->setAutoDefault(false);
  FCancel->setAutoDefault(false);
  layout->addWidget(FMessage);
  layout->addWidget(FName);
  layout->addWidget(FPlansLabel);
  layout->addWidget(FPlans);
  layout->addWidget(buttons);
  // Removes any connections from the button box to the dialog, so the explicit connections below
  // alone decide how it closes. OK then always passes through OkClick.
  disconnect(buttons, nullptr, this, nullptr);
  connect(FOk, &QPushButton::clicked, this, &TWatchlistSaveOrDelete::OkClick);
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
  if (FDoSave) {
    // Return re-runs the check, which trims the name and shows the overwrite warning if the name
    // is taken.
    connect(FName, &QLineEdit::returnPressed, this, [this] { InitSave(); });
    // Entering the field restores the plain prompt; leaving it does nothing.
    FName->installEventFilter(new TFocusWatch(
        this, [this] { SetMessage("Save watchlist as:", false); }, [] {}));
    InitSave();
  } else {
    InitDelete();
  }
  // The name field would take the focus on show, and entering it replaces
  // the overwrite warning before anyone has read it.
  FOk->setFocus();
  // Fixed width of 380, with the height taken from the layout's hint.
  resize(380, sizeHint().height());
}

std::string TWatchlistSaveOrDelete::Name() const {
  return TWatchlistImport::Trimmed(FName->text().toStdString());
}

void TWatchlistSaveOrDelete::SetMessage(const QString& AText, bool ARed) {
  FRed = ARed;
  FMessage->setText(AText);
  FMessage->setStyleSheet(ARed ? "color: red;" : "color: black;");
}

bool TWatchlistSaveOrDelete::InitSave() {
  FName->setEnabled(true);
  // Writes the trimmed text back, so the field shows what will be stored: "  Tech " becomes
  // "Tech".
  FName->setText(QString::fromStdString(Name()));
  // OkClick compares against this to detect edits made after the last check.
  FCheckedName = Name();
  FExists = FDb.WatchlistID(Name()) > 0;
  if (FExists)
    SetMessage("Watchlist already exists! Ok to overwrite?", true);
  else
    SetMessage("Save watchlist as:", false);
  ShowPlans();
  // True when the name is free, false when the overwrite warning is showing.
  return !FExists;
}

void TWatchlistSaveOrDelete::InitDelete() {
  FName->setEnabled(false);
  std::vector<std::string> plans;
  // A true result from WatchlistGameplans shows the red in-use warning.
  if (FDb.WatchlistGameplans(Name(), plans))
    SetMessage("Watchlist is in use! Ok to delete?", true);
  else
    SetMessage("Ok to delete?", false);
  ShowPlans();
}

void TWatchlistSaveOrDelete::ShowPlans() {
  std::vector<std::string> plans;
  FDb.WatchlistGameplans(Name(), plans);
  QStringList names;
  for (const std::string& p : plans) names << QString::fromStdString(p);
  FPlans->setPlainText(names.join('\n'));
  // The caption's singular or plural form follows the number of plans.
  FPlansLabel->setText(plans.size() == 1 ? "The watchlist is used in the following gameplan:"
                                         : "The watchlist is used in the following gameplans:");
  FPlansLabel->setVisible(!plans.empty());
  FPlans->setVisible(!plans.empty());
  // Showing or hiding the plans changes the height the dialog needs.
  adjustSize();
}

void TWatchlistSaveOrDelete::OkClick() {
  if (!FDoSave) {
    // Delete mode closes as accepted right after the delete call.
    FDb.WatchlistDelete(Name());
    done(QDialog::Accepted);
    return;
  }
  // A name edited since the last check is checked again, so an overwrite is
  // always warned about before it happens.
  if (Name() != FCheckedName && !InitSave()) return;
  // An empty result means NameError accepts the name; otherwise its text is shown and the dialog
  // stays open.
  const std::string refused = TWatchlistImport::NameError(Name());
  if (!refused.empty()) {
    SetMessage(QString::fromStdString(refused), true);
    return;
  }
  std::string error;
  // A result of 0 counts as failure: the error shows in red and the dialog stays open.
  if (TWatchlistImport::Save(FDb, Name(), FDetails, error) == 0) {
    SetMessage(QString::fromStdString(error), true);
    return;
  }
  // FExists comes from the last check, so overwriting an existing list returns mrOverwrite.
  done(FExists ? mrOverwrite : QDialog::Accepted);
}

QString TWatchlistSaveOrDelete::MessageText() const { return FMessage->text(); }
QString TWatchlistSaveOrDelete::PlansCaption() const { return FPlansLabel->text(); }
QStringList TWatchlistSaveOrDelete::Plans() const {
  // Empty text gives an empty list, not one empty entry.
  return FPlans->toPlainText().split('\n', Qt::SkipEmptyParts);
}
// isHidden reflects the explicit setVisible flag even before the dialog is shown, unlike
// isVisible.
bool TWatchlistSaveOrDelete::PlansVisible() const { return !FPlans->isHidden(); }

}  // namespace orv
