/*
 * Checks that calls posted through the installed UI bridge from a worker thread run on the GUI
 * thread. Synchronize blocks the worker until its call has run, while Queue returns at once and
 * its call runs later; on the GUI thread itself, Synchronize runs its call directly.
 */
#include "app/QtUiBridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace orv {
namespace {

TEST(QtUiBridge, CallsFromWorkersRunOnTheGuiThread) {
  {
    TQtUiBridge bridge;
    SetUiBridge(&bridge);
    EXPECT_TRUE(UiBridge().IsUiThread());
    std::atomic<bool> syncOnGui{false}, queuedOnGui{false}, workerIsUi{true}, done{false};
    int value = 0;
    std::thread worker([&] {
      workerIsUi = UiBridge().IsUiThread();
      UiBridge().Synchronize([&] {
        syncOnGui = QThread::currentThread() == qApp->thread();
        value = 1;
      });
      // Synchronize returned: its call has run.
      EXPECT_EQ(value, 1);
      UiBridge().Queue([&] {
        queuedOnGui = QThread::currentThread() == qApp->thread();
        done = true;
      });
    });
    // The GUI thread must process events while it waits; calling join first would leave the
    // worker's Synchronize unserved and both threads stuck.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_FALSE(workerIsUi);
    EXPECT_TRUE(syncOnGui);
    EXPECT_TRUE(queuedOnGui);
    int direct = 0;
    UiBridge().Synchronize([&] { direct = 2; });  // on the GUI thread: at once
    EXPECT_EQ(direct, 2);
  }
  // A destroyed bridge uninstalled itself.
  int ran = 0;
  UiBridge().Queue([&] { ran = 1; });
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace orv
