#include "app/StartupForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <filesystem>

#include "app/DemoBuild.h"
#include "app/Startup.h"
#include "core/MyIniFile.h"
#include "core/Paths.h"
#include "store/KovoTables.h"

namespace orv {

namespace {

QPushButton* MakeButton(QWidget* APage, const char* AName, const QString& AText, int ALeft) {
  auto* b = new QPushButton(AText, APage);
  b->setObjectName(AName);
  b->setGeometry(ALeft, 161, 80, 22);
  return b;
}

void SetFontSize(QWidget* w, int APointSize, bool ABold = false) {
  QFont f = w->font();
  f.setPointSize(APointSize);
  f.setBold(ABold);
  w->setFont(f);
}

}  // namespace

void TStartupForm::Execute() {
  std::string path = TMyIniFile::GetDatabasePath();
  const bool configured = !path.empty();
  std::uint16_t version = 0;
  TKovoTableError outcome = StartupCheck(configured ? path : MyDefaultDatabasePath(), version);
  if (outcome == TKovoTableError::deNoError || outcome == TKovoTableError::deInitialized) {
    // A database found at the default place becomes the configured one, so
    // everything that opens "the" database finds it.
    if (!configured) TMyIniFile::SetDatabasePath(MyDefaultDatabasePath());
    return;
  }
  // Another program's database, or one this user may not open: the wizard
  // would offer to create a new one over it. The program ends with the reason.
  if (outcome == TKovoTableError::deInUse || outcome == TKovoTableError::deNoAccess) return;
  TStartupForm form(version, QString::fromStdString(configured ? path : MyDefaultDatabasePath()));
  form.exec();
}

TStartupForm::TStartupForm(std::uint16_t ACurrentDatabaseVersion, const QString& APath,
                           QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint),
      FCurrentDatabaseVersion(ACurrentDatabaseVersion),
      FCheckedPath(APath) {
  setObjectName("StartupForm");
  setWindowTitle("Orvandel");
  setFixedSize(552, 208);
  FileChooser = [this](bool AOpen, const QString& ACurrent) {
    return DefaultFileChooser(AOpen, ACurrent);
  };
  Confirm = [this](const QString& AText) {
    return QMessageBox::question(this, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };

  FPages = new QStackedWidget(this);
  FPages->setGeometry(0, 0, 552, 208);

  // Page 1: what to do.
  auto* init = new QWidget;
  lbNoValidDatabase = new QLabel(init);
  lbNoValidDatabase->setObjectName("lbNoValidDatabase");
  lbNoValidDatabase->setGeometry(24, 12, 510, 32);
  SetFontSize(lbNoValidDatabase, 14);
  rbNoCreate = new QRadioButton("Create a new database", init);
  rbNoCreate->setObjectName("rbNoCreate");
  rbNoCreate->setGeometry(40, 52, 400, 22);
  rbNoCreate->setChecked(true);
  rbNoFind = new QRadioButton("Browse for existing database", init);
  rbNoFind->setObjectName("rbNoFind");
  rbNoFind->setGeometry(40, 78, 400, 22);
  rbNoDemo = new QRadioButton("Open the demo database", init);
  rbNoDemo->setObjectName("rbNoDemo");
  rbNoDemo->setGeometry(40, 104, 400, 22);
  rbNoDemo->setToolTip(QString::fromStdString(
      "100 US stocks up to November 2017 with example game plans, in a file of its own: " +
      MyDemoDatabasePath()));
  rbUpdate = new QRadioButton(init);
  rbUpdate->setObjectName("rbUpdate");
  rbUpdate->setGeometry(40, 130, 300, 22);
  btnExit = MakeButton(init, "btnExit", "Exit", 347);
  btnInitNext = MakeButton(init, "btnInitNext", "Next", 443);
  FPages->addWidget(init);

  // Page 2: where.
  auto* browse = new QWidget;
  auto* loc = new QLabel("Location:", browse);
  loc->setGeometry(24, 50, 80, 22);
  edBrPath = new QLineEdit(browse);
  edBrPath->setObjectName("edBrPath");
  edBrPath->setReadOnly(true);
  edBrPath->setGeometry(24, 76, 470, 24);
  edBrPath->setText(APath);
  btnBrowse = new QPushButton("...", browse);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setGeometry(500, 76, 28, 24);
  btnBrBack = MakeButton(browse, "btnBrBack", "Back", 347);
  btnBrNext = MakeButton(browse, "btnBrNext", "Next", 443);
  FPages->addWidget(browse);

  // Page 3: the work and its result.
  auto* finish = new QWidget;
  cbFinish = new QCheckBox(finish);
  cbFinish->setObjectName("cbFinish");
  cbFinish->setGeometry(40, 40, 300, 22);
  cbFinish->setAttribute(Qt::WA_TransparentForMouseEvents);
  cbFinish->setFocusPolicy(Qt::NoFocus);
  cbX = new QLabel(" X", finish);
  cbX->setObjectName("cbX");
  cbX->setGeometry(20, 40, 20, 22);
  cbX->setStyleSheet("color: red; font-weight: bold;");
  lbError = new QLabel(finish);
  lbError->setObjectName("lbError");
  lbError->setGeometry(40, 80, 300, 30);
  lbError->setStyleSheet("color: red;");
  SetFontSize(lbError, 15);
  btnFiBack = MakeButton(finish, "btnFiBack", "Back", 347);
  btnFinish = MakeButton(finish, "btnFinish", "Finish", 443);
  FPages->addWidget(finish);

  connect(rbUpdate, &QRadioButton::toggled, this,
          [this](bool on) { btnInitNext->setText(on ? "Finish" : "Next"); });
  connect(btnInitNext, &QPushButton::clicked, this, [this] {
    if (rbUpdate->isChecked()) {
      // The upgrade itself runs once the main window is open, on the file
      // the configuration names: the checked file may be the default one.
      if (!FCheckedPath.isEmpty() && !TMyIniFile::SetDatabasePath(FCheckedPath.toStdString())) {
        lbNoValidDatabase->setText("Error: could not save the database path.");
        return;
      }
      SetStartupError(TKovoTableError::deUpgrade);
      close();
    } else if (rbNoDemo->isChecked()) {
      // The demo has its own place: nothing to choose.
      GoToPage(tiFinish);
    } else {
      GoToPage(tiBrowse);
    }
  });
  connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
  connect(btnBrowse, &QPushButton::clicked, this, &TStartupForm::BrowseClick);
  connect(btnBrBack, &QPushButton::clicked, this, [this] { GoToPage(tiInit); });
  connect(btnBrNext, &QPushButton::clicked, this, [this] { GoToPage(tiFinish); });
  connect(btnFiBack, &QPushButton::clicked, this, [this] { GoToPage(tiInit); });
  connect(btnFinish, &QPushButton::clicked, this, &QDialog::close);

  Reset();
}

int TStartupForm::CurrentPage() const { return FPages->currentIndex(); }

void TStartupForm::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TStartupForm::FormShow() {
  if (StartupError() != TKovoTableError::deVersion) {
    lbNoValidDatabase->setText("No valid database found.");
    rbUpdate->hide();
  } else {
    // Only a file recognisably this program's 4.0 is offered the upgrade: a
    // newer file is never "upgraded" to an older one, and another program's
    // file (or an empty one) would only be turned into ours.
    const TDatabaseFileCheck check = CheckDatabaseFile(FCheckedPath.toStdString());
    if (check.Kind == TDatabaseKind::dkNotOurs)
      lbNoValidDatabase->setText(
          QString::fromStdString("Error: " + NotOurDatabaseText(FCheckedPath.toStdString()) + "."));
    else
      lbNoValidDatabase->setText(QString::fromStdString(
          "Error: current database version: " + VersionAsString(FCurrentDatabaseVersion) +
          ", required: " + KovoVersion() + "."));
    rbUpdate->setText(QString::fromStdString("Upgrade to version " + KovoVersion()));
    rbUpdate->setVisible(check.Kind == TDatabaseKind::dkOlder);
  }
  GoToPage(tiInit);
}

void TStartupForm::GoToPage(TPage APage) {
  FPages->setCurrentIndex(APage);
  switch (APage) {
    case tiInit:
      Reset();
      btnInitNext->setFocus();
      break;
    case tiBrowse:
      btnBrNext->setFocus();
      break;
    case tiFinish:
      Finish();
      break;
  }
}

void TStartupForm::Reset() {
  SetFontSize(lbError, 15);
  lbError->setWordWrap(false);
  lbError->setGeometry(40, 80, 300, 30);
  btnFiBack->setEnabled(false);
  cbFinish->setChecked(false);
  cbX->hide();
  lbError->hide();
}

void TStartupForm::Finish() {
  btnFiBack->setEnabled(false);
  cbFinish->setChecked(false);
  cbX->hide();
  lbError->hide();
  btnFinish->setEnabled(false);
  cbFinish->setText(rbNoFind->isChecked()   ? "Verifying database"
                    : rbNoDemo->isChecked() ? "Opening the demo database"
                                            : "Creating database");
  QApplication::processEvents();  // show the text before the work starts
  const bool ok = rbNoDemo->isChecked()
                      ? OpenDemo()
                      : DatabaseCreateOrFind(edBrPath->text(), rbNoFind->isChecked());
  if (ok) {
    btnFinish->setEnabled(true);
    btnFinish->setFocus();
  } else {
    btnFiBack->setEnabled(true);
    btnFiBack->setFocus();
  }
}

bool TStartupForm::ReplaceAllowed(const QString& APath) {
  const std::string path = APath.toStdString();
  std::error_code ec;
  // Nothing to lose where no file is; a folder is refused by the creation itself.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ||
      std::filesystem::is_directory(path, ec))
    return true;
  return Confirm(
      "The file " + APath +
      " already exists.\nReplace it with a new, empty database? Everything it holds is lost.");
}

void TStartupForm::ShowError(const QString& AText) {
  lbError->setText(AText);
  lbError->resize(400, lbError->height());
  lbError->show();
  cbX->show();
}

bool TStartupForm::DatabaseCreateOrFind(const QString& APath, bool VerifyOnly) {
  // Declining leaves the file and the outcome as they were.
  if (!VerifyOnly && !ReplaceAllowed(APath)) {
    ShowError("Error: the existing file was kept.");
    cbFinish->setChecked(false);
    return false;
  }
  TKovoTableError e = DatabaseCreateOrFindCore(APath.toStdString(), VerifyOnly);
  bool ok = e == TKovoTableError::deNoError || e == TKovoTableError::deInitialized;
  QString error;
  // A database the configuration cannot point at would not be found at the
  // next start (nor by the main window): the step counts as failed.
  if (ok && !TMyIniFile::SetDatabasePath(APath.toStdString())) {
    ok = false;
    SetStartupError(TKovoTableError::deNotFound);
    error = "Error: could not save the database path.";
  }
  switch (e) {
    case TKovoTableError::deNotFound:
      error = "Error: database not found.";
      break;
    case TKovoTableError::deVersion:
      error = "Error: database is incompatible.";
      break;
    case TKovoTableError::deCreate:
      error = "Error: could not create a new database.";
      break;
    case TKovoTableError::deInUse:
      error = "Error: database is in use.";
      break;
    case TKovoTableError::deNoAccess:
      error = "Error: no permission to open the database.";
      break;
    default:
      break;
  }
  if (!error.isEmpty()) ShowError(error);
  cbFinish->setChecked(ok);
  return ok;
}

bool TStartupForm::OpenDemo() {
  // Built beside the default database under its own name, never over the
  // user's file; once there it is opened as it is.
  const std::string path = MyDemoDatabasePath();
  std::string error;
  if (!EnsureDemoDatabase(path, this, error)) {
    SetStartupError(TKovoTableError::deCreate);
    ShowError(QString::fromStdString("Error: the demo database could not be built: " + error));
    // The reason may be long: smaller, over more lines, until the page is left.
    SetFontSize(lbError, 10);
    lbError->setWordWrap(true);
    lbError->setGeometry(40, 70, 490, 85);
    cbFinish->setChecked(false);
    return false;
  }
  // Then as a database the user browsed to.
  return DatabaseCreateOrFind(QString::fromStdString(path), true);
}

void TStartupForm::BrowseClick() {
  const QString current = edBrPath->text();
  QString chosen = FileChooser(rbNoFind->isChecked(), current);
  if (!chosen.isEmpty()) edBrPath->setText(chosen);
  btnBrNext->setFocus();
}

QString TStartupForm::DefaultFileChooser(bool AOpen, const QString& ACurrent) {
  if (AOpen) {
    return QFileDialog::getOpenFileName(
        this, QString(), QString::fromStdString(MyDefaultDatabaseFolder()), "SQlite3 (*.db3)");
  }
  QFileDialog dlg(this);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix("db3");
  dlg.selectFile(ACurrent);
  return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
             ? dlg.selectedFiles().first()
             : QString();
}

}  // namespace orv
