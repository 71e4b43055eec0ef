// The watch-list editor: start marks, the tree by id, picking symbols by
// industry, exchange and S&P 500 membership, moving, deleting and saving.
#include "editors/EditWatchlist.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "WatchlistDbFixture.h"
#include "editors/CheckedListboxItems.h"
#include "editors/IndustryMarks.h"
#include "editors/SymbolListboxItems.h"
#include "editors/WatchlistSaveOrDelete.h"

using namespace orv;
using orvtest::TOnModal;

namespace {

// Joins the model's symbols in model order with commas, marking each checked one with "*", e.g.
// "BRK.B*,JPM*,SMB*".
std::string Entries(const TSymbolListboxItems& AItems) {
  std::string out;
  const auto* model = AItems.Model();
  for (std::size_t i = 0; i < model->Entries().size(); ++i)
    out += (out.empty() ? "" : ",") + model->Entries()[i].Symbol +
           (model->IsChecked(static_cast<int>(i)) ? "*" : "");
  return out;
}

// The sector flags are indexed by id: a sector whose id lies beyond the
// number of sectors is still marked and read back.
TEST(IndustryMarks, SizedAndIndexedById) {
  TIndustryMarks marks;
  marks.Reset(1201, 12);
  // Marking industry 1201 also marks its sector 12 and no other.
  marks.MarkIndustry(1201);
  EXPECT_TRUE(marks.Industry(1201));
  EXPECT_TRUE(marks.Sector(12));
  EXPECT_FALSE(marks.Sector(1));
  // Ids outside the range given to Reset, above it or negative, mark nothing.
  marks.MarkIndustry(5000);  // not in the catalogue: ignored
  marks.MarkIndustry(-3);
  EXPECT_FALSE(marks.Industry(5000));
  EXPECT_FALSE(marks.Sector(50));
  // MarkAll also sets sectors that no marked industry touched.
  marks.MarkAll();
  EXPECT_TRUE(marks.Sector(2));
}

class EditWatchlistTest : public orvtest::WatchlistDbTest {
 protected:
  // Returns the first top-level row with exactly this text, or null when there is none.
  static QTreeWidgetItem* Sector(TdlgEditWatchlist& ADlg, const QString& AName) {
    auto items = ADlg.Tree()->findItems(AName, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
  }
  // Checks the named sector and unchecks every other top-level row.
  static void CheckOnly(TdlgEditWatchlist& ADlg, const QString& ASector) {
    for (int i = 0; i < ADlg.Tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* s = ADlg.Tree()->topLevelItem(i);
      s->setCheckState(0, s->text(0) == ASector ? Qt::Checked : Qt::Unchecked);
    }
  }
};

TEST_F(EditWatchlistTest, ANewListStartsWithEverythingMarked) {
  TdlgEditWatchlist dlg(Db(), "");
  EXPECT_EQ(dlg.windowTitle(), "Watchlist editor");
  EXPECT_EQ(dlg.NameEdit()->text(), "<new watchlist>");
  EXPECT_FALSE(dlg.NameEdit()->isReadOnly());
  ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* s = dlg.Tree()->topLevelItem(i);
    EXPECT_EQ(s->checkState(0), Qt::Checked) << s->text(0).toStdString();
    for (int j = 0; j < s->childCount(); ++j) EXPECT_EQ(s->child(j)->checkState(0), Qt::Checked);
  }
  // A new list starts with all four exchange bits set.
  EXPECT_EQ(dlg.ExchangeItems()->GetSelection(), 0b1111u);
  EXPECT_EQ(dlg.Exchanges()->item(1)->text(), "NASDAQ (Nasdaq Stock Exchange)");
  EXPECT_FALSE(dlg.SP500Only()->isChecked());
  // The doubled ampersand makes the label show a literal "&" instead of a shortcut marker.
  EXPECT_EQ(dlg.SP500Only()->text(), "Select symbols from S&&P500 only");
}

TEST_F(EditWatchlistTest, AnExistingListMarksItsIndustriesSectorsAndExchanges) {
  TdlgEditWatchlist dlg(Db(), "Tech");
  EXPECT_EQ(dlg.NameEdit()->text(), "Tech");
  EXPECT_TRUE(dlg.NameEdit()->isReadOnly());
  // An existing list loads its symbols, fixes its name read-only and shows their count.
  EXPECT_EQ(Entries(*dlg.List()), "AAPL,MSFT,ORCL,ZZZ");
  EXPECT_EQ(dlg.ListCount()->value(), 4);
  // ZZZ sits in industry 1201 of sector 12, beyond the count of three sectors.
  EXPECT_EQ(Sector(dlg, "Utilities")->checkState(0), Qt::Checked);
  EXPECT_EQ(Sector(dlg, "Technology")->checkState(0), Qt::Checked);
  EXPECT_EQ(Sector(dlg, "Finance")->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(dlg.Marks().Industry(101));
  EXPECT_TRUE(dlg.Marks().Industry(102));
  EXPECT_FALSE(dlg.Marks().Industry(201));
  EXPECT_EQ(dlg.ExchangeItems()->GetSelection(), 0b1110u);  // NASDAQ, NYSE, AMEX
}

TEST_F(EditWatchlistTest, ExpandShowsTheIndustriesAndTurnsIntoCollapse) {
  TdlgEditWatchlist dlg(Db(), "");
  dlg.ExpandClick();
  EXPECT_EQ(dlg.ExpandButton()->text(), "Collapse");
  EXPECT_TRUE(Sector(dlg, "Technology")->isExpanded());
  dlg.ExpandClick();
  EXPECT_EQ(dlg.ExpandButton()->text(), "Expand");
  EXPECT_FALSE(Sector(dlg, "Technology")->isExpanded());
}

TEST_F(EditWatchlistTest, SourceTakesCheckedIndustriesOfCheckedSectorsOnTheChosenExchanges) {
  TdlgEditWatchlist dlg(Db(), "");
  CheckOnly(dlg, "Finance");
  // The source receives the matching symbols already checked, so the button turns to "Deselect
  // all".
  dlg.ToSourceClick();
  EXPECT_EQ(Entries(*dlg.Source()), "BRK.B*,JPM*,SMB*");
  EXPECT_EQ(dlg.SelectAllButton()->text(), "Deselect all");
  // An industry under an unchecked sector does not count.
  CheckOnly(dlg, "Utilities");
  // Checking an industry under an unchecked sector adds nothing: only NEE and ZZZ from Utilities
  // come in.
  Sector(dlg, "Technology")->child(0)->setCheckState(0, Qt::Checked);
  dlg.ToSourceClick();
  EXPECT_EQ(Entries(*dlg.Source()), "NEE*,ZZZ*");
  // NYSE only.
  CheckOnly(dlg, "Finance");
  // NYSE alone (bit 2) drops SMB.
  dlg.ExchangeItems()->SetSelection(1u << 2);
  dlg.ToSourceClick();
  EXPECT_EQ(Entries(*dlg.Source()), "BRK.B*,JPM*");
  // S&P 500 members only.
  dlg.ExchangeItems()->SetSelection(0b1111u);
  // With every exchange on, the S&P 500 filter still drops SMB.
  dlg.SP500Only()->setChecked(true);
  dlg.ToSourceClick();
  EXPECT_EQ(Entries(*dlg.Source()), "BRK.B*,JPM*");
}

TEST_F(EditWatchlistTest, MovingDeletingAndTheCounts) {
  TdlgEditWatchlist dlg(Db(), "Banks");
  // The list's own exchange (NYSE) is marked; SMB trades on NASDAQ.
  EXPECT_EQ(dlg.ExchangeItems()->GetSelection(), 1u << 2);
  dlg.ExchangeItems()->Check(tsALL);
  CheckOnly(dlg, "Finance");
  dlg.ToSourceClick();
  // "Deselect all" was showing, so this click unchecks every source entry and the button turns
  // back to "Select all".
  dlg.SelectAllClick();
  EXPECT_EQ(Entries(*dlg.Source()), "BRK.B,JPM,SMB");
  EXPECT_EQ(dlg.SelectAllButton()->text(), "Select all");
  // Only SMB (row 2) is checked; the Banks list already holds BRK.B and JPM, so moving it gives
  // three entries.
  dlg.Source()->Model()->setData(dlg.Source()->Model()->index(2), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(dlg.Source()->SelectCount(), 1);
  dlg.ToWatchlistClick();
  EXPECT_EQ(Entries(*dlg.List()), "BRK.B,JPM,SMB");
  EXPECT_EQ(dlg.ListCount()->value(), 3);
  // Adding again keeps one of each.
  dlg.SelectAllClick();
  dlg.ToWatchlistClick();
  EXPECT_EQ(dlg.ListCount()->value(), 3);
  // Checking row 0 (BRK.B) makes Delete remove just that symbol.
  dlg.List()->Model()->setData(dlg.List()->Model()->index(0), Qt::Checked, Qt::CheckStateRole);
  dlg.DeleteClick();
  EXPECT_EQ(Entries(*dlg.List()), "JPM,SMB");
  EXPECT_EQ(dlg.ListCount()->value(), 2);
}

TEST_F(EditWatchlistTest, SavingAnEmptyListIsRefused) {
  TdlgEditWatchlist dlg(Db(), "");
  // Answers any save-or-delete box that opens; Runs() of 0 shows the empty list is refused before
  // that box is shown.
  TOnModal<TWatchlistSaveOrDelete> unexpected([](TWatchlistSaveOrDelete* d) { d->reject(); });
  dlg.SaveClick();
  EXPECT_EQ(unexpected.Runs(), 0);
  EXPECT_EQ(dlg.ErrorText(), "Save error: No symbols selected!");
  // The result stays 0, not Accepted.
  EXPECT_EQ(dlg.result(), 0);
}

TEST_F(EditWatchlistTest, SaveStoresEveryListedSymbolUnderTheName) {
  TdlgEditWatchlist dlg(Db(), "Banks");
  dlg.ExchangeItems()->Check(tsALL);
  CheckOnly(dlg, "Utilities");
  // Only the list's own industries start checked.
  ASSERT_EQ(Sector(dlg, "Utilities")->child(0)->checkState(0), Qt::Unchecked);
  Sector(dlg, "Utilities")->child(0)->setCheckState(0, Qt::Checked);
  dlg.ToSourceClick();
  dlg.ToWatchlistClick();
  // Saving under an existing name asks to overwrite; OkClick accepts, so the old and new symbols
  // are stored together.
  TOnModal<TWatchlistSaveOrDelete> confirm([](TWatchlistSaveOrDelete* d) {
    EXPECT_EQ(d->MessageText(), "Watchlist already exists! Ok to overwrite?");
    d->OkClick();
  });
  dlg.SaveClick();
  EXPECT_EQ(confirm.Runs(), 1);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.WatchlistName(), "Banks");
  EXPECT_EQ(Stored("Banks"), "BRK.B,JPM,NEE,ZZZ");
}

}  // namespace
