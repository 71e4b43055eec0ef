/*
 * Keeps a checkable list of symbols for a QListView. TSymbolListModel holds the entries and a
 * parallel vector of 0/1 check marks, TSymbolItemDelegate paints each row, and TSymbolListboxItems
 * fills the model from a given list, a watch list read through the database, or catalogue
 * industries filtered by an exchange bit set. Every fill goes through Show, which resets the model
 * and writes the checked count into the optional spin box; a check toggled by the user reaches
 * that spin box through the CheckChanged signal. FID, FStatusApplied and FStatus remember the last
 * watch-list load, so a repeated identical Update skips the database read.
 */
#include "editors/SymbolListboxItems.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QSpinBox>
#include <algorithm>

#include "store/PMDatabase.h"

namespace orv {

namespace {
std::vector<TSymbolInfo> Entries(const TSymbolInfoList& AList) {
  return std::vector<TSymbolInfo>(AList.begin(), AList.end());
}
// stable_sort keeps equal entries in their input order, and std::unique then keeps the first of
// each run of neighbouring entries with the same Symbol. A repeated symbol is dropped only where
// the sort places its copies side by side.
void SortUnique(std::vector<TSymbolInfo>& AEntries) {
  std::stable_sort(AEntries.begin(), AEntries.end(),
                   [](const auto& A, const auto& B) { return SortCompareSymbolInfo(A, B) < 0; });
  AEntries.erase(std::unique(AEntries.begin(), AEntries.end(),
                             [](const auto& A, const auto& B) { return A.Symbol == B.Symbol; }),
                 AEntries.end());
}
}  // namespace

// ---------------------------------------------------------------- model

int TSymbolListModel::rowCount(const QModelIndex& AParent) const {
  // A flat list: only the invisible root has rows.
  return AParent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

QVariant TSymbolListModel::data(const QModelIndex& AIndex, int ARole) const {
  // rowCount() here uses the default root parent, so any row outside the entries yields an empty
  // QVariant.
  if (!AIndex.isValid() || AIndex.row() >= rowCount()) return {};
  const TSymbolInfo& e = FEntries[static_cast<std::size_t>(AIndex.row())];
  switch (ARole) {
    case Qt::DisplayRole:
      return QString::fromStdString(e.Symbol);
    // The tooltip and UserRole both carry the company name; the delegate reads it through
    // UserRole.
    case Qt::ToolTipRole:
    case Qt::UserRole:
      return QString::fromStdString(e.Name);
    case Qt::CheckStateRole:
      return IsChecked(AIndex.row()) ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

// Only check-state edits are accepted; every other role is refused with false.
bool TSymbolListModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
  if (!AIndex.isValid() || ARole != Qt::CheckStateRole) return false;
  const bool checked = AValue.toInt() == Qt::Checked;
  char& mark = FChecked[static_cast<std::size_t>(AIndex.row())];
  // Setting a mark to the value it already has returns true without emitting, so the count is not
  // refreshed for nothing.
  if ((mark != 0) == checked) return true;
  mark = checked ? 1 : 0;
  // dataChanged repaints the row; CheckChanged lets TSymbolListboxItems update its count.
  emit dataChanged(AIndex, AIndex, {Qt::CheckStateRole});
  emit CheckChanged(checked);
  return true;
}

Qt::ItemFlags TSymbolListModel::flags(const QModelIndex& AIndex) const {
  if (!AIndex.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// FChecked is sized to the new entries, so IsChecked(row) indexes the same row as FEntries.
void TSymbolListModel::Reset(std::vector<TSymbolInfo> AEntries, bool AChecked) {
  beginResetModel();
  FEntries = std::move(AEntries);
  FChecked.assign(FEntries.size(), AChecked ? 1 : 0);
  endResetModel();
}

void TSymbolListModel::CheckAll(bool AChecked) {
  std::fill(FChecked.begin(), FChecked.end(), AChecked ? 1 : 0);
  // One dataChanged over rows 0 .. n-1 covers every mark. No CheckChanged is sent, so
  // TSymbolListboxItems::Check refreshes the count itself.
  if (!FEntries.empty()) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

int TSymbolListModel::CheckedCount() const {
  // Marks are only ever 0 or 1, so counting the 1s gives the checked rows.
  return static_cast<int>(std::count(FChecked.begin(), FChecked.end(), 1));
}

// ---------------------------------------------------------------- delegate

void TSymbolItemDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                const QModelIndex& AIndex) const {
  QStyleOptionViewItem opt = AOption;
  initStyleOption(&opt, AIndex);
  const QString name = AIndex.data(Qt::UserRole).toString();
  // The text is cleared so the style draws background, selection and check box but no text; symbol
  // and name are drawn below in their own columns.
  opt.text.clear();
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, APainter, opt.widget);
  // Symbol in a fixed bold column, the name after it.
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
  APainter->save();
  APainter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                        : QPalette::Text));
  QFont bold = opt.font;
  bold.setBold(true);
  // The name column starts at the width of six bold 'W's plus 8 px. The symbol is drawn 2 px in
  // from the text rectangle.
  const int column = QFontMetrics(bold).horizontalAdvance(QStringLiteral("WWWWWW"));
  APainter->setFont(bold);
  APainter->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     AIndex.data(Qt::DisplayRole).toString());
  APainter->setFont(opt.font);
  const QRect nameRect = text.adjusted(column + 8, 0, 0, 0);
  APainter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(opt.font).elidedText(name, Qt::ElideRight, nameRect.width()));
  APainter->restore();
}

QSize TSymbolItemDelegate::sizeHint(const QStyleOptionViewItem& AOption,
                                    const QModelIndex& AIndex) const {
  QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
  // Rows are at least font height + 4 px tall. With a 16 px font that is 20 px, even if the style
  // asks for less.
  s.setHeight(std::max(s.height(), QFontMetrics(AOption.font).height() + 4));
  return s;
}

// ---------------------------------------------------------------- items

TSymbolListboxItems::TSymbolListboxItems(TPMDatabase& ADb, QListView* AListbox,
                                         QSpinBox* ASelectCount)
    : QObject(AListbox),
      FDb(ADb),
      FListbox(AListbox),
      FNBSelectCount(ASelectCount),
      FModel(new TSymbolListModel(this)) {
  // The list view is the QObject parent, so this helper lives as long as the view. Uniform item
  // sizes let the view take one row's height for all rows.
  FListbox->setModel(FModel);
  FListbox->setItemDelegate(new TSymbolItemDelegate(FListbox));
  FListbox->setUniformItemSizes(true);
  FListbox->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(FModel, &TSymbolListModel::CheckChanged, this, [this] { ShowCount(); });
  // Starts with an empty list, no cached watch list and a zero count.
  Clear();
}

void TSymbolListboxItems::ShowCount() {
  if (FNBSelectCount) FNBSelectCount->setValue(SelectCount());
}

int TSymbolListboxItems::Show(std::vector<TSymbolInfo> AEntries, bool AChecked) {
  FModel->Reset(std::move(AEntries), AChecked);
  ShowCount();
  return Count();
}

// Existing entries come before the new ones, so for a symbol already listed the old entry survives
// SortUnique. Every mark, old ones included, is reset to AChecked.
int TSymbolListboxItems::Add(const TSymbolInfoList& AList, bool AChecked) {
  std::vector<TSymbolInfo> all = FModel->Entries();
  all.insert(all.end(), AList.begin(), AList.end());
  SortUnique(all);
  return Show(std::move(all), AChecked);
}

void TSymbolListboxItems::Clear() {
  // FID = -10 with FStatusApplied false is the "nothing cached" state that the Update overloads
  // compare against.
  FID = -10;
  FStatusApplied = false;
  FStatus = wsActive;
  Show({}, false);
}

void TSymbolListboxItems::Check(TItemsCheck AValue) {
  FModel->CheckAll(AValue == tsALL);
  ShowCount();
}

// Rebuilds the list from the unchecked rows; the survivors stay unchecked and the count drops to
// 0.
void TSymbolListboxItems::DeleteSelection() {
  std::vector<TSymbolInfo> keep;
  for (int i = 0; i < Count(); ++i)
    if (!FModel->IsChecked(i)) keep.push_back(FModel->Entries()[static_cast<std::size_t>(i)]);
  Show(std::move(keep), false);
}

bool TSymbolListboxItems::GetSelectedItems(TSymbolInfoList& AList) const {
  AList.Clear();
  for (int i = 0; i < Count(); ++i)
    if (FModel->IsChecked(i)) AList.Add(FModel->Entries()[static_cast<std::size_t>(i)]);
  return AList.Count() > 0;
}

bool TSymbolListboxItems::GetSelectedItems(TSymbolSortList& AList) const {
  AList.Clear();
  for (int i = 0; i < Count(); ++i)
    if (FModel->IsChecked(i)) AList.Add(FModel->Entries()[static_cast<std::size_t>(i)].Symbol);
  return AList.Count() > 0;
}

int TSymbolListboxItems::Update(const TSymbolInfoList& AList) {
  FID = -10;
  FStatusApplied = false;
  return Show(Entries(AList), false);
}

int TSymbolListboxItems::Update(int AidWatchlist) {
  // An unfiltered reload of the list already shown is skipped, which also keeps the user's check
  // marks.
  if (AidWatchlist == FID && !FStatusApplied) return Count();
  TSymbolInfoList list;
  FDb.WatchlistLoad(list, AidWatchlist);
  FID = AidWatchlist;
  FStatusApplied = false;
  return Show(Entries(list), false);
}

int TSymbolListboxItems::Update(const std::string& AWatchlistName) {
  return Update(FDb.WatchlistID(AWatchlistName));
}

int TSymbolListboxItems::Update(int AidWatchlist, TWatchlistSummaryItem AItem) {
  // Skipped only when the same list was last loaded with the same summary filter.
  if (AidWatchlist == FID && FStatusApplied && AItem == FStatus) return Count();
  TSymbolInfoList list;
  FDb.WatchlistLoad(list, AidWatchlist, AItem);
  FID = AidWatchlist;
  FStatusApplied = true;
  FStatus = AItem;
  return Show(Entries(list), true);
}

int TSymbolListboxItems::Update(const std::vector<int>& AIndustries, std::uint32_t AExchanges,
                                bool ASP500only) {
  TSymbolInfoList list;
  // Each industry's symbols are appended to one list before the exchange filter runs.
  for (int industry : AIndustries) FDb.Symbols_Load(list, industry, "", ASP500only);
  // The catalogue query keeps every exchange; the exchange choice applies here.
  std::vector<TSymbolInfo> entries;
  for (const TSymbolInfo& e : list)
    if (e.idExchange >= 0 && e.idExchange < 32 && (AExchanges >> e.idExchange) & 1u)
      entries.push_back(e);
  // Merges the per-industry loads into one sorted list with each symbol once.
  SortUnique(entries);
  FID = -10;
  FStatusApplied = false;
  return Show(std::move(entries), true);
}

}  // namespace orv
