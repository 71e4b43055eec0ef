// Program entry: single-instance guard, database check and startup wizard,
// then the main window or the abort message.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/MainForm.h"
#include "app/QtUiBridge.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/StartupForm.h"
#include "core/ActiveThreadList.h"
#include "core/Paths.h"
#include "core/Version.h"
#include "core/ui/DlgCloseThreads.h"

int main(int argc, char** argv) {
  // Answered without a display and before the single-instance guard.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << orv::VersionLine("orvandel") << "\n";
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "Usage: orvandel [NAME]\n"
                 "Orvandel: research and back tests of game plans on US stocks.\n\n"
                 "Starts the program on the database the configuration names (the start\n"
                 "wizard creates or finds one). One instance runs per NAME: a second start\n"
                 "with the same NAME (case and blanks ignored) ends at once.\n\n"
                 "  --help      this text\n"
                 "  --version   the version and the source revision\n\n"
                 "The environment variable ORVANDEL_HOME moves the database, configuration\n"
                 "and other files below one folder.\n";
    return 0;
  }
  const std::string param = argc > 1 ? argv[1] : "";
  std::string exe = orv::MyExePath();
  if (exe.empty()) exe = argv[0];
  // A second start with the same name and argument ends silently.
  if (!orv::TSingleInstance::Activate(exe, param)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvandel");
  // The menu entry's id ties the windows to it; the icon comes from the
  // installed tree beside the executable, else from the icon theme.
  QGuiApplication::setDesktopFileName("net.pemberholt.Orvandel");
  QIcon icon;
  if (const std::string share = orv::MyShareFolder(); !share.empty()) {
    const QString png = QString::fromStdString(
        share + "/../icons/hicolor/128x128/apps/net.pemberholt.Orvandel.png");
    if (QFile::exists(png)) icon = QIcon(png);
  }
  if (icon.isNull()) icon = QIcon::fromTheme("net.pemberholt.Orvandel");
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  // Worker threads reach the GUI thread through this bridge.
  orv::TQtUiBridge uiBridge;
  orv::SetUiBridge(&uiBridge);
  orv::TDlgCloseThreads::Install();
  // Numbers read "1,234.5" whatever the user's locale, from the first widget on.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  orv::TStartupForm::Execute();
  // "Upgrade" opens the window, which runs the upgrade on the older file.
  if (!orv::StartupAllowsMainWindow(orv::StartupError())) {
    QMessageBox::critical(nullptr, "Orvandel", QString::fromStdString(orv::StartupErrorString()));
    return 1;
  }
  int exitCode = 0;
  {
    std::unique_ptr<orv::TMainForm> form;
    try {
      orv::TMainForm::SetCollectOnStart(true);
      form = std::make_unique<orv::TMainForm>();
    } catch (const std::exception& e) {
      QMessageBox::critical(
          nullptr, "Orvandel",
          QString::fromStdString(std::string("Application aborted: ") + e.what()));
      return 1;
    }
    form->show();
    exitCode = app.exec();
  }
  // No worker may outlive the objects it uses: stop them while the GUI still exists.
  orv::ActiveThreadList().KillAll();
  return exitCode;
}
