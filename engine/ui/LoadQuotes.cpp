/*
 * Shows a progress window while TLoadQuotesThread loads the quotes, and skips the window when
 * Verify already succeeds. The load starts once, after the first show, and the thread's end event
 * accepts the dialog. Until then, close and Escape are refused.
 */
#include "engine/ui/LoadQuotes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/ActiveThread.h"
#include "core/ui/QtControls.h"
#include "engine/LoadQuotesThread.h"
#include "engine/Quotes.h"

namespace orv {

TLoadQuotes::TLoadQuotes(TQuotesManager& AQuotesManager, const QString& ACaption, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FQuotes(AQuotesManager),
      FMessage(new QLabel(this)),
      FProgress(new QProgressBar(this)) {
  setWindowTitle(ACaption.isEmpty() ? QString(DefaultCaption) : ACaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  FMessage->setObjectName("Message");
  FMessage->setTextFormat(Qt::PlainText);
  FMessage->setMinimumWidth(320);
  layout->addWidget(FMessage);
  FProgress->setObjectName("Progress");
  FProgress->setRange(0, 100);
  FProgress->setValue(0);
  layout->addWidget(FProgress);
}

bool TLoadQuotes::Execute(TQuotesManager& AQuotesManager, const QString& ACaption,
                          QWidget* AParent) {
  if (AQuotesManager.Verify()) return true;
  TLoadQuotes dialog(AQuotesManager, ACaption, AParent);
  dialog.exec();
  // Success is judged by Verify after the dialog closes, not by anything the thread reports.
  return AQuotesManager.Verify();
}

void TLoadQuotes::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (FStarted) return;
  FStarted = true;
  // The zero-delay timer lets the window paint before the thread starts. FStarted keeps a later
  // show from starting a second load.
  QTimer::singleShot(0, this, &TLoadQuotes::StartLoad);
}

void TLoadQuotes::StartLoad() {
  QPointer<TLoadQuotes> self(this);
  TActiveThread::StartNew<TLoadQuotesThread>(
      FQuotes,
      [self](TActiveThread*) {
        // The guard turns the end event into a no-op if the dialog has already been destroyed.
        if (self) self->LoadDone();
      },
      std::make_shared<TQtLabel>(FMessage), std::make_shared<TQtProgressBar>(FProgress));
}

void TLoadQuotes::LoadDone() {
  FDone = true;
  accept();
}

void TLoadQuotes::closeEvent(QCloseEvent* AEvent) {
  if (FDone)
    QDialog::closeEvent(AEvent);
  else
    AEvent->ignore();
}

void TLoadQuotes::reject() {
  if (FDone) QDialog::reject();
}

}  // namespace orv
