// The Watchlists tab: selection, summary counts and filtered details, delete,
// edit, the text import and the constituent lists.
#include "editors/TabWatchlist.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "WatchlistDbFixture.h"
#include "editors/EditWatchlist.h"
#include "editors/SymbolListboxItems.h"
#include "editors/WatchlistSaveOrDelete.h"

using namespace orv;
using orvtest::TOnModal;

namespace {

// Each test gets a tab on the fixture's catalogue; Init fills the names list before any test body
// runs.
class TabWatchlistTest : public orvtest::WatchlistDbTest {
 protected:
  std::unique_ptr<TTabWatchlist> FTab;
  void SetUp() override {
    WatchlistDbTest::SetUp();
    FTab = std::make_unique<TTabWatchlist>(Db());
    FTab->Init();
  }
  // Joins the detail rows' symbols with commas and appends "*" to each checked row, so one string
  // shows both the order and the check marks, e.g. "AAPL*,MSFT*" when only those two rows are
  // listed and both are checked.
  std::string Details() const {
    std::string out;
    const auto* model = FTab->DetailItems()->Model();
    for (std::size_t i = 0; i < model->Entries().size(); ++i)
      out += (out.empty() ? "" : ",") + model->Entries()[i].Symbol +
             (model->IsChecked(static_cast<int>(i)) ? "*" : "");
    return out;
  }
  // Reads the four summary spin boxes in the order size, active, not active, no data. For Tech
  // this is {4, 2, 1, 1}: AAPL and MSFT have status 0, ORCL has status 1, and ZZZ has no stored
  // history.
  std::array<int, 4> Counts() const {
    const auto& c = FTab->Controls();
    return {c.nbSumSize->value(), c.nbSumActive->value(), c.nbSumNotActive->value(),
            c.nbSumNoData->value()};
  }
  void Select(const QString& AName) {
    auto items = FTab->Controls().Select->findItems(AName, Qt::MatchExactly);
    // Asserting exactly one match keeps a missing or duplicated name from silently selecting the
    // wrong row.
    ASSERT_EQ(items.size(), 1);
    FTab->Controls().Select->setCurrentItem(items.first());
  }
  // Confirms the next save/delete dialog with OK (twice when it first warns).
  static std::unique_ptr<TOnModal<TWatchlistSaveOrDelete>> ConfirmNext() {
    // The returned watcher stays armed until it is destroyed, so callers scope it to limit which
    // dialog it answers.
    return std::make_unique<TOnModal<TWatchlistSaveOrDelete>>([](TWatchlistSaveOrDelete* d) {
      d->OkClick();
      if (d->isVisible()) d->OkClick();
    });
  }
};

TEST_F(TabWatchlistTest, CaptionsAndButtonsInTheirOrder) {
  for (const char* caption :
       {"Delete", "Import CSV", "Edit", "New", "From S&&P500", "Export", "From DJIA"})
    EXPECT_NE(FTab->Button(caption), nullptr) << caption;
  EXPECT_EQ(FTab->Controls().rbSumNoData->text(), "No data available");
  EXPECT_TRUE(FTab->Controls().rbSumSize->isChecked());
}

TEST_F(TabWatchlistTest, InitSelectsTheFirstNameAndShowsItsSymbolsAndCounts) {
  EXPECT_EQ(FTab->Controls().Select->count(), 2);
  EXPECT_EQ(FTab->SelectedWatchlist(), "Banks");
  // Symbols are listed sorted, not in save order: Banks was saved as JPM, BRK.B.
  EXPECT_EQ(Details(), "BRK.B,JPM");
  Select("Tech");
  EXPECT_EQ(Details(), "AAPL,MSFT,ORCL,ZZZ");
  EXPECT_EQ(Counts(), (std::array<int, 4>{4, 2, 1, 1}));
  // Init with a name selects that list instead of the first one.
  FTab->Init("Tech");
  EXPECT_EQ(FTab->SelectedWatchlist(), "Tech");
}

// A click and the arrow keys reach the selection in opposite orders (current
// row first, or selection first); both must end on the list's symbols.
TEST_F(TabWatchlistTest, ClicksAndArrowKeysShowTheChosenListsSymbolsAndCounts) {
  QListWidget* list = FTab->Controls().Select;
  // The tab must be shown at a real size so that visualRect gives on-screen positions the mouse
  // clicks can hit.
  FTab->resize(700, 400);
  FTab->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FTab.get()));
  const auto click = [&](const QString& AName) {
    const auto items = list->findItems(AName, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->indexFromItem(items.first())).center());
  };
  struct {
    const char* Name;
    const char* Details;
    std::array<int, 4> Counts;
  } const cases[] = {{"Tech", "AAPL,MSFT,ORCL,ZZZ", {4, 2, 1, 1}},
                     {"Banks", "BRK.B,JPM", {2, 2, 0, 0}},
                     {"Tech", "AAPL,MSFT,ORCL,ZZZ", {4, 2, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    click(c.Name);
    EXPECT_EQ(FTab->SelectedWatchlist(), c.Name);
    EXPECT_EQ(Details(), c.Details);
    EXPECT_EQ(Counts(), c.Counts);
  }
  list->setFocus();
  // Banks sits above Tech, so Up moves the selection from Tech to Banks.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(FTab->SelectedWatchlist(), "Banks");
  EXPECT_EQ(Details(), "BRK.B,JPM");
  EXPECT_EQ(Counts(), (std::array<int, 4>{2, 2, 0, 0}));
  // A click on the list already shown keeps it.
  click("Banks");
  EXPECT_EQ(Details(), "BRK.B,JPM");
}

TEST_F(TabWatchlistTest, EachSummaryRadioListsOnlyItsClassChecked) {
  Select("Tech");
  struct {
    QRadioButton* Radio;
    const char* Expected;
  } cases[] = {{FTab->Controls().rbSumNoData, "ZZZ*"},
               {FTab->Controls().rbSumActive, "AAPL*,MSFT*"},
               {FTab->Controls().rbSumNotActive, "ORCL*"},
               {FTab->Controls().rbSumSize, "AAPL,MSFT,ORCL,ZZZ"}};
  for (const auto& c : cases) {
    c.Radio->setChecked(true);
    EXPECT_EQ(Details(), c.Expected) << c.Radio->text().toStdString();
  }
  // The filter stays when another list is picked.
  FTab->Controls().rbSumActive->setChecked(true);
  Select("Banks");
  EXPECT_EQ(Details(), "BRK.B*,JPM*");
}

TEST_F(TabWatchlistTest, DoneClearsNamesDetailsAndCounts) {
  Select("Tech");
  FTab->Done();
  EXPECT_EQ(FTab->Controls().Select->count(), 0);
  EXPECT_EQ(Details(), "");
  EXPECT_EQ(Counts(), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(TabWatchlistTest, DeletingTheLastSelectsTheNewLastAndTheOnlyLeavesNothing) {
  Select("Tech");
  {
    auto confirm = ConfirmNext();
    // Delete returns true only when the dialog was confirmed and the list was removed; Runs
    // confirms that exactly one dialog was shown.
    EXPECT_TRUE(FTab->Delete());
    EXPECT_EQ(confirm->Runs(), 1);
  }
  // Tech was the last name, so the selection falls back to the new last name, Banks.
  EXPECT_EQ(FTab->SelectedWatchlist(), "Banks");
  {
    auto confirm = ConfirmNext();
    EXPECT_TRUE(FTab->Delete());
  }
  EXPECT_EQ(FTab->Controls().Select->count(), 0);
  EXPECT_EQ(FTab->SelectedWatchlist(), "");
  EXPECT_EQ(Details(), "");
  EXPECT_EQ(Counts(), (std::array<int, 4>{0, 0, 0, 0}));
  // Nothing selected: nothing happens, no dialog.
  EXPECT_FALSE(FTab->Delete());
}

TEST_F(TabWatchlistTest, ACancelledDeleteKeepsTheList) {
  Select("Tech");
  TOnModal<TWatchlistSaveOrDelete> cancel([](TWatchlistSaveOrDelete* d) { d->reject(); });
  EXPECT_FALSE(FTab->Delete());
  EXPECT_EQ(cancel.Runs(), 1);
  // The list keeps the id it was saved under in the fixture, so it was not deleted and saved
  // again.
  EXPECT_EQ(Db().WatchlistID("Tech"), FTech);
}

TEST_F(TabWatchlistTest, EditKeepsTheEditedListSelected) {
  Select("Tech");
  // The edit dialog is rejected, so nothing is saved and the tab must simply restore the same list
  // and details.
  TOnModal<TdlgEditWatchlist> cancel([](TdlgEditWatchlist* d) { d->reject(); });
  FTab->EditWatchlist();
  EXPECT_EQ(cancel.Runs(), 1);
  EXPECT_EQ(FTab->SelectedWatchlist(), "Tech");
  EXPECT_EQ(Details(), "AAPL,MSFT,ORCL,ZZZ");
}

TEST_F(TabWatchlistTest, EditedSymbolsShowAfterTheEditor) {
  Select("Tech");
  std::unique_ptr<TOnModal<TWatchlistSaveOrDelete>> confirm;
  TOnModal<TdlgEditWatchlist> edit([&](TdlgEditWatchlist* d) {
    d->List()->Check(tsNone);
    // Tech's editor rows are AAPL, MSFT, ORCL, ZZZ, so checking row 3 and deleting leaves AAPL,
    // MSFT, ORCL, which the assertions below expect.
    d->List()->Model()->setData(d->List()->Model()->index(3), Qt::Checked, Qt::CheckStateRole);
    d->DeleteClick();
    // The save watcher is armed inside the editor's action, after the editor's own watcher has
    // stopped, so it answers the save dialog that SaveClick opens.
    confirm = ConfirmNext();
    d->SaveClick();
  });
  FTab->EditWatchlist();
  EXPECT_EQ(FTab->SelectedWatchlist(), "Tech");
  EXPECT_EQ(Details(), "AAPL,MSFT,ORCL");
  EXPECT_EQ(FTab->Controls().nbSumSize->value(), 3);
}

TEST_F(TabWatchlistTest, ImportKeepsOneSymbolFromTwinsBlanksAndLongLines) {
  const std::string path = FDir.File("Imported.txt");
  orvtest::WriteFileBytes(path, "AAPL\r\nAAPL\n\nABCDEFGHIJKLMNO\n");
  auto confirm = ConfirmNext();
  // Of the four lines, the second AAPL repeats the first, the blank line is skipped and the
  // 15-character line is rejected, so one symbol is saved under the file's base name.
  EXPECT_EQ(FTab->ImportCSV(path), 1);
  EXPECT_EQ(Stored("Imported"), "AAPL");
  EXPECT_EQ(FTab->SelectedWatchlist(), "Imported");
  EXPECT_EQ(Details(), "AAPL");
}

// The tutorial plans carry no list (id 0); a list saved under a new name is
// used by no plan, so the save dialog names none.
TEST_F(TabWatchlistTest, ImportUnderANewNameNamesNoPlanThatCarriesNoList) {
  SavePlan("T: SnP500", 0);
  SavePlan("T: Momentum", 0);
  const std::string path = FDir.File("Fresh.txt");
  orvtest::WriteFileBytes(path, "AAPL\nJPM\n");
  // The sentinel values differ from the expected ones, so the assertions pass only when the dialog
  // overwrote them.
  QStringList plans{"not shown"};
  bool visible = true;
  TOnModal<TWatchlistSaveOrDelete> save([&](TWatchlistSaveOrDelete* d) {
    plans = d->Plans();
    visible = d->PlansVisible();
    d->OkClick();
  });
  EXPECT_EQ(FTab->ImportCSV(path), 2);
  EXPECT_EQ(save.Runs(), 1);
  EXPECT_TRUE(plans.isEmpty()) << plans.join(", ").toStdString();
  EXPECT_FALSE(visible);
  EXPECT_EQ(Stored("Fresh"), "AAPL,JPM");
}

TEST_F(TabWatchlistTest, ImportUnderYahooStoresTheProviderSpelling) {
  Db().ProviderSave(prYahoo);
  ASSERT_EQ(Db().Provider(), prYahoo);
  const std::string path = FDir.File("Shares.csv");
  // Under Yahoo both spellings become BRK-B, so they collapse into one stored symbol.
  orvtest::WriteFileBytes(path, "BRK.B\nBRK-B\n");
  auto confirm = ConfirmNext();
  EXPECT_EQ(FTab->ImportCSV(path), 1);
  EXPECT_EQ(Stored("Shares"), "BRK-B");
}

TEST_F(TabWatchlistTest, AFileWithoutUsableLinesSavesNothing) {
  const std::string path = FDir.File("Nothing.txt");
  orvtest::WriteFileBytes(path, "\n   \nTHIS LINE IS FAR TOO LONG\n");
  // The watcher rejects any dialog that appears; Runs of 0 below proves that neither import opened
  // one.
  TOnModal<TWatchlistSaveOrDelete> unexpected([](TWatchlistSaveOrDelete* d) { d->reject(); });
  EXPECT_EQ(FTab->ImportCSV(path), 0);
  EXPECT_EQ(FTab->ImportCSV(FDir.File("missing.txt")), 0);
  EXPECT_EQ(unexpected.Runs(), 0);
  // Only the fixture's Banks and Tech rows remain.
  EXPECT_EQ(Rows("WatchLists"), 2);
}

TEST_F(TabWatchlistTest, ConstituentListsAreSavedUnderTheirNames) {
  {
    auto confirm = ConfirmNext();
    // Six fixture companies are flagged S&P500 and three are flagged DJIA, matching the returned
    // counts.
    EXPECT_EQ(FTab->ImportSP500(), 6);
  }
  EXPECT_EQ(Stored("S&P500"), "AAPL,BRK.B,JPM,MSFT,NEE,ORCL");
  EXPECT_EQ(FTab->SelectedWatchlist(), "S&P500");
  {
    auto confirm = ConfirmNext();
    EXPECT_EQ(FTab->ImportDJIA(), 3);
  }
  EXPECT_EQ(Stored("DJIA"), "AAPL,JPM,MSFT");
}

class TabWithoutConstituentsTest : public TabWatchlistTest {
 protected:
  void SetUp() override {
    // Must be set before the base SetUp, which reads it when deciding whether to fill the
    // constituent tables.
    FWithConstituents = false;
    TabWatchlistTest::SetUp();
  }
};

TEST_F(TabWithoutConstituentsTest, EmptyConstituentTablesSaveNothing) {
  TOnModal<TWatchlistSaveOrDelete> unexpected([](TWatchlistSaveOrDelete* d) { d->OkClick(); });
  EXPECT_EQ(FTab->ImportSP500(), 0);
  EXPECT_EQ(FTab->ImportDJIA(), 0);
  EXPECT_EQ(unexpected.Runs(), 0);
  EXPECT_EQ(Rows("WatchLists"), 2);
}

TEST_F(TabWatchlistTest, ANewListSavedInTheEditorBecomesTheSelectedOne) {
  std::unique_ptr<TOnModal<TWatchlistSaveOrDelete>> confirm;
  TOnModal<TdlgEditWatchlist> edit([&](TdlgEditWatchlist* d) {
    d->ToSourceClick();
    // Moving everything to the source list and then back to the watch list fills the new list with
    // every fixture company, hence the size of 8.
    d->ToWatchlistClick();
    confirm = std::make_unique<TOnModal<TWatchlistSaveOrDelete>>([](TWatchlistSaveOrDelete* s) {
      s->NameEdit()->setText("All of it");
      s->OkClick();
    });
    d->SaveClick();
  });
  FTab->NewWatchlist();
  EXPECT_EQ(FTab->SelectedWatchlist(), "All of it");
  EXPECT_EQ(FTab->Controls().nbSumSize->value(), 8);
}

}  // namespace
