/*
 * Shows a progress window while the optimal weighting factors are computed, and runs that
 * computation to its end. The constructor starts the computation at once through
 * TWeightingFactors, whose end callback reaches Done through a guarded pointer. Execute then shows
 * the window in a local event loop, but only if Done has not already run. Closing the window or
 * pressing Escape before the end asks through Confirm and aborts; the window closes itself when
 * Done arrives. GRunning lets other code find the window while that loop runs.
 */
#include "engine/ui/FormWeighting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <vector>

#include "core/ui/QtControls.h"
#include "engine/WeightingFactors.h"

namespace orv {

TFormWeighting::TFormWeighting(TOWRatios& ARatios, const TBacktestInput& AInput, bool Silent,
                               QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      FMessage(new QLabel(this)),
      FProgress(new QProgressBar(this)) {
  setWindowTitle(Caption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  FMessage->setObjectName("Message");
  FMessage->setTextFormat(Qt::PlainText);
  FMessage->setWordWrap(true);
  FProgress->setObjectName("Progress");
  FProgress->setRange(0, 100);
  FProgress->setValue(0);
  // When Silent, the message line is hidden and the workers get no label, so only the progress bar
  // shows in the compact window.
  if (Silent) {
    FMessage->hide();
    layout->setContentsMargins(4, 4, 4, 4);
    setFixedSize(171, 46);
  } else {
    layout->addWidget(FMessage, 1);
    setFixedSize(410, 215);
  }
  layout->addWidget(FProgress);
  Confirm = [this](const QString& AQuestion) {
    return QMessageBox::question(this, windowTitle(), AQuestion,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // The QPointer becomes null once the dialog is destroyed, so an end event that arrives after
  // that does nothing.
  QPointer<TFormWeighting> self(this);
  FFactors = std::make_unique<TWeightingFactors>(
      [self](bool AFinished, const std::string& AError) {
        if (self) self->Done(AFinished, AError);
      },
      ARatios, AInput, Silent ? nullptr : std::make_shared<TQtLabel>(FMessage),
      std::make_shared<TQtProgressBar>(FProgress));
}

// Stops and waits for a computation still running (the window was never shown).
TFormWeighting::~TFormWeighting() { FFactors.reset(); }

namespace {
// The window RunUntilDone is showing now; the QPointer clears itself if that window is destroyed.
QPointer<TFormWeighting> GRunning;
}

TFormWeighting* TFormWeighting::Running() { return GRunning.data(); }

bool TFormWeighting::Execute(TOWRatios& ARatios, const TBacktestInput& AInput, bool Silent,
                             QWidget* AParent, std::string* AError) {
  TFormWeighting dialog(ARatios, AInput, Silent, AParent);
  // The computation can end while the dialog is still being constructed; Done has then already
  // run, and the window is never shown.
  if (!dialog.FDone) dialog.RunUntilDone();
  if (AError) *AError = dialog.Error();
  return dialog.Finished();
}

int TFormWeighting::RunUntilDone() {
  // Modal to the program, the window would keep the platform's close request
  // from the owner, which could then neither ask nor close: the other windows
  // take no input instead.
  std::vector<QPointer<QWidget>> blocked;
  auto block = [&blocked](QWidget* AWidget) {
    if (!AWidget->isEnabled()) return;
    AWidget->setEnabled(false);
    blocked.emplace_back(AWidget);
  };
  // Only the non-window children of the owner are disabled, not the owner itself, so the owner's
  // close button keeps working.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (owner)
    for (QWidget* w : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->isWindow()) block(w);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != owner && w != this && w->isVisible()) block(w);
  // The previous value is restored when this run ends, so a window started from inside this loop
  // does not leave GRunning pointing at it.
  const QPointer<TFormWeighting> previous = GRunning;
  GRunning = this;
  setModal(false);
  show();
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  // If Done ran after show(), finished has already been emitted, and a loop started now would
  // never quit.
  if (!FDone) loop.exec(QEventLoop::DialogExec);
  GRunning = previous;
  // Only widgets this call disabled are re-enabled, so widgets that were already disabled stay
  // that way; widgets destroyed meanwhile are skipped.
  for (const QPointer<QWidget>& w : blocked)
    if (w) w->setEnabled(true);
  return result();
}

void TFormWeighting::Stop() {
  if (!FDone && FFactors) FFactors->Abort();
}

void TFormWeighting::Done(bool AFinished, const std::string& AError) {
  FDone = true;
  FFinished = AFinished;
  FError = AError;
  // When Done runs before the window is shown, only the flags are set, and Execute skips the loop.
  if (isVisible()) {
    if (AFinished)
      accept();
    else
      QDialog::reject();
  }
}

void TFormWeighting::AskStop() {
  if (FDone || !FFactors) return;
  // FDone is checked again after the question, because the message box runs its own event loop and
  // the computation may end while it is open.
  if (Confirm && Confirm(StopQuestion) && !FDone) FFactors->Abort();
}

void TFormWeighting::closeEvent(QCloseEvent* AEvent) {
  if (FDone) {
    QDialog::closeEvent(AEvent);
    return;
  }
  // The window closes itself once the workers have stopped.
  AEvent->ignore();
  AskStop();
}

void TFormWeighting::reject() {
  if (FDone)
    QDialog::reject();
  else
    AskStop();
}

}  // namespace orv
