/*
 * Edits a watchlist in three columns: a sector and industry tree with an exchange list, a source
 * list of symbols found by those filters, and the watchlist itself. The constructor loads an
 * existing watchlist, or marks everything for a new one, and pre-checks the industries and
 * exchanges its symbols use. The first '>' fills the source from the filters, and the second
 * appends the checked source symbols to the watchlist. Save checks every watchlist symbol and
 * hands them to the save-or-delete dialog, whose final name Execute returns.
 */
#include "editors/EditWatchlist.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/CheckedListboxItems.h"
#include "editors/SymbolListboxItems.h"
#include "editors/WatchlistSaveOrDelete.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {
QSpinBox* CountBox(QWidget* AParent) {
  auto* box = new QSpinBox(AParent);
  // A read-only count display; values above 1000000 are shown as 1000000.
  box->setRange(0, 1000000);
  box->setReadOnly(true);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  box->setAlignment(Qt::AlignRight);
  box->setMaximumWidth(80);
  return box;
}
// The low 15 bits set, ids 0 to 14; SetSelection later masks it down to the exchanges actually
// listed.
constexpr std::uint32_t kAllExchanges = 32767;
}  // namespace

bool TdlgEditWatchlist::Execute(TPMDatabase& ADb, std::string& AName, QWidget* AParent) {
  TdlgEditWatchlist dlg(ADb, AName, AParent);
  // On cancel AName is left as it was.
  if (dlg.exec() == QDialog::Rejected) return false;
  AName = dlg.WatchlistName();
  return true;
}

TdlgEditWatchlist::TdlgEditWatchlist(TPMDatabase& ADb, const std::string& AWatchlist,
                                     QWidget* AParent)
    : QDialog(AParent), FDb(ADb) {
  setWindowTitle("Watchlist editor");
  auto* grid = new QGridLayout(this);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Sectors and Industries", this));
  FTree = new QTreeWidget(this);
  FTree->setHeaderHidden(true);
  left->addWidget(FTree, 1);
  FExpand = new QPushButton("Expand", this);
  left->addWidget(FExpand);
  left->addWidget(new QLabel("Exchanges", this));
  FExchangesBox = new QListWidget(this);
  left->addWidget(FExchangesBox);
  // "&&" shows one ampersand; a single one would mark a keyboard shortcut.
  FSP500 = new QCheckBox("Select symbols from S&&P500 only", this);
  left->addWidget(FSP500);
  grid->addLayout(left, 0, 0);

  auto* toSource = new QPushButton(">", this);
  toSource->setObjectName("ToSource");
  toSource->setMaximumWidth(32);
  grid->addWidget(toSource, 0, 1);

  auto* middle = new QVBoxLayout;
  auto* sourceHead = new QHBoxLayout;
  FSourceCount = CountBox(this);
  FSelectAll = new QPushButton("Select all", this);
  sourceHead->addWidget(FSourceCount);
  sourceHead->addStretch();
  sourceHead->addWidget(FSelectAll);
  middle->addLayout(sourceHead);
  FSourceView = new QListView(this);
  middle->addWidget(FSourceView, 1);
  grid->addLayout(middle, 0, 2);

  auto* toList = new QPushButton(">", this);
  toList->setObjectName("ToWatchlist");
  toList->setMaximumWidth(32);
  grid->addWidget(toList, 0, 3);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Watchlist name:", this));
  auto* nameRow = new QHBoxLayout;
  FName = new QLineEdit(this);
  FListCount = CountBox(this);
  nameRow->addWidget(FName, 1);
  nameRow->addWidget(FListCount);
  right->addLayout(nameRow);
  FListView = new QListView(this);
  right->addWidget(FListView, 1);
  auto* del = new QPushButton("Delete", this);
  right->addWidget(del);
  grid->addLayout(right, 0, 4);

  FError = new QLabel(this);
  FError->setTextFormat(Qt::PlainText);
  FError->setStyleSheet("color: red;");
  FError->hide();
  grid->addWidget(FError, 1, 0, 1, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* save = new QPushButton("Save", this);
  auto* cancel = new QPushButton("Cancel", this);
  // Neither button is auto-default, so focusing them does not make them the Enter target.
  save->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 2, 0, 1, 5);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(2, 3);
  grid->setColumnStretch(4, 3);

  FSource = new TSymbolListboxItems(FDb, FSourceView, FSourceCount);
  FList = new TSymbolListboxItems(FDb, FListView);
  FExchanges = new TExchangeListboxItems(FDb, FExchangesBox);

  // Flags are indexed by id, so they are sized by the highest ids.
  TStringNumberList sectors, industries;
  FDb.SectorsAndIndustriesLoad(sectors, industries);
  int highestIndustry = 0, highestSector = 0;
  for (int i = 0; i < industries.Count(); ++i)
    highestIndustry = std::max(highestIndustry, static_cast<int>(industries.Numbers(i)));
  for (int i = 0; i < sectors.Count(); ++i)
    highestSector = std::max(highestSector, static_cast<int>(sectors.Numbers(i)));
  FMarks.Reset(highestIndustry, highestSector);

  std::uint32_t exchanges = 0;
  // Only a positive id counts as existing; an empty name, or any id of 0 or less, opens a new
  // watchlist.
  const int id = AWatchlist.empty() ? 0 : FDb.WatchlistID(AWatchlist);
  if (id > 0) {
    FWatchlistName = AWatchlist;
    FName->setText(QString::fromStdString(AWatchlist));
    // An existing watchlist keeps its name read-only here; the save dialog receives it as the name
    // to use.
    FName->setReadOnly(true);
    TSymbolInfoList symbols;
    FDb.WatchlistLoad(symbols, id);
    for (const TSymbolInfo& s : symbols) {
      FMarks.MarkIndustry(s.idIndustry);
      // Exchange ids outside 0..31 do not fit the 32-bit set and stay unchecked.
      if (s.idExchange >= 0 && s.idExchange < 32) exchanges |= 1u << s.idExchange;
    }
    FList->Update(symbols);
  } else {
    FName->setText("<new watchlist>");
    // A new watchlist starts with every sector, industry and listed exchange selected.
    FMarks.MarkAll();
    exchanges = kAllExchanges;
  }
  FListCount->setValue(FList->Count());
  // Initialize must come first: it builds the mask that SetSelection applies.
  FExchanges->Initialize();
  FExchanges->SetSelection(exchanges);
  // Built after FMarks is filled, since every item reads its check state from it.
  BuildTree();

  connect(FExpand, &QPushButton::clicked, this, &TdlgEditWatchlist::ExpandClick);
  connect(toSource, &QPushButton::clicked, this, &TdlgEditWatchlist::ToSourceClick);
  connect(FSelectAll, &QPushButton::clicked, this, &TdlgEditWatchlist::SelectAllClick);
  connect(toList, &QPushButton::clicked, this, &TdlgEditWatchlist::ToWatchlistClick);
  connect(del, &QPushButton::clicked, this, &TdlgEditWatchlist::DeleteClick);
  connect(save, &QPushButton::clicked, this, &TdlgEditWatchlist::SaveClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(900, 560);
}

void TdlgEditWatchlist::BuildTree() {
  TStringNumberList sectors;
  FDb.SectorsLoad(sectors);
  for (int i = 0; i < sectors.Count(); ++i) {
    const int sector = sectors.Numbers(i);
    auto* item = new QTreeWidgetItem(FTree, {QString::fromStdString(sectors.Strings(i))});
    item->setData(0, Qt::UserRole, sector);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, FMarks.Sector(sector) ? Qt::Checked : Qt::Unchecked);
    TStringNumberList industries;
    FDb.IndustriesLoad(industries, sector);
    for (int j = 0; j < industries.Count(); ++j) {
      const int industry = industries.Numbers(j);
      auto* child = new QTreeWidgetItem(item, {QString::fromStdString(industries.Strings(j))});
      child->setData(0, Qt::UserRole, industry);
      child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
      child->setCheckState(0, FMarks.Industry(industry) ? Qt::Checked : Qt::Unchecked);
    }
  }
}

void TdlgEditWatchlist::ExpandClick() {
  // The button text holds the state: "Expand" expands every sector, and the button then reads
  // "Collapse".
  const bool expand = FExpand->text() == "Expand";
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) FTree->topLevelItem(i)->setExpanded(expand);
  FExpand->setText(expand ? "Collapse" : "Expand");
}

void TdlgEditWatchlist::ToSourceClick() {
  std::vector<int> industries;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* sector = FTree->topLevelItem(i);
    // An industry counts only when its sector is checked too; checked industries under an
    // unchecked sector are ignored.
    if (sector->checkState(0) != Qt::Checked) continue;
    for (int j = 0; j < sector->childCount(); ++j)
      if (sector->child(j)->checkState(0) == Qt::Checked)
        industries.push_back(sector->child(j)->data(0, Qt::UserRole).toInt());
  }
  // The source is refilled from the checked industries, the exchange bit set and the S&P500 flag.
  FSource->Update(industries, FExchanges->GetSelection(), FSP500->isChecked());
  FSelectAll->setText("Deselect all");
}

void TdlgEditWatchlist::SelectAllClick() {
  const bool select = FSelectAll->text() == "Select all";
  FSource->Check(select ? tsALL : tsNone);
  FSelectAll->setText(select ? "Deselect all" : "Select all");
}

void TdlgEditWatchlist::ToWatchlistClick() {
  TSymbolInfoList picked;
  // The watchlist changes only when the source reports checked symbols.
  if (FSource->GetSelectedItems(picked)) FList->Add(picked, false);
  FListCount->setValue(FList->Count());
}

void TdlgEditWatchlist::DeleteClick() {
  FList->DeleteSelection();
  FListCount->setValue(FList->Count());
}

void TdlgEditWatchlist::SaveClick() {
  // Every watchlist symbol is checked first, so GetSelectedItems returns the whole list rather
  // than the user's checks.
  FList->Check(tsALL);
  TSymbolSortList symbols;
  // An empty watchlist shows the error and keeps the dialog open.
  if (!FList->GetSelectedItems(symbols)) {
    FError->setText("Save error: No symbols selected!");
    FError->show();
    return;
  }
  FError->hide();
  std::string name = FName->text().toStdString();
  // The save dialog may change the name; if it is rejected, this dialog stays open with its
  // contents.
  if (TWatchlistSaveOrDelete::Execute(FDb, true, name, symbols, this) == QDialog::Rejected) return;
  FWatchlistName = name;
  accept();
}

QString TdlgEditWatchlist::ErrorText() const {
  // Empty while no error is shown, so callers see only the current message.
  return FError->isHidden() ? QString() : FError->text();
}

}  // namespace orv
