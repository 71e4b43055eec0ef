/*
 * Drives the database-upgrade dialog TUpgradeVersion against a test database whose stored user
 * version is set by hand. The tests check when the dialog appears, what it shows after success and
 * after each kind of failure, and what TUpgradeVersion::Execute returns. The fixture installs a Qt
 * user-interface bridge for each test. On teardown it kills worker threads before it removes the
 * bridge and the database. The upgrade advances while Qt events are processed, so each test waits
 * in WaitIdle before it inspects any widget, and the vendor address environment variable points at
 * a missing path or at a fixture folder to force failure or success.
 */
#include "engine/ui/UpgradeVersion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "store/KovoTables.h"
#include "store/PMDatabaseFixture.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

class UpgradeVersionTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    // Installs the bridge for the whole test; TearDown sets it back to null after the threads are
    // gone.
    SetUiBridge(&FBridge);
  }
  void TearDown() override {
    // Killing threads first means no thread a dialog started outlives the bridge and the database
    // that are removed after it.
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
    PMDatabaseTest::TearDown();
  }
  // Until a run has ended: every run leaves a message behind.
  static bool WaitIdle(TUpgradeVersion& ADialog) {
    // qWaitFor keeps processing Qt events while it polls, which lets the run advance; after 10000
    // ms it returns false, and every caller turns that into a fatal assertion.
    return QTest::qWaitFor(
        [&] {
          return !ADialog.Running() && ADialog.btnOk()->isEnabled() &&
                 !ADialog.Message()->text().isEmpty();
        },
        10000);
  }
  TQtUiBridge FBridge;
  // An empty temporary folder; FEmpty.File("none") names a path inside it that does not exist, so
  // a vendor address built from it cannot be read.
  orvtest::TTempDir FEmpty;
};

}  // namespace

TEST_F(UpgradeVersionTest, ACurrentFileShowsNothing) {
  // A database already at RequiredDatabaseVersion needs no upgrade, so Execute must return true
  // without the dialog ever being visible.
  ASSERT_EQ(Db().GetUserVersion(), RequiredDatabaseVersion);
  bool shown = false;
  // Queued with zero delay, the check runs on the next event-loop pass, inside Execute if it runs
  // a loop, otherwise in the qWait below, and records any visible upgrade dialog.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TUpgradeVersion*>(w) && w->isVisible()) shown = true;
  });
  EXPECT_TRUE(TUpgradeVersion::Execute(Db()));
  QTest::qWait(20);
  EXPECT_FALSE(shown);
}

// The vendor's folder missing: the red panel, Retry and Cancel, the old
// version kept; then the folder back and Retry finishes the upgrade.
TEST_F(UpgradeVersionTest, VendorDownShowsTheRedPanelAndRetrySucceeds) {
  Db().SetUserVersion(0x0400);
  // Held through a unique_ptr so that the variable can be restored partway through the test and
  // then set to another value.
  auto env = std::make_unique<orvtest::TScopedEnv>("ORVANDEL_URL_VENDOR_DATA",
                                                   "file://" + FEmpty.File("none"));
  TUpgradeVersion dialog(Db());
  EXPECT_EQ(dialog.windowTitle(), "Upgrade database");
  EXPECT_EQ(dialog.size(), QSize(322, 303));
  // isVisibleTo is used before show(): the Retry button and the error panel start hidden within
  // the dialog.
  EXPECT_FALSE(dialog.btnRetry()->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.loError()->isVisibleTo(&dialog));
  dialog.show();
  ASSERT_TRUE(WaitIdle(dialog));
  EXPECT_TRUE(dialog.UpdateError());
  // The database step is checked but the sector step is not: the failure came at the sector
  // download, and the stored version still stays old, as the check below confirms.
  EXPECT_TRUE(dialog.cbDatabase()->isChecked());
  EXPECT_FALSE(dialog.cbSectors()->isChecked());
  EXPECT_FALSE(dialog.cbCompanies()->isChecked());
  EXPECT_EQ(dialog.btnOk()->text(), "Cancel");
  EXPECT_TRUE(dialog.btnRetry()->isVisible());
  EXPECT_TRUE(dialog.loError()->isVisible());
  EXPECT_EQ(dialog.ErrorLine()->text(), "Internet error: unable to download sector information.");
  EXPECT_EQ(dialog.Message()->text(), "Updating sectors and industries");
  EXPECT_EQ(Db().GetUserVersion(), 0x0400);
  if (const char* dir = std::getenv("ORVANDEL_SCREENSHOTS"))
    dialog.grab().save(QString(dir) + "/tutorials-upgrade-error.png");

  // If the new TScopedEnv were built first, it would record the failing address as the value to
  // restore, and destroying the old one afterwards would wipe out the new setting.
  env.reset();  // restored before the next one is set
  env = std::make_unique<orvtest::TScopedEnv>(
      "ORVANDEL_URL_VENDOR_DATA", "file://" + orvtest::FixturePath("marketdata/vendor"));
  // Retry hides the error panel and the button at once, as checked synchronously below, before the
  // new run ends.
  QTest::mouseClick(dialog.btnRetry(), Qt::LeftButton);
  EXPECT_FALSE(dialog.btnRetry()->isVisible());
  EXPECT_FALSE(dialog.loError()->isVisible());
  ASSERT_TRUE(WaitIdle(dialog));
  EXPECT_FALSE(dialog.UpdateError());
  EXPECT_TRUE(dialog.cbSectors()->isChecked());
  EXPECT_TRUE(dialog.cbCompanies()->isChecked());
  EXPECT_EQ(dialog.Message()->text(), "Upgrade done");
  EXPECT_EQ(dialog.btnOk()->text(), "Ok");
  EXPECT_EQ(Db().GetUserVersion(), RequiredDatabaseVersion);
  if (const char* dir = std::getenv("ORVANDEL_SCREENSHOTS"))
    dialog.grab().save(QString(dir) + "/tutorials-upgrade-done.png");
  // After a successful run the button reads Ok and accepts the dialog.
  QTest::mouseClick(dialog.btnOk(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(UpgradeVersionTest, CancelAfterAFailureAnswersFalse) {
  Db().SetUserVersion(0x0400);
  orvtest::TScopedEnv env("ORVANDEL_URL_VENDOR_DATA", "file://" + FEmpty.File("none"));
  QTimer poll;
  // Execute blocks in a modal loop, so a 20 ms timer finds the dialog once the failed run has
  // settled and clicks its button, which reads Cancel at that point; Execute then returns false.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TUpgradeVersion*>(w); d && d->isVisible() && !d->Running() &&
                                                       d->btnOk()->isEnabled() &&
                                                       !d->Message()->text().isEmpty())
        d->btnOk()->click();
  });
  poll.start(20);
  EXPECT_FALSE(TUpgradeVersion::Execute(Db()));
  EXPECT_EQ(Db().GetUserVersion(), 0x0400);
}

TEST_F(UpgradeVersionTest, AnErrorOffersRetryAndNamesTheCause) {
  Db().SetUserVersion(0x0400);
  // Replacing the Volatility table with a one-column view makes the upgrade fail in SQL, and the
  // error line must name that object.
  Db().ExecSQL("DROP TABLE Volatility");
  Db().ExecSQL("CREATE VIEW Volatility AS SELECT 1 AS Date");
  TUpgradeVersion dialog(Db());
  dialog.show();
  ASSERT_TRUE(WaitIdle(dialog));
  EXPECT_EQ(dialog.btnOk()->text(), "Cancel");
  EXPECT_TRUE(dialog.btnRetry()->isVisible());
  EXPECT_TRUE(dialog.ErrorLine()->text().startsWith("Upgrade failed: "));
  EXPECT_TRUE(dialog.ErrorLine()->text().contains("Volatility"))
      << dialog.ErrorLine()->text().toStdString();
  // Unlike the download failure, here the database step itself stays unchecked.
  EXPECT_FALSE(dialog.cbDatabase()->isChecked());
  EXPECT_EQ(Db().GetUserVersion(), 0x0400);
}

TEST_F(UpgradeVersionTest, ANewerFileIsRefusedWithoutRetry) {
  // The test expects the dialog to refuse this stored version: only Cancel is offered, no Retry,
  // and the message names 4.2.
  Db().SetUserVersion(0x0402);
  TUpgradeVersion dialog(Db());
  dialog.show();
  ASSERT_TRUE(WaitIdle(dialog));
  EXPECT_EQ(dialog.btnOk()->text(), "Cancel");
  EXPECT_FALSE(dialog.btnRetry()->isVisible());
  EXPECT_TRUE(dialog.Message()->text().contains("4.2"));
  EXPECT_EQ(Db().GetUserVersion(), 0x0402);
}
