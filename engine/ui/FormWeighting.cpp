#include "engine/ui/FormWeighting.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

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
    return QMessageBox::question(this, windowTitle(), AQuestion, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  QPointer<TFormWeighting> self(this);
  FFactors = std::make_unique<TWeightingFactors>(
      [self](bool AFinished) {
        if (self) self->Done(AFinished);
      },
      ARatios, AInput, Silent ? nullptr : std::make_shared<TQtLabel>(FMessage),
      std::make_shared<TQtProgressBar>(FProgress));
}

// Stops and waits for a computation still running (the window was never shown).
TFormWeighting::~TFormWeighting() { FFactors.reset(); }

bool TFormWeighting::Execute(TOWRatios& ARatios, const TBacktestInput& AInput, bool Silent, QWidget* AParent) {
  TFormWeighting dialog(ARatios, AInput, Silent, AParent);
  if (!dialog.FDone) dialog.exec();
  return dialog.Finished();
}

void TFormWeighting::Done(bool AFinished) {
  FDone = true;
  FFinished = AFinished;
  if (isVisible()) {
    if (AFinished)
      accept();
    else
      QDialog::reject();
  }
}

void TFormWeighting::AskStop() {
  if (FDone || !FFactors) return;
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
