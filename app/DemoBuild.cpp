/*
 * Makes sure the demo database file exists before it is opened. An existing path is returned at
 * once. Otherwise a builder set by SetDemoBuilder runs, or the database is built on a worker
 * thread. During that build a modal progress dialog and a local event loop keep the window
 * responsive, while the worker's texts and its result arrive as calls queued through UiBridge.
 */
#include "app/DemoBuild.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <filesystem>
#include <thread>

#include "core/UiBridge.h"
#include "engine/DemoDatabase.h"

namespace orv {

namespace {

// Empty unless SetDemoBuilder set one. When set, it replaces the threaded build.
std::function<bool(const std::string&, std::string&)> GDemoBuilder;

bool BuildWithProgress(const std::string& ATarget, QWidget* AParent, std::string& AError) {
  QProgressDialog progress("Building the demo database ...", QString(), 0, 0, AParent);
  progress.setObjectName("DemoProgress");
  progress.setWindowTitle("Orvandel");
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setCancelButton(nullptr);
  progress.setMinimumDuration(0);
  progress.setMinimumWidth(420);
  progress.show();

  QEventLoop loop;
  bool done = false;
  std::string error;
  QPointer<QProgressDialog> label(&progress);
  // The worker reports through the bridge only; every call it queues runs
  // before the last one, which ends the loop below.
  std::thread worker([&, label] {
    std::string failure;
    try {
      BuildDemoDatabase(TDemoSources::Installed(), ATarget, [label](const std::string& AText) {
        UiBridge().Queue([label, AText] {
          if (label) label->setLabelText(QString::fromStdString(AText));
        });
      });
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // The last queued call hands over the error and ends the loop. The error is copied by value,
    // because the worker's locals are gone by then.
    UiBridge().Queue([&, failure] {
      error = failure;
      done = true;
      loop.quit();
    });
  });
  // The worker cannot finish before the loop starts, since done is only set from the queued call.
  if (!done) loop.exec();
  // Joined before the captured locals leave scope.
  worker.join();
  progress.close();
  AError = error;
  return error.empty();
}

}  // namespace

bool EnsureDemoDatabase(const std::string& ATarget, QWidget* AParent, std::string& AError) {
  AError.clear();
  std::error_code ec;
  // If the check itself fails, ec is set and the file is built as if missing.
  if (std::filesystem::exists(ATarget, ec)) return true;
  if (GDemoBuilder) return GDemoBuilder(ATarget, AError);
  return BuildWithProgress(ATarget, AParent, AError);
}

void SetDemoBuilder(std::function<bool(const std::string&, std::string&)> ABuilder) {
  GDemoBuilder = std::move(ABuilder);
}

}  // namespace orv
