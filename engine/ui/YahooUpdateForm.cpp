/*
 * A dialog that serves as the IYahooUpdateView of the TYahooUpdate it owns. showEvent queues Start
 * once; Start disables Finish and runs the update, which reports back through the view methods
 * (captions, ticked stages, bars, messages, Repaint) and finally through Ended. Ended either shows
 * the failure in red until Finish is pressed, or starts a countdown that accepts the dialog after
 * CloseSeconds ticks. Between Start and Ended, Busy() keeps Escape and the window's close from
 * ending the dialog. Execute returns FUpdateError, which is 0 on success.
 */
#include "engine/ui/YahooUpdateForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/QtControls.h"

namespace orv {

namespace {

// Check boxes here only show; "&" is doubled for Qt's mnemonic.
QString BoxText(const std::string& AText) {
  // Stage texts arrive as plain text; "S&P500" becomes "S&&P500" so the ampersand is shown and not
  // taken as a mnemonic.
  return QString::fromStdString(AText).replace("&", "&&");
}

QCheckBox* DisplayBox(const QString& AText, QWidget* AParent) {
  auto* box = new QCheckBox(AText, AParent);
  // Display only: the boxes ignore the mouse and take no focus, so only ShowStage ticks them.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

TYahooUpdateForm::TYahooUpdateForm(TPMDatabase& ADatabase, TQuotesManager* AQuotes,
                                   TSnP500& ASnP500, QWidget* AParent)
    : QDialog(AParent) {
  setWindowTitle("Update database");
  setModal(true);
  setMinimumWidth(460);
  auto* layout = new QVBoxLayout(this);
  // FBoxes is indexed by TYahooUpdateState; StageBox hands out only the indexes between usDone and
  // usClose.
  FBoxes[usSectors] = DisplayBox("Sector and industry information", this);
  FBoxes[usSymbols] = DisplayBox("Symbols", this);
  // Set directly rather than through BoxText, so the ampersand is doubled by hand here.
  FBoxes[usSP500] = DisplayBox("S&&P500 constituents", this);
  FBoxes[usHistorical] = DisplayBox("Historical data", this);
  FBoxes[usFinalize] = DisplayBox("Finalizing database", this);
  FDJIA = new QLabel("DJIA constituents", this);
  FDJIA->setTextFormat(Qt::PlainText);
  FHistoricalBar = new QProgressBar(this);
  FFinalizeBar = new QProgressBar(this);
  FBusy = new QProgressBar(this);
  FBusy->setRange(0, 0);
  FBusy->setTextVisible(false);
  FBusy->setMaximumHeight(8);
  FMessage = new QLabel(this);
  FMessage->setTextFormat(Qt::PlainText);
  // Room for two lines, so a wrapped error message does not grow the dialog.
  FMessage->setMinimumHeight(FMessage->fontMetrics().height() * 2);
  FCloseLabel = new QLabel("Form will close automatically after 10 seconds", this);
  FFinish = new QPushButton("Finish", this);
  FTimer = new QTimer(this);
  FTimer->setInterval(1000);

  layout->addWidget(FBoxes[usSectors]);
  layout->addWidget(FBoxes[usSymbols]);
  auto* constituents = new QHBoxLayout;
  constituents->addWidget(FBoxes[usSP500]);
  constituents->addWidget(FDJIA);
  layout->addLayout(constituents);
  layout->addWidget(FBoxes[usHistorical]);
  layout->addWidget(FHistoricalBar);
  layout->addWidget(FBoxes[usFinalize]);
  layout->addWidget(FFinalizeBar);
  layout->addWidget(FBusy);
  layout->addWidget(FMessage);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FCloseLabel, 1);
  bottom->addWidget(FFinish);
  layout->addLayout(bottom);

  // The sectors line stays hidden until the update calls ShowSectors.
  FBoxes[usSectors]->hide();
  FHistoricalBar->hide();
  FFinalizeBar->hide();
  FBusy->hide();
  FCloseLabel->hide();
  connect(FFinish, &QPushButton::clicked, this, [this] {
    // Stops a running countdown, so OnTimer cannot accept the dialog a second time.
    FTimer->stop();
    // After a failure the dialog closes with the failure's result.
    if (FUpdateError != 0)
      done(QDialog::Rejected);
    else
      accept();
  });
  connect(FTimer, &QTimer::timeout, this, [this] { OnTimer(); });
  // Created last, so every widget that the view methods touch exists before the update holds this
  // view.
  FUpdate = std::make_unique<TYahooUpdate>(ADatabase, AQuotes, ASnP500, *this);
}

TYahooUpdateForm::~TYahooUpdateForm() = default;

int TYahooUpdateForm::Execute(TPMDatabase& ADatabase, TQuotesManager* AQuotes, TSnP500& ASnP500,
                              bool AIncludeSymbols, bool AIncludeSP500, QWidget* APosition,
                              bool AForceUpdate, QWidget* AParent) {
  TYahooUpdateForm form(ADatabase, AQuotes, ASnP500, AParent);
  form.Prepare(AIncludeSymbols, AIncludeSP500, AForceUpdate);
  // Over APosition the form takes its size and its global top-left. Under a parent it is centred
  // across and a third down; a parent at x 100 with width 800 and a form 460 wide gives x 270.
  if (APosition) {
    form.resize(APosition->size());
    form.move(APosition->mapToGlobal(QPoint(0, 0)));
  } else if (AParent) {
    const QRect r = AParent->frameGeometry();
    form.adjustSize();
    form.move(r.x() + (r.width() - form.width()) / 2, r.y() + (r.height() - form.height()) / 3);
  }
  form.exec();
  // 0 after success, whether through Finish or the countdown; otherwise the result that Ended
  // received.
  return form.FUpdateError;
}

void TYahooUpdateForm::Prepare(bool AIncludeSymbols, bool AIncludeSP500, bool AForceUpdate) {
  FIncludeSymbols = AIncludeSymbols;
  FIncludeSP500 = AIncludeSP500;
  FForceUpdate = AForceUpdate;
}

QCheckBox* TYahooUpdateForm::StageBox(TYahooUpdateState AStage) const {
  // Any state outside that range, usDone and usClose included, gives null, which ShowStage
  // ignores.
  return AStage > usDone && AStage < usClose ? FBoxes[AStage] : nullptr;
}

void TYahooUpdateForm::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (FStarted) return;
  FStarted = true;
  // Queued so the update starts after the dialog is painted; FStarted stops a second show from
  // starting it again.
  QTimer::singleShot(0, this, [this] { Start(); });
}

void TYahooUpdateForm::Start() {
  // Finish stays off until Ended turns it back on.
  FFinish->setEnabled(false);
  FUpdate->Execute(FIncludeSymbols, FIncludeSP500, FForceUpdate);
}

// True from the first show until Ended, so a run that is never started does not block closing.
bool TYahooUpdateForm::Busy() const { return FStarted && !FEnded; }

void TYahooUpdateForm::closeEvent(QCloseEvent* AEvent) {
  // Mid-stage the dialog stays: the stored stage lets a later run resume,
  // but the workers of this one must end first.
  if (Busy()) {
    AEvent->ignore();
    return;
  }
  QDialog::closeEvent(AEvent);
}

void TYahooUpdateForm::reject() {
  if (Busy()) return;
  QDialog::reject();
}

void TYahooUpdateForm::SetCaption(const std::string& ACaption) {
  setWindowTitle(QString::fromStdString(ACaption));
}

void TYahooUpdateForm::ShowSectors() { FBoxes[usSectors]->show(); }

void TYahooUpdateForm::ShowStage(TYahooUpdateState AStage, const std::string& AText, bool ATicked) {
  QCheckBox* box = StageBox(AStage);
  if (!box) return;
  box->setText(BoxText(AText));
  box->setChecked(ATicked);
}

void TYahooUpdateForm::ShowDJIA(const std::string& AText) {
  FDJIA->setText(QString::fromStdString(AText));
}

void TYahooUpdateForm::SetBusy(bool ABusy) { FBusy->setVisible(ABusy); }

void TYahooUpdateForm::SetMessage(const std::string& AText) {
  FMessage->setText(QString::fromStdString(AText));
}

void TYahooUpdateForm::Repaint() {
  repaint();
  // Pending events are handled, but user input is skipped, so the dialog repaints without clicks
  // or keys acting mid-stage.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::shared_ptr<IUiProgressBar> TYahooUpdateForm::HistoricalBar() {
  // The historical bar restarts at 0 on each request; the finalize bar keeps its value.
  FHistoricalBar->setValue(0);
  FHistoricalBar->show();
  return std::make_shared<TQtProgressBar>(FHistoricalBar);
}

std::shared_ptr<IUiProgressBar> TYahooUpdateForm::FinalizeBar() {
  FFinalizeBar->show();
  return std::make_shared<TQtProgressBar>(FFinalizeBar);
}

void TYahooUpdateForm::Ended(int AResult) {
  FEnded = true;
  FBusy->hide();
  FFinish->setEnabled(true);
  if (AResult != 0) {
    // A failure stays on screen, in red, until the user closes the dialog:
    // it says what stopped the collection and that the previous data stays.
    FUpdateError = AResult;
    FMessage->setWordWrap(true);
    FMessage->setStyleSheet("color: red;");
    // The update's own error text is preferred; only when it is empty does the code's Reason stand
    // in.
    SetMessage(FUpdate->ErrorText().empty() ? Reason(AResult) : FUpdate->ErrorText());
    return;
  }
  // On success a countdown of CloseSeconds starts, one tick a second.
  FCloseCount = CloseSeconds;
  FCloseLabel->show();
  FTimer->start();
}

void TYahooUpdateForm::OnTimer() {
  // With CloseSeconds at 10, the first tick shows 9 seconds and the tenth reaches 0 and accepts
  // the dialog.
  --FCloseCount;
  FCloseLabel->setText(
      QString("This program will automatically close in %1 seconds").arg(FCloseCount));
  if (FCloseCount <= 0) {
    FTimer->stop();
    FUpdateError = 0;
    accept();
  }
}

}  // namespace orv
