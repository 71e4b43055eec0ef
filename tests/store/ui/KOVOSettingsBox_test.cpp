/*
 * Tests TKOVOSettingsBox against a fake store that hands out its cached TFSettings by reference
 * and counts saves, then once against a real TPMDatabase file. The tests check the values shown,
 * refilling when the window is activated, when closing asks Confirm and when it saves, and that OK
 * writes to the database through BindingFor.
 */
#include "store/ui/KOVOSettingsBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

// Binding returns a getter for Cache, a saver that copies into Cache and counts, and a fixed
// reference symbol.
struct TFakeStore {
  TFSettings Cache = SettingsDefault();
  int Saves = 0;
  TKOVOSettingsBox::TBinding Binding() {
    return {[this]() -> TFSettings& { return Cache; },
            [this](const TFSettings& s) {
              Cache = s;
              ++Saves;
            },
            "^GSPC"};
  }
};

}  // namespace

TEST(SettingsBox, ShowsTheStoredValues) {
  TFakeStore store;
  store.Cache.HistoricalThreads = 35;
  store.Cache.MaximumVoid = 60;
  TKOVOSettingsBox box(store.Binding());
  int asked = 0;
  box.Confirm = [&](const QString&) {
    ++asked;
    return false;
  };
  box.show();
  EXPECT_EQ(box.windowTitle(), "Orvandel Settings");
  EXPECT_EQ(box.size(), QSize(733, 486));
  // The date comes from the default HistoryStart, with the weekday spelled out.
  EXPECT_EQ(box.edHistoryFrom->text(), "Monday 18 Dec 1961");
  EXPECT_EQ(box.lbDatabaseVersion->text(), "4.1");
  EXPECT_EQ(box.lbReferenceTicker->text(), "S&P500:");
  EXPECT_EQ(box.edReferenceTicker->text(), "^GSPC");
  // Showing the box writes the bound reference symbol into the stored settings without counting as
  // a save.
  EXPECT_EQ(store.Cache.ReferenceSymbol, "^GSPC");
  // The stored rate 0.0266 is shown as a percentage, 2.66.
  EXPECT_DOUBLE_EQ(box.nbRiskFreeRate->value(), 2.66);
  EXPECT_EQ(box.nbHistoricalThreads->value(), 35);
  EXPECT_EQ(box.nbVoidMax->value(), 60);
  EXPECT_EQ(box.lbADTLdays->text(), "20");
  EXPECT_NE(box.edURLSP500->text().indexOf("List_of_S%26P_500_companies"), -1);
  box.close();
  EXPECT_EQ(asked, 0);  // nothing changed, nothing asked
  EXPECT_EQ(store.Saves, 0);
}

TEST(SettingsBox, EachActivationRefillsUnlessTheUserIsEditing) {
  TFakeStore store;
  TKOVOSettingsBox box(store.Binding());
  box.Confirm = [](const QString&) { return false; };
  box.show();
  auto activate = [&box] {
    // Sends WindowActivate directly, as if the window had been brought to the front.
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(&box, &e);
  };
  store.Cache.HistoricalThreads = 40;
  activate();
  EXPECT_EQ(box.nbHistoricalThreads->value(), 40);
  // The user's edit survives a later activation.
  box.nbVoidMax->setValue(70);
  store.Cache.HistoricalThreads = 45;
  activate();
  EXPECT_EQ(box.nbVoidMax->value(), 70);
  // Threads stay at 40 rather than 45: once any field is edited, activation refills none of them.
  EXPECT_EQ(box.nbHistoricalThreads->value(), 40);
}

TEST(SettingsBox, SavingFollowsTheButtonsAndTheQuestion) {
  struct {
    const char* Name;
    double Rate;
    int Threads;
    bool PressOK;
    bool Answer;
    int ExpectAsked;
    int ExpectSaves;
  } cases[] = {
      {"small rate move is no change", 2.70, 20, true, true, 0, 0},
      {"rate change saved by OK without asking", 3.20, 20, true, false, 0, 1},
      {"threads change, Cancel, answer no", 2.66, 25, false, false, 1, 0},
      {"threads change, Cancel, answer yes", 2.66, 25, false, true, 1, 1},
  };
  // Rate 2.70 against 2.66 is under the change threshold, so OK neither asks nor saves. A real
  // change is saved by OK without asking, while Cancel asks and saves only on yes. result()
  // follows the button in every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeStore store;
    TKOVOSettingsBox box(store.Binding());
    int asked = 0;
    box.Confirm = [&](const QString& q) {
      EXPECT_EQ(q, "Settings have changed.\nSave new settings?");
      ++asked;
      return c.Answer;
    };
    box.show();
    box.nbRiskFreeRate->setValue(c.Rate);
    box.nbHistoricalThreads->setValue(c.Threads);
    (c.PressOK ? box.btnOK : box.btnCancel)->click();
    EXPECT_EQ(asked, c.ExpectAsked);
    EXPECT_EQ(store.Saves, c.ExpectSaves);
    EXPECT_EQ(box.result(), c.PressOK ? QDialog::Accepted : QDialog::Rejected);
    if (c.ExpectSaves) {
      EXPECT_EQ(store.Cache.HistoricalThreads, c.Threads);
    } else {
      // 20 is the default thread count, so the store was left untouched.
      EXPECT_EQ(store.Cache.HistoricalThreads, 20);
    }
  }
}

TEST(SettingsBox, OKStoresIntoTheDatabase) {
  orvtest::TTempDir dir;
  std::string path = dir.File("s.db3");
  // Building the tables on a new file reports deInitialized.
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  {
    TPMDatabase db(path);
    EXPECT_EQ(db.Settings().HistoricalThreads, 20);  // defaults written on first load
    TKOVOSettingsBox box(TKOVOSettingsBox::BindingFor(db, "^GSPC"));
    box.show();
    box.nbHistoricalThreads->setValue(45);
    // Entered as a percentage; 4.0 is stored as 0.04.
    box.nbRiskFreeRate->setValue(4.0);
    box.btnOK->click();
  }
  TPMDatabase db(path);
  EXPECT_EQ(db.Settings().HistoricalThreads, 45);
  EXPECT_NEAR(db.Settings().RiskFreeRate, 0.04, 1e-6);
  EXPECT_EQ(db.Settings().ReferenceSymbol, "^GSPC");
}
