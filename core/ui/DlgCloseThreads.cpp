/*
 * Shows a modal wait dialog while the active-thread list stops its threads. Once the dialog is
 * shown, a zero-delay timer calls StopThreads, which terminates or kills all threads. A 100 ms
 * timer then refreshes the count and accepts the dialog when no thread is left or after MaxTicks
 * ticks. FMayClose gates closeEvent and reject, so only that path closes the dialog.
 */
#include "core/ui/DlgCloseThreads.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ActiveThreadList.h"

namespace orv {

TDlgCloseThreads::TDlgCloseThreads(bool TerminateOnly, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FTerminateOnly(TerminateOnly),
      FCount(new QLineEdit(this)),
      FTimer(new QTimer(this)) {
  setWindowTitle("Terminate running threads");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Waiting until all threads are terminated.", this));
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel("Active threads:", this));
  FCount->setReadOnly(true);
  FCount->setObjectName("ActiveThreads");
  row->addWidget(FCount);
  layout->addLayout(row);
  auto* busy = new QProgressBar(this);
  busy->setRange(0, 0);  // a busy indicator
  busy->setTextVisible(false);
  layout->addWidget(busy);
  ShowCount();
  FTimer->setInterval(TickMilliseconds);
  connect(FTimer, &QTimer::timeout, this, &TDlgCloseThreads::Tick);
}

void TDlgCloseThreads::Execute(bool TerminateOnly) {
  TDlgCloseThreads dialog(TerminateOnly);
  dialog.exec();
}

void TDlgCloseThreads::Install() {
  ActiveThreadList().SetDlgCloseHandler([](bool TerminateOnly) { Execute(TerminateOnly); });
}

void TDlgCloseThreads::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // showEvent can arrive more than once; FStarted makes the threads stop only on the first.
  if (FStarted) return;
  FStarted = true;
  // After the dialog is on screen: KillAll blocks until the threads are gone.
  QTimer::singleShot(0, this, &TDlgCloseThreads::StopThreads);
}

void TDlgCloseThreads::StopThreads() {
  if (FTerminateOnly)
    ActiveThreadList().TerminateAll();
  else
    ActiveThreadList().KillAll();
  ShowCount();
  // Ticks start only after the stop call returns, so the 50 ticks of 100 ms (about 5 s) count from
  // then.
  FTimer->start();
}

void TDlgCloseThreads::Tick() {
  ++FTicks;
  ShowCount();
  // With MaxTicks 50 and TickMilliseconds 100, the dialog accepts after about 5 s even if threads
  // are still registered.
  if (ActiveThreadList().Count() == 0 || FTicks >= MaxTicks) {
    FTimer->stop();
    // Set before accept, so later close attempts pass closeEvent and reject.
    FMayClose = true;
    accept();
  }
}

void TDlgCloseThreads::ShowCount() { FCount->setText(QString::number(ActiveThreadList().Count())); }

void TDlgCloseThreads::closeEvent(QCloseEvent* AEvent) {
  if (FMayClose)
    QDialog::closeEvent(AEvent);
  else
    AEvent->ignore();
}

void TDlgCloseThreads::reject() {
  if (FMayClose) QDialog::reject();
}

}  // namespace orv
