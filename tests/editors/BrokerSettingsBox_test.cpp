// The "Broker & tax settings" dialog on a real database: opening, saving,
// discarding and deleting, with its message boxes answered by the test.
#include "editors/BrokerSettingsBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>

#include "store/PMDatabaseFixture.h"

using namespace orv;

namespace {

// Three profiles on top of the database fixture: "Cheap" is stored active, and "T: Broker1"
// carries the prefix the box treats as a tutorial profile, as the delete and save tests show.
class BrokerBoxTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    Store("T: Broker1", 2.5f, 0);
    Store("Dear", 4.95f, 0);
    Store("Cheap", 1, 0, true);
  }
  // Starts from TFBroker::Defaults(), so every field not set here keeps its default; the profile
  // becomes active only when AActive is true.
  void Store(const std::string& AName, float ACosts, int ATax, bool AActive = false) {
    TFBroker b = TFBroker::Defaults();
    b.Name = AName;
    b.TransactionCosts = ACosts;
    b.StockBorrowingCosts = 0.3f;
    b.InitialMarginRequirement = 60;
    b.ShareCollateralRatio = 100;
    b.DividendTax = ATax;
    Db().BrokerSave(b, AActive);
  }
  // A dialog whose message boxes are recorded and answered by AConfirm and ANames.
  std::unique_ptr<TBrokerSettingsBox> Open(bool AConfirm = true, std::vector<QString> ANames = {}) {
    auto box = std::make_unique<TBrokerSettingsBox>(Db());
    // The message boxes are replaced by recorders: warnings, questions and name prompts are
    // appended to lists the tests compare afterwards.
    box->Warn = [this](const QString& AText) { FWarnings << AText; };
    box->Confirm = [this, AConfirm](const QString& AText) {
      FQuestions << AText;
      return AConfirm;
    };
    // Hands out the ANames entries in turn and returns false once they run out, like a cancelled
    // prompt; each call records "title:incoming name", e.g. "Save broker:Broker1".
    box->AskName = [this, ANames](const QString& ATitle, QString& AName) mutable {
      FNameTitles << ATitle + ":" + AName;
      if (FNamesUsed >= ANames.size()) return false;
      AName = ANames[FNamesUsed++];
      return true;
    };
    box->Initialize();
    return box;
  }

  QStringList FWarnings, FQuestions, FNameTitles;
  std::size_t FNamesUsed = 0;
};

TEST_F(BrokerBoxTest, OpensOnTheActiveProfileWithItsValuesAndRanges) {
  auto box = Open();
  EXPECT_EQ(box->windowTitle(), "Broker & tax settings");
  EXPECT_EQ(box->size(), QSize(308, 257));
  // Four entries: the three stored profiles plus "<default>", which also appears after deleting
  // the active profile and on an empty table.
  EXPECT_EQ(box->BrokerList()->count(), 4);
  EXPECT_EQ(box->BrokerList()->currentText(), "Cheap");
  EXPECT_DOUBLE_EQ(box->TransactionCosts()->value(), 1.0);
  EXPECT_DOUBLE_EQ(box->BorrowCosts()->value(), 0.3);
  EXPECT_EQ(box->IMR()->value(), 60);
  // Each row pairs a field's expected minimum, maximum and step with a getter returning them by
  // index 0, 1 and 2; the integer spin boxes are cast to double so one table covers both kinds.
  struct {
    const char* Name;
    double Min, Max, Step;
    double (*Get)(TBrokerSettingsBox&, int);
  } ranges[] = {
      {"costs", 0, 10, 0.1,
       [](TBrokerSettingsBox& b, int i) {
         return std::vector<double>{b.TransactionCosts()->minimum(),
                                    b.TransactionCosts()->maximum(),
                                    b.TransactionCosts()->singleStep()}[i];
       }},
      {"margin", 50, 100, 1,
       [](TBrokerSettingsBox& b, int i) {
         return std::vector<double>{double(b.IMR()->minimum()), double(b.IMR()->maximum()),
                                    double(b.IMR()->singleStep())}[i];
       }},
      {"borrowing", 0, 20, 0.1,
       [](TBrokerSettingsBox& b, int i) {
         return std::vector<double>{b.BorrowCosts()->minimum(), b.BorrowCosts()->maximum(),
                                    b.BorrowCosts()->singleStep()}[i];
       }},
      {"collateral", 0, 100, 1,
       [](TBrokerSettingsBox& b, int i) {
         return std::vector<double>{double(b.SCV()->minimum()), double(b.SCV()->maximum()),
                                    double(b.SCV()->singleStep())}[i];
       }},
      {"tax", 0, 100, 5,
       [](TBrokerSettingsBox& b, int i) {
         return std::vector<double>{double(b.DividendTax()->minimum()),
                                    double(b.DividendTax()->maximum()),
                                    double(b.DividendTax()->singleStep())}[i];
       }},
  };
  for (const auto& r : ranges) {
    // The row name goes into the failure message to show which field failed.
    EXPECT_DOUBLE_EQ(r.Get(*box, 0), r.Min) << r.Name;
    EXPECT_DOUBLE_EQ(r.Get(*box, 1), r.Max) << r.Name;
    EXPECT_DOUBLE_EQ(r.Get(*box, 2), r.Step) << r.Name;
  }
  EXPECT_EQ(box->TransactionCosts()->decimals(), 2);
  // With ORVANDEL_SHOTS set to a folder, a picture of the dialog goes there.
  box->show();
  QApplication::processEvents();
  const QPixmap shot = box->grab();
  EXPECT_FALSE(shot.isNull());
  // The picture is saved only when the variable is set and non-empty.
  if (const char* dir = std::getenv("ORVANDEL_SHOTS"); dir && *dir)
    shot.save(QString(dir) + "/portfolio-broker.png");
}

TEST_F(BrokerBoxTest, UneditedProfilesSaveWithoutANameAndCancelWithoutAQuestion) {
  // 4.95 shown with two decimals reads back unchanged.
  auto box = Open();
  box->BrokerList()->setCurrentText("Dear");
  EXPECT_DOUBLE_EQ(box->TransactionCosts()->value(), 4.95);
  // Nothing was edited, so saving asks for no name (FNameTitles stays empty) and just makes "Dear"
  // the active profile.
  box->OkSaveClick();
  EXPECT_EQ(box->result(), QDialog::Accepted);
  EXPECT_TRUE(FNameTitles.isEmpty());
  EXPECT_EQ(Db().Broker().Name, "Dear");
  EXPECT_EQ(Text("SELECT Name FROM Broker WHERE Active=1"), "Dear");

  auto again = Open();
  // A box with no edits rejects without asking anything.
  again->reject();
  EXPECT_TRUE(FQuestions.isEmpty());
  EXPECT_EQ(again->result(), QDialog::Rejected);
}

TEST_F(BrokerBoxTest, DiscardingAnotherSelectionAsks) {
  // Open(discard) answers "Discard changes?" with discard: false keeps the dialog shown, true
  // closes it; either way "Cheap" stays active because nothing was saved.
  for (bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "OK: closes" : "Cancel: stays");
    FQuestions.clear();
    auto box = Open(discard);
    box->show();
    box->BrokerList()->setCurrentText("Dear");
    box->reject();
    EXPECT_EQ(FQuestions, QStringList{"Discard changes?"});
    EXPECT_EQ(box->isVisible(), !discard);
    EXPECT_EQ(Db().Broker().Name, "Cheap");
  }
}

TEST_F(BrokerBoxTest, EditingATutorialProfileSavesUnderItsPlainName) {
  // The prompt comes prefilled with the name minus its "T: " prefix; the answer "  Broker1 " is
  // stored trimmed as "Broker1", while the tutorial row keeps its tax of 0.
  auto box = Open(true, {"  Broker1 "});
  box->BrokerList()->setCurrentText("T: Broker1");
  box->DividendTax()->setValue(25);
  box->OkSaveClick();
  EXPECT_EQ(FNameTitles, QStringList{"Save broker:Broker1"});
  EXPECT_EQ(box->result(), QDialog::Accepted);
  EXPECT_EQ(Db().Broker().Name, "Broker1");
  EXPECT_EQ(Value("SELECT DividendTax FROM Broker WHERE Name='Broker1'"), 25);
  EXPECT_EQ(Value("SELECT DividendTax FROM Broker WHERE Name='T: Broker1'"), 0);
}

TEST_F(BrokerBoxTest, InvalidNamesKeepTheDialogOpenWithItsEdits) {
  // Three refused answers: a cancelled prompt (no names), a blank name, and a name containing
  // "T:"; each must give one warning and keep the dialog open with the 7.25 edit.
  const std::vector<std::vector<QString>> cases = {{}, {"   "}, {"My T: copy"}};
  for (const std::vector<QString>& names : cases) {
    FWarnings.clear();
    auto box = Open(true, names);
    // FNamesUsed is shared by all passes; without the reset the third pass would start at 1, find
    // its single name used up and test a cancel instead of "My T: copy".
    FNamesUsed = 0;
    box->show();
    box->TransactionCosts()->setValue(7.25);
    box->OkSaveClick();
    EXPECT_EQ(FWarnings, QStringList{"Invalid broker name"});
    EXPECT_TRUE(box->isVisible());
    EXPECT_DOUBLE_EQ(box->TransactionCosts()->value(), 7.25);
    EXPECT_EQ(Db().Broker().Name, "Cheap");
    box->hide();
  }
}

TEST_F(BrokerBoxTest, DeletingProfiles) {
  auto box = Open(true);
  box->BrokerList()->setCurrentText("T: Broker1");
  // A tutorial profile is only warned about: no question is asked and all four rows remain.
  box->DeleteClick();
  EXPECT_EQ(
      FWarnings,
      QStringList{
          "This broker is used for tutorials.\nRemoving the tutorials will delete this broker."});
  EXPECT_EQ(Rows("Broker"), 4);

  // The active profile: asked, deleted, and the first profile becomes active.
  box->BrokerList()->setCurrentText("Cheap");
  box->DeleteClick();
  EXPECT_EQ(FQuestions, QStringList{"Delete Cheap?"});
  EXPECT_EQ(Rows("Broker"), 3);
  EXPECT_EQ(box->BrokerList()->count(), 3);
  // Deleting the active profile moves both the list and the database to "<default>".
  EXPECT_EQ(box->BrokerList()->currentText(), "<default>");
  EXPECT_EQ(Db().Broker().Name, "<default>");

  // Cancelled: nothing deleted.
  auto keep = Open(false);
  keep->BrokerList()->setCurrentText("Dear");
  // Confirm answers false here, so the row count stays at 3.
  keep->DeleteClick();
  EXPECT_EQ(Rows("Broker"), 3);
}

TEST_F(BrokerBoxTest, AnEmptyTableOffersTheDefaultProfile) {
  // With no rows, the box offers only "<default>" with default values (IMR 100) and Delete
  // disabled; OK writes it as the active row.
  Db().ExecSQL("DELETE FROM Broker");
  auto box = Open();
  EXPECT_EQ(box->BrokerList()->count(), 1);
  EXPECT_EQ(box->BrokerList()->currentText(), "<default>");
  EXPECT_FALSE(box->DeleteButton()->isEnabled());
  EXPECT_EQ(box->IMR()->value(), 100);
  box->OkSaveClick();
  EXPECT_EQ(box->result(), QDialog::Accepted);
  EXPECT_EQ(Text("SELECT Name FROM Broker WHERE Active=1"), "<default>");
}

TEST_F(BrokerBoxTest, QuotedNameSavesAndDeletes) {
  // A double quote in the name must survive saving, reopening as the active entry and deleting;
  // after deletion the count is back to the fixture's 4.
  auto box = Open(true, {"a\"b"});
  box->TransactionCosts()->setValue(3);
  box->OkSaveClick();
  ASSERT_EQ(Db().Broker().Name, "a\"b");
  auto again = Open(true);
  EXPECT_EQ(again->BrokerList()->currentText(), "a\"b");
  again->DeleteClick();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Broker WHERE Name='a\"b'"), 0);
  EXPECT_EQ(Rows("Broker"), 4);
}

}  // namespace
