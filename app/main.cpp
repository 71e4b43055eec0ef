// Program entry: single-instance guard, database check and startup wizard,
// then the main window or the abort message.
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "app/QtUiBridge.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/StartupForm.h"
#include "core/ActiveThreadList.h"
#include "core/Paths.h"
#include "core/ui/DlgCloseThreads.h"

int main(int argc, char** argv) {
  const std::string param = argc > 1 ? argv[1] : "";
  std::string exe = orv::MyExePath();
  if (exe.empty()) exe = argv[0];
  // A second start with the same name and argument ends silently.
  if (!orv::TSingleInstance::Activate(exe, param)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Orvandel");
  // Worker threads reach the GUI thread through this bridge.
  orv::TQtUiBridge uiBridge;
  orv::SetUiBridge(&uiBridge);
  orv::TDlgCloseThreads::Install();
  orv::TStartupForm::Execute();
  if (!orv::StartupAllowsMainWindow(orv::StartupError())) {
    QMessageBox::critical(nullptr, "Orvandel", QString::fromStdString(orv::StartupErrorString()));
    return 1;
  }
  QMainWindow w;
  w.setWindowTitle("Orvandel " ORVANDEL_VERSION);
  w.resize(1000, 700);
  w.show();
  const int exitCode = app.exec();
  // No worker may outlive the objects it uses: stop them while the GUI still exists.
  orv::ActiveThreadList().KillAll();
  return exitCode;
}
