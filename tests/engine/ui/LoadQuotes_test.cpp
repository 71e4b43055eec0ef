/*
 * Tests for TLoadQuotes, the dialog that fills a TQuotesManager from the test database on a worker
 * thread. It refuses to close while the load runs, then closes itself as Accepted. Execute shows
 * it only when the data is not already loaded. A load with no rows fails, leaving its reason in
 * LoadError and no modal window open.
 */
#include "engine/ui/LoadQuotes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;

namespace {

// FQuotes is tied to the test database in SetUp. TearDown kills leftover workers before removing
// the bridge.
class LoadQuotesTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    SetUiBridge(&FBridge);
    FQuotes.Initialize(&Db());
  }
  void TearDown() override {
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
    PMDatabaseTest::TearDown();
  }
  // AAA gets six rows and BBB four, ten in all, the count RecordsLoaded must report.
  void WriteSome() {
    orvtest::WriteQuotes(
        Db(),
        {orvtest::Stock("AAA", 0, {1, 2, 3, 4, 5, 6}), orvtest::Stock("BBB", 2, {7, 8, 9, 10})}, 6);
  }

  TQtUiBridge FBridge;
  TQuotesManager FQuotes;
};

}  // namespace

TEST_F(LoadQuotesTest, LoadsOnAWorkerThreadShowingProgressAndClosesItself) {
  WriteSome();
  // An empty caption leaves the default title.
  TLoadQuotes dialog(FQuotes, {});
  EXPECT_EQ(dialog.windowTitle(), "Loading historical data into memory");
  EXPECT_EQ(dialog.Progress()->minimum(), 0);
  EXPECT_EQ(dialog.Progress()->maximum(), 100);
  EXPECT_EQ(dialog.Message()->textFormat(), Qt::PlainText);
  // Escape and the window's close are refused while the load runs.
  bool visibleAfterClose = false;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.reject();
    dialog.close();
    visibleAfterClose = dialog.isVisible();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_TRUE(FQuotes.Verify());
  EXPECT_EQ(FQuotes.RecordsLoaded(), 10);
  // 10 rows and a progress step of round(10 / 100) = 0: one step per row,
  // each handed to this thread's event loop while the worker waited.
  EXPECT_EQ(dialog.Progress()->value(), 10);
  EXPECT_EQ(dialog.Message()->text(), "");  // the load clears its message before the rows
  EXPECT_TRUE(QTest::qWaitFor([] { return ActiveThreadList().Count() == 0; }, 5000));
}

TEST_F(LoadQuotesTest, ExecuteLoadsOnlyWhenVerifyFails) {
  WriteSome();
  TLoadQuotes other(FQuotes, "Other caption");
  EXPECT_EQ(other.windowTitle(), "Other caption");
  int shown = 0;
  // Each tick of the 0 ms timer counts one more if a visible TLoadQuotes other than `other`
  // exists. The timer also fires inside Execute's modal loop, so a shown window is seen.
  auto countDialogs = [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TLoadQuotes*>(w) && w->isVisible() && w != &other) ++shown;
  };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, countDialogs);
  poll.start(0);
  ASSERT_TRUE(TLoadQuotes::Execute(FQuotes));
  EXPECT_EQ(FQuotes.DataAvailable(), qdNormal);
  const int shownFirst = shown;
  EXPECT_GT(shownFirst, 0);
  // The second call returns true without a window, so `shown` does not grow during the 20 ms wait.
  ASSERT_TRUE(TLoadQuotes::Execute(FQuotes));  // loaded already: no window
  QTest::qWait(20);
  EXPECT_EQ(shown, shownFirst);
}

TEST_F(LoadQuotesTest, AFailedLoadClosesTheWindowAndLeavesTheReason) {
  // Nothing was written to the database, so the load fails.
  EXPECT_FALSE(TLoadQuotes::Execute(FQuotes));
  EXPECT_EQ(FQuotes.LoadError(), "Database integrity error. No historical data in the database.");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
