#include "core/ActiveThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ActiveThreadList.h"
#include "core/ProgressThread.h"
#include "core/SyncQueue.h"
#include "core/WorkThread.h"
#include "support/TestUiBridge.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

// What a test thread reports after its object is gone.
struct TProbe {
  std::atomic<int> Executed{0};
  std::atomic<int> Destroyed{0};
  std::atomic<int> Ended{0};  // end events seen on the UI thread
  std::atomic<bool> Release{false};
};

// Runs AWork (until terminated, unless it returns sooner) and records its fate.
class TTestThread : public TActiveThread {
 public:
  TTestThread(TProbe& AProbe, std::function<void(TTestThread&)> AWork, TNotifyEvent AOnTerminate)
      : TActiveThread(std::move(AOnTerminate)), FProbe(AProbe), FWork(std::move(AWork)) {}
  ~TTestThread() override { ++FProbe.Destroyed; }
  using TActiveThread::Synchronize;

 protected:
  void Execute() override {
    ++FProbe.Executed;
    if (FWork) FWork(*this);
  }

 private:
  TProbe& FProbe;
  std::function<void(TTestThread&)> FWork;
};

void UntilTerminated(TTestThread& AThread) {
  while (!AThread.Terminated()) std::this_thread::sleep_for(1ms);
}

class ActiveThreads : public ::testing::Test {
 protected:
  // An end event that checks it runs on the UI thread.
  TNotifyEvent OnEnd(TProbe& AProbe) {
    return [this, &AProbe](TActiveThread* Sender) {
      EXPECT_NE(Sender, nullptr);
      EXPECT_TRUE(FBridge.IsUiThread());
      ++AProbe.Ended;
    };
  }
  TTestThread* Start(TProbe& AProbe, std::function<void(TTestThread&)> AWork) {
    return TActiveThread::StartNew<TTestThread>(AProbe, std::move(AWork), OnEnd(AProbe));
  }
  // True once every thread has left the list; the KillAll on an empty list
  // then only joins them, so their destructors have run as well.
  bool AllGone() {
    const bool gone = FBridge.PumpUntil([] { return ActiveThreadList().Count() == 0; });
    ActiveThreadList().KillAll();
    return gone;
  }
  void TearDown() override {
    ActiveThreadList().KillAll();
    EXPECT_EQ(ActiveThreadList().Count(), 0);
  }

  orvtest::TTestUiBridge FBridge;
};

TEST_F(ActiveThreads, EndsReportsOnTheUiThreadAndFreesItself) {
  TProbe probe;
  Start(probe, nullptr);
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(probe.Executed, 1);
  EXPECT_EQ(probe.Ended, 1);
  EXPECT_EQ(probe.Destroyed, 1);
}

TEST_F(ActiveThreads, FailedExecuteStillEndsAndShowsItsException) {
  TProbe probe;
  std::string seen;
  TActiveThread::StartNew<TTestThread>(
      probe, [](TTestThread&) { throw std::runtime_error("disk full"); },
      [&](TActiveThread* Sender) {
        try {
          std::rethrow_exception(Sender->FatalException());
        } catch (const std::exception& e) {
          seen = e.what();
        }
      });
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(seen, "disk full");
  EXPECT_EQ(probe.Destroyed, 1);
}

// The end event's text of what ended Execute: the message, "unknown error"
// for what is no std::exception (or has no text), nothing after a normal end.
TEST_F(ActiveThreads, FatalMessageNamesWhatEndedExecute) {
  struct TCase {
    const char* Name;
    std::function<void(TTestThread&)> Execute;
    std::string Message;
  } cases[] = {
      {"normal end", [](TTestThread&) {}, ""},
      {"std::exception", [](TTestThread&) { throw std::runtime_error("disk full"); }, "disk full"},
      {"no text", [](TTestThread&) { throw std::runtime_error(""); }, "unknown error"},
      {"not an exception", [](TTestThread&) { throw 42; }, "unknown error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProbe probe;
    std::string seen = "not called";
    TActiveThread::StartNew<TTestThread>(
        probe, c.Execute, [&](TActiveThread* Sender) { seen = Sender->FatalMessage(); });
    ASSERT_TRUE(AllGone());
    EXPECT_EQ(seen, c.Message);
  }
}

TEST_F(ActiveThreads, SynchronizeRunsOnTheUiThreadAndCarriesExceptionsBack) {
  TProbe probe;
  std::atomic<int> value{0};
  std::string caught;
  Start(probe, [&](TTestThread& t) {
    t.Synchronize([&] {
      EXPECT_TRUE(FBridge.IsUiThread());
      value = 42;
    });
    try {
      t.Synchronize([] { throw std::runtime_error("from the UI"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(value, 42);
  EXPECT_EQ(caught, "from the UI");
}

// The UI thread kills workers that wait on it (Synchronize, end events)
// without the event loop running: the kill runs those calls itself.
TEST_F(ActiveThreads, KillFromTheUiThreadDoesNotDeadlock) {
  TProbe probe;
  std::atomic<int> syncs{0};
  TTestThread* t = Start(probe, [&](TTestThread& self) {
    while (!self.Terminated()) self.Synchronize([&] { ++syncs; });
  });
  while (syncs < 3) FBridge.ProcessPending();
  EXPECT_TRUE(ActiveThreadList().Kill(t));
  EXPECT_EQ(probe.Destroyed, 1);
  EXPECT_EQ(probe.Ended, 1);
  EXPECT_EQ(ActiveThreadList().Count(), 0);
}

TEST_F(ActiveThreads, KillOfAThreadThatIsGoneTouchesNothing) {
  TProbe probe;
  TTestThread* t = Start(probe, nullptr);
  ASSERT_TRUE(AllGone());
  EXPECT_FALSE(ActiveThreadList().Kill(t));  // only compared, never dereferenced
  EXPECT_EQ(probe.Destroyed, 1);
}

TEST_F(ActiveThreads, ListRemovalMovesTheLastEntryIntoTheGap) {
  TProbe probe;
  auto& list = ActiveThreadList();
  auto* idle = new TTestThread(probe, nullptr, {});
  EXPECT_EQ(list.Count(), 0);  // registered only once started
  EXPECT_FALSE(list.Kill(idle));
  delete idle;  // never started: its creator frees it
  EXPECT_EQ(probe.Destroyed, 1);

  TTestThread* a = Start(probe, UntilTerminated);
  TTestThread* b = Start(probe, UntilTerminated);
  TTestThread* c = Start(probe, UntilTerminated);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Find(c), 2);
  EXPECT_TRUE(list.Kill(a));
  EXPECT_EQ(list.Find(c), 0);
  EXPECT_EQ(list.Find(b), 1);
  EXPECT_EQ(list.Find(a), -1);
  EXPECT_EQ(probe.Destroyed, 2);
  EXPECT_EQ(probe.Ended, 1);     // a killed thread still reports its end
  ActiveThreadList().KillAll();  // before the probe goes out of scope
  EXPECT_EQ(probe.Destroyed, 4);
  EXPECT_EQ(probe.Ended, 3);
}

TEST_F(ActiveThreads, KillAllStopsEveryKindOfWorker) {
  TProbe probe;
  std::atomic<int> children{0};
  for (int i = 0; i < 4; ++i) Start(probe, UntilTerminated);
  for (int i = 0; i < 4; ++i)
    Start(probe, [](TTestThread& self) {
      while (!self.Terminated()) self.Synchronize([] {});
    });
  // A worker that starts workers of its own while it runs.
  Start(probe, [&](TTestThread& self) {
    while (!self.Terminated()) {
      ++children;
      TActiveThread::StartNew<TTestThread>(probe, nullptr, TNotifyEvent());
      std::this_thread::sleep_for(1ms);
    }
  });
  // Short threads that end on their own while KillAll runs.
  for (int i = 0; i < 20; ++i) Start(probe, nullptr);
  while (children < 5) FBridge.ProcessPending();
  ActiveThreadList().KillAll();
  EXPECT_EQ(ActiveThreadList().Count(), 0);
  EXPECT_EQ(probe.Destroyed.load(), probe.Executed.load());
  EXPECT_EQ(probe.Destroyed.load(), 29 + children.load());
}

TEST_F(ActiveThreads, TerminateAllDoesNotWait) {
  TProbe probe;
  for (int i = 0; i < 3; ++i) Start(probe, UntilTerminated);
  ActiveThreadList().TerminateAll();
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(probe.Destroyed, 3);
  EXPECT_EQ(probe.Ended, 3);
}

TEST_F(ActiveThreads, DlgCloseAllUsesTheInstalledDialogOnlyWithThreads) {
  std::vector<bool> calls;
  ActiveThreadList().SetDlgCloseHandler([&](bool TerminateOnly) {
    calls.push_back(TerminateOnly);
    ActiveThreadList().KillAll();
  });
  ActiveThreadList().DlgCloseAll(true);  // nothing registered: no dialog
  EXPECT_TRUE(calls.empty());
  TProbe probe;
  Start(probe, UntilTerminated);
  ActiveThreadList().DlgCloseAll(true);
  EXPECT_EQ(calls, std::vector<bool>{true});
  ActiveThreadList().SetDlgCloseHandler(nullptr);

  Start(probe, UntilTerminated);  // without a dialog: the same steps
  ActiveThreadList().DlgCloseAll(false);
  EXPECT_EQ(ActiveThreadList().Count(), 0);
  EXPECT_EQ(probe.Destroyed, 2);
}

// Workers for TWorkThread: counts its Work calls.
class TCountingWorker : public TWorkThread {
 public:
  TCountingWorker(std::atomic<int>& AWorks, TNotifyEvent AOnWorkDone, TProbe& AProbe)
      : TWorkThread(std::move(AOnWorkDone)), FWorks(AWorks), FProbe(AProbe) {}
  ~TCountingWorker() override { ++FProbe.Destroyed; }

 protected:
  void Work() override { ++FWorks; }

 private:
  std::atomic<int>& FWorks;
  TProbe& FProbe;
};

TEST_F(ActiveThreads, WorkThreadWorksOncePerWakeUpAndReportsOnTheUiThread) {
  std::atomic<int> works{0};
  int done = 0;
  TProbe probe;
  auto* worker = TActiveThread::StartNew<TCountingWorker>(
      works,
      [&](TActiveThread*) {
        EXPECT_TRUE(FBridge.IsUiThread());
        ++done;
      },
      probe);
  for (int round = 1; round <= 3; ++round) {
    worker->WakeUp();
    ASSERT_TRUE(FBridge.PumpUntil([&] { return done == round; }));
    EXPECT_EQ(works, round);
  }
  EXPECT_TRUE(ActiveThreadList().Kill(worker));
  EXPECT_EQ(works, 3);  // terminating woke it, but it did no further work
  EXPECT_EQ(probe.Destroyed, 1);
}

TEST_F(ActiveThreads, SleepingWorkThreadEndsWhenTerminated) {
  std::atomic<int> works{0};
  TProbe probe;
  TActiveThread::StartNew<TCountingWorker>(works, TNotifyEvent(), probe);
  TActiveThread::StartNew<TCountingWorker>(works, TNotifyEvent(), probe);
  std::this_thread::sleep_for(20ms);  // let both fall asleep on their event
  ActiveThreadList().TerminateAll();  // no wake-up: terminating alone must end them
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(works, 0);
  EXPECT_EQ(probe.Destroyed, 2);
}

// A label and a bar that record what the UI thread did to them.
struct TFakeLabel : IUiLabel {
  std::string Text;
  bool OnUi = true;
  orvtest::TTestUiBridge* Bridge = nullptr;
  void SetText(const std::string& AText) override {
    OnUi = OnUi && Bridge->IsUiThread();
    Text = AText;
  }
};
struct TFakeBar : IUiProgressBar {
  int Max = -1, Val = -1;
  bool Hidden = false;
  void SetMax(int AMax) override { Max = AMax; }
  int Value() const override { return Val; }
  void SetValue(int AValue) override { Val = AValue; }
  void Hide() override { Hidden = true; }
};

class TTestProgress : public TProgressThread {
 public:
  using TProgressThread::TProgressThread;

 protected:
  void Execute() override {
    ProgressMax(10);
    for (int i = 0; i < 4; ++i) UpdateProgress();
    SendMessage("4 of 10");
    HideProgress();
  }
};

TEST_F(ActiveThreads, ProgressThreadDrivesItsControlsOnTheUiThread) {
  auto label = std::make_shared<TFakeLabel>();
  label->Bridge = &FBridge;
  auto bar = std::make_shared<TFakeBar>();
  TActiveThread::StartNew<TTestProgress>(TNotifyEvent(), label, bar);
  // Missing controls are skipped.
  TActiveThread::StartNew<TTestProgress>(TNotifyEvent(), nullptr, nullptr);
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(bar->Max, 10);
  EXPECT_EQ(bar->Val, 4);
  EXPECT_TRUE(bar->Hidden);
  EXPECT_EQ(label->Text, "4 of 10");
  EXPECT_TRUE(label->OnUi);
}

TEST_F(ActiveThreads, ShutdownReleasesWaitingCallsUnrun) {
  TProbe probe;
  std::atomic<bool> ran{false};
  Start(probe, [&](TTestThread& self) { self.Synchronize([&] { ran = true; }); });
  std::this_thread::sleep_for(20ms);  // the call now waits for the UI thread
  SyncQueue().BeginShutdown();
  ActiveThreadList().KillAll();
  SyncQueue().EndShutdown();
  FBridge.ProcessPending();  // the posted copy finds it already released
  EXPECT_FALSE(ran);
  EXPECT_EQ(probe.Ended, 0);  // no end event during shutdown
  EXPECT_EQ(probe.Destroyed, 1);
}

TEST(ActiveThreadsDeathTest, DeletingARunningWorkerStopsLoudlyAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::atomic<int> works{0};
        TProbe probe;
        auto* worker = TActiveThread::StartNew<TCountingWorker>(works, TNotifyEvent(), probe);
        std::this_thread::sleep_for(20ms);  // asleep on its event
        delete worker;
      },
      "deleted directly");
}

}  // namespace
}  // namespace orv
