/*
 * Tests the modal dialog that waits for active threads to end, with a Qt UI bridge installed
 * around each test. TWaitingThread either stops when terminated or, when given a release flag,
 * ignores termination until that flag is set. Each test starts threads through
 * TActiveThread::StartNew, runs the dialog, and checks its tick count, the remaining thread count
 * and its texts. TearDown releases the stubborn threads before KillAll and then removes the
 * bridge.
 */
#include "core/ui/DlgCloseThreads.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/QtUiBridge.h"
#include "core/ActiveThread.h"
#include "core/ActiveThreadList.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

// Ends when terminated, or (stubborn) only once released.
class TWaitingThread : public TActiveThread {
 public:
  TWaitingThread(std::atomic<bool>* ARelease, TNotifyEvent AOnTerminate = {})
      : TActiveThread(std::move(AOnTerminate)), FRelease(ARelease) {}

 protected:
  void Execute() override {
    while (FRelease ? !FRelease->load() : !Terminated()) std::this_thread::sleep_for(2ms);
  }

 private:
  std::atomic<bool>* FRelease;
};

class DlgCloseThreads : public ::testing::Test {
 protected:
  void SetUp() override { SetUiBridge(&FBridge); }
  void TearDown() override {
    FRelease = true;
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
  }

  TQtUiBridge FBridge;
  std::atomic<bool> FRelease{false};
};

TEST_F(DlgCloseThreads, ClosesAfterFiveSecondsWithThreadsLeftAndCannotBeClosedBefore) {
  for (int i = 0; i < 2; ++i) TActiveThread::StartNew<TWaitingThread>(&FRelease);
  TDlgCloseThreads dialog(true);
  EXPECT_EQ(dialog.windowTitle(), "Terminate running threads");
  bool visibleAfterClose = false;
  // The timer fires inside exec(); the test expects both close() and reject() to be refused while
  // threads remain, so the dialog stays visible.
  QTimer::singleShot(300, &dialog, [&] {
    dialog.close();
    dialog.reject();
    visibleAfterClose = dialog.isVisible();
  });
  dialog.exec();
  EXPECT_TRUE(visibleAfterClose);
  // The stubborn threads outlast every tick, so the dialog runs to MaxTicks and closes by itself
  // with both threads still listed.
  EXPECT_EQ(dialog.Ticks(), TDlgCloseThreads::MaxTicks);
  EXPECT_EQ(ActiveThreadList().Count(), 2);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("ActiveThreads")->text(), "2");
  FRelease = true;  // they end on their own now
  EXPECT_TRUE(QTest::qWaitFor([] { return ActiveThreadList().Count() == 0; }, 5000));
}

TEST_F(DlgCloseThreads, KillsCooperativeThreadsAndClosesAtTheFirstTick) {
  std::atomic<int> endedOnGui{0};
  for (int i = 0; i < 3; ++i)
    TActiveThread::StartNew<TWaitingThread>(nullptr, [&](TActiveThread*) {
      // Counted only on the GUI thread, so a total of 3 means every termination callback ran
      // there.
      if (QThread::currentThread() == qApp->thread()) ++endedOnGui;
    });
  TDlgCloseThreads dialog(false);
  dialog.exec();
  // Cooperative threads end at the first kill, so the dialog closes on tick 1.
  EXPECT_EQ(dialog.Ticks(), 1);
  EXPECT_EQ(ActiveThreadList().Count(), 0);
  EXPECT_EQ(endedOnGui, 3);
}

TEST_F(DlgCloseThreads, DlgCloseAllShowsTheInstalledDialog) {
  TDlgCloseThreads::Install();
  QString title, texts;
  TActiveThread::StartNew<TWaitingThread>(nullptr);
  QTimer::singleShot(50, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      title = w->windowTitle();
      for (auto* label : w->findChildren<QLabel*>()) texts += label->text() + "|";
    }
  });
  // Blocks in the installed dialog; the 50 ms timer above reads the active modal widget from
  // inside that loop.
  ActiveThreadList().DlgCloseAll(true);
  ActiveThreadList().SetDlgCloseHandler(nullptr);
  EXPECT_EQ(title, "Terminate running threads");
  EXPECT_EQ(texts, "Waiting until all threads are terminated.|Active threads:|");
  EXPECT_EQ(ActiveThreadList().Count(), 0);
}

}  // namespace
}  // namespace orv
