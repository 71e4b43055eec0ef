/*
 * A modal dialog that brings the open database to RequiredDatabaseVersion. Execute returns at once
 * when the version already matches; otherwise showEvent queues Go once. Go resets the widgets,
 * makes a new TUpgradeOutcome that it shares with a TUpgradeThread, and passes three callbacks.
 * These set the message, tick a stage and, at the end, call OnTerminateThread, which reads the
 * outcome and the database version to choose between success, a refused file and a failure that
 * can be retried. While FRunning is set, Ok, Escape and closing the window do nothing.
 */
#include "engine/ui/UpgradeVersion.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/UpgradeThread.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// The boxes have a fixed place, ignore the mouse and take no focus, so only UpdateStage can tick
// them.
QCheckBox* StageBox(const char* AName, const char* ACaption, QWidget* AParent, int AY) {
  auto* box = new QCheckBox(ACaption, AParent);
  box->setObjectName(AName);
  box->setGeometry(24, AY, 280, 22);
  // Ticked by the worker only.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

bool TUpgradeVersion::Execute(TPMDatabase& ADb, QWidget* AParent) {
  // Already at the required version: no dialog is shown.
  if (ADb.GetUserVersion() == RequiredDatabaseVersion) return true;
  TUpgradeVersion dialog(ADb, AParent);
  // Counted as done only when the file says so.
  return dialog.exec() == QDialog::Accepted && ADb.GetUserVersion() == RequiredDatabaseVersion;
}

TUpgradeVersion::TUpgradeVersion(TPMDatabase& ADb, QWidget* AParent)
    : QDialog(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FDb(ADb) {
  setObjectName("UpgradeVersion");
  setWindowTitle("Upgrade database");
  setModal(true);
  // Every child is placed by absolute geometry, so the dialog's size is fixed to match.
  setFixedSize(322, 303);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xB0, 0xE0, 0xE6));  // powder blue
  setPalette(pal);

  FDatabase = StageBox("cbDatabase", "Database", this, 20);
  FSectors = StageBox("cbSectors", "Sector and industry information", this, 48);
  FCompanies = StageBox("cbCompanies", "Updating company information", this, 76);

  FMessage = new QLabel(this);
  FMessage->setObjectName("Message");
  FMessage->setTextFormat(Qt::PlainText);
  FMessage->setWordWrap(true);
  FMessage->setGeometry(24, 110, 274, 40);

  FWait = new QProgressBar(this);
  FWait->setObjectName("Wait");
  // A range of 0 to 0 makes the bar an endless busy indicator.
  FWait->setRange(0, 0);  // busy
  FWait->setTextVisible(false);
  FWait->setGeometry(24, 156, 274, 14);

  FError = new QFrame(this);
  FError->setObjectName("loError");
  FError->setGeometry(16, 174, 290, 82);
  auto* errorLayout = new QVBoxLayout(FError);
  errorLayout->setContentsMargins(8, 2, 8, 2);
  FErrorLine = new QLabel(InternetErrorLine, FError);
  auto* retryLine = new QLabel("Retry, or Cancel to try later.", FError);
  for (QLabel* label : {FErrorLine, retryLine}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet("color: red;");
    errorLayout->addWidget(label);
  }
  FErrorLine->setObjectName("ErrorLine");
  FError->hide();

  FRetry = new QPushButton("Retry", this);
  FRetry->setObjectName("btnRetry");
  FRetry->setGeometry(136, 262, 80, 26);
  FRetry->hide();
  FOk = new QPushButton("Ok", this);
  FOk->setObjectName("btnOk");
  FOk->setGeometry(226, 262, 80, 26);
  // Nothing to accept before the first run has ended.
  FOk->setEnabled(false);

  // Go ignores a click while a run is still under way.
  connect(FRetry, &QPushButton::clicked, this, &TUpgradeVersion::Go);
  connect(FOk, &QPushButton::clicked, this, [this] {
    if (FRunning) return;
    // After a failure Ok reads "Cancel" and closes as Rejected; Execute still compares the version
    // on accept.
    done(FUpdateError ? QDialog::Rejected : QDialog::Accepted);
  });

  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TUpgradeVersion::~TUpgradeVersion() = default;

void TUpgradeVersion::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (FStarted) return;
  FStarted = true;
  // Queued with a zero delay, so the run starts after the dialog is on screen; FStarted stops a
  // second show from starting it again.
  QTimer::singleShot(0, this, &TUpgradeVersion::Go);
}

void TUpgradeVersion::Go() {
  if (FRunning) return;
  FMessage->clear();
  FError->hide();
  FUpdateError = false;
  FOk->setEnabled(false);
  FOk->setText("Ok");
  FRetry->hide();
  FWait->setRange(0, 0);
  FWait->show();
  FRunning = true;
  // Each run gets a new outcome, so a retry never reads the previous run's result.
  FOutcome = std::make_shared<TUpgradeOutcome>();
  // Each callback checks the QPointer, so one that arrives after the dialog is destroyed does
  // nothing.
  QPointer<TUpgradeVersion> self(this);
  TActiveThread::StartNew<TUpgradeThread>(
      FDb, FOutcome,
      [self](const std::string& AText) {
        if (self) self->SendMessage(QString::fromStdString(AText));
      },
      [self](int AStage) {
        if (self) self->UpdateStage(AStage);
      },
      [self](TActiveThread*) {
        if (self) self->OnTerminateThread();
      });
}

void TUpgradeVersion::SendMessage(const QString& AText) { FMessage->setText(AText); }

void TUpgradeVersion::UpdateStage(int AStage) {
  // Stages 1 to 3 tick their boxes; any other number, such as 0 or 4, only marks the run as
  // failed.
  switch (AStage) {
    case 1:
      FDatabase->setChecked(true);
      break;
    case 2:
      FSectors->setChecked(true);
      break;
    case 3:
      FCompanies->setChecked(true);
      break;
    default:
      FUpdateError = true;
      break;
  }
}

void TUpgradeVersion::OnTerminateThread() {
  FRunning = false;
  // A real range stops the busy animation before the bar is hidden.
  FWait->setRange(0, 1);
  FWait->hide();
  FOk->setEnabled(true);
  const TUpgradeResult result = FOutcome->Result;
  // Done only when the file reads the current version.
  if (result == urDone && FDb.GetUserVersion() == RequiredDatabaseVersion && !FUpdateError) return;
  FUpdateError = true;
  FOk->setText("Cancel");
  if (result == urRefused) {
    // Nothing to retry: a newer file, or one not this program's 4.0, stays as it is.
    FMessage->setText(QString::fromStdString(FOutcome->Error));
    return;
  }
  // Every failure except urRefused offers Retry, which calls Go again.
  FRetry->show();
  // Other failures than the download say what stopped the run, in the same red.
  FErrorLine->setText(result == urInternetError
                          ? QString(InternetErrorLine)
                          : "Upgrade failed: " + QString::fromStdString(FOutcome->Error));
  FError->show();
}

void TUpgradeVersion::reject() {
  // Escape while the worker runs does nothing; afterwards it cancels.
  if (!FRunning) QDialog::reject();
}

void TUpgradeVersion::closeEvent(QCloseEvent* AEvent) {
  // The window cannot be closed while a run is under way.
  if (FRunning)
    AEvent->ignore();
  else
    QDialog::closeEvent(AEvent);
}

}  // namespace orv
