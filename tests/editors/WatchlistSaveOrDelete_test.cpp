// The save/delete confirmation: overwrite and in-use warnings, the plans that
// use a list, and names that would store nothing.
#include "editors/WatchlistSaveOrDelete.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "WatchlistDbFixture.h"

using namespace orv;

namespace {

// The tests rely on the fixture's seeded database: two WatchLists rows, Tech and Banks, with Tech
// used by Plan A and Plan B and Banks used by no plan until a test saves one.
class SaveOrDeleteTest : public orvtest::WatchlistDbTest {};

TEST_F(SaveOrDeleteTest, DeletingAListInUseWarnsInRedAndNamesBothPlans) {
  TSymbolSortList none;
  // A false second argument opens the dialog for deletion, so the name field is disabled and the
  // list named by the third argument is the one deleted.
  TWatchlistSaveOrDelete dlg(Db(), false, "Tech", none);
  EXPECT_EQ(dlg.windowTitle(), "Delete watchlist");
  EXPECT_FALSE(dlg.NameEdit()->isEnabled());
  EXPECT_EQ(dlg.MessageText(), "Watchlist is in use! Ok to delete?");
  EXPECT_TRUE(dlg.MessageIsRed());
  EXPECT_EQ(dlg.PlansCaption(), "The watchlist is used in the following gameplans:");
  EXPECT_EQ(dlg.Plans(), QStringList({"Plan A", "Plan B"}));
  EXPECT_TRUE(dlg.PlansVisible());
  dlg.OkClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // WatchlistID gives 0 for a name that is no longer stored, and only two detail rows are left.
  EXPECT_EQ(Db().WatchlistID("Tech"), 0);
  EXPECT_EQ(Rows("WatchlistDetails"), 2);
}

TEST_F(SaveOrDeleteTest, AListNoPlanUsesAsksPlainlyAndHidesThePlans) {
  TSymbolSortList none;
  TWatchlistSaveOrDelete dlg(Db(), false, "Banks", none);
  EXPECT_EQ(dlg.MessageText(), "Ok to delete?");
  EXPECT_FALSE(dlg.MessageIsRed());
  EXPECT_FALSE(dlg.PlansVisible());
}

TEST_F(SaveOrDeleteTest, OnePlanIsNamedInTheSingular) {
  // Saving one plan on Banks makes the count exactly one, which selects the singular caption.
  SavePlan("Only plan", FBanks);
  TSymbolSortList none;
  TWatchlistSaveOrDelete dlg(Db(), false, "Banks", none);
  EXPECT_EQ(dlg.PlansCaption(), "The watchlist is used in the following gameplan:");
  EXPECT_EQ(dlg.Plans(), QStringList({"Only plan"}));
}

TEST_F(SaveOrDeleteTest, AnEditedNameThatExistsIsOnlyOverwrittenOnTheSecondOk) {
  auto symbols = Symbols({"NEE"});
  TWatchlistSaveOrDelete dlg(Db(), true, "Fresh", *symbols);
  EXPECT_EQ(dlg.windowTitle(), "Save watchlist");
  EXPECT_EQ(dlg.MessageText(), "Save watchlist as:");
  EXPECT_FALSE(dlg.MessageIsRed());
  dlg.NameEdit()->setText("Tech");
  dlg.OkClick();
  // A result still 0 shows the dialog stayed open: an edited name that exists only gets a warning,
  // and the plans using Tech are listed.
  EXPECT_EQ(dlg.result(), 0) << "the first OK only warns";
  EXPECT_EQ(dlg.MessageText(), "Watchlist already exists! Ok to overwrite?");
  EXPECT_TRUE(dlg.MessageIsRed());
  EXPECT_EQ(dlg.Plans(), QStringList({"Plan A", "Plan B"}));
  EXPECT_EQ(Stored("Tech"), "AAPL,MSFT,ORCL,ZZZ");
  dlg.OkClick();
  // The second OK closes with mrOverwrite rather than Accepted and replaces Tech's symbols in
  // place, so its ID stays FTech.
  EXPECT_EQ(dlg.result(), TWatchlistSaveOrDelete::mrOverwrite);
  EXPECT_EQ(Stored("Tech"), "NEE");
  EXPECT_EQ(Db().WatchlistID("Tech"), FTech) << "the plans keep their list";
}

// Constructing with an existing name sets the warning up front, and showing and activating the
// dialog must not reset it.
TEST_F(SaveOrDeleteTest, TheOverwriteWarningSurvivesShowingTheDialog) {
  auto symbols = Symbols({"NEE"});
  TWatchlistSaveOrDelete dlg(Db(), true, "Tech", *symbols);
  dlg.show();
  dlg.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(dlg.MessageText(), "Watchlist already exists! Ok to overwrite?");
  // The first OK on an unedited existing name overwrites.
  dlg.OkClick();
  EXPECT_EQ(dlg.result(), TWatchlistSaveOrDelete::mrOverwrite);
  EXPECT_EQ(Stored("Tech"), "NEE");
}

TEST_F(SaveOrDeleteTest, ANewNameIsStoredOnTheFirstOkTrimmed) {
  auto symbols = Symbols({"NEE", "JPM"});
  std::string name = "  Mixed ";
  TWatchlistSaveOrDelete dlg(Db(), true, name, *symbols);
  // Leading and trailing blanks are trimmed before the name reaches the edit.
  EXPECT_EQ(dlg.NameEdit()->text(), "Mixed");
  dlg.OkClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Symbols are stored in sorted order, so NEE and JPM given in that order are stored as JPM,NEE.
  EXPECT_EQ(Stored("Mixed"), "JPM,NEE");
}

TEST_F(SaveOrDeleteTest, NamesThatWouldStoreNothingAreRefusedInTheDialog) {
  // An empty name and the name General watchlist are both refused: the dialog stays open with a
  // red error, and the WatchLists table keeps its two rows.
  for (const char* name : {"", "General watchlist"}) {
    SCOPED_TRACE(name);
    auto symbols = Symbols({"NEE"});
    TWatchlistSaveOrDelete dlg(Db(), true, name, *symbols);
    dlg.OkClick();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.MessageIsRed());
    EXPECT_TRUE(dlg.MessageText().startsWith("Save error:")) << dlg.MessageText().toStdString();
    EXPECT_EQ(Rows("WatchLists"), 2);
  }
}

}  // namespace
