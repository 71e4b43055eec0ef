// TSymbolListboxItems: a check-box list of symbols with their company names,
// fed from watch lists or the catalogue. Thousands of rows stay fast: the
// entries and their check marks live in a list model, a delegate draws symbol
// and name, and every row has the same height.
#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QStyledItemDelegate>
#include <vector>

#include "store/SymbolLists.h"
#include "store/Watchlist.h"

class QListView;
class QSpinBox;

namespace orv {

class TPMDatabase;

enum TItemsCheck { tsNone, tsALL };

// The entries and their check marks.
class TSymbolListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

  // Replaces every entry; all marks set to AChecked.
  void Reset(std::vector<TSymbolInfo> AEntries, bool AChecked);
  void CheckAll(bool AChecked);
  const std::vector<TSymbolInfo>& Entries() const { return FEntries; }
  bool IsChecked(int ARow) const { return FChecked[static_cast<std::size_t>(ARow)] != 0; }
  int CheckedCount() const;

 signals:
  void CheckChanged(bool AChecked);

 private:
  std::vector<TSymbolInfo> FEntries;
  std::vector<char> FChecked;
};

// Check box, symbol in bold, company name beside it.
class TSymbolItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override;
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
};

class TSymbolListboxItems : public QObject {
  Q_OBJECT
 public:
  TSymbolListboxItems(TPMDatabase& ADb, QListView* AListbox, QSpinBox* ASelectCount = nullptr);

  int Count() const { return static_cast<int>(FModel->Entries().size()); }
  int SelectCount() const { return FModel->CheckedCount(); }
  TSymbolListModel* Model() const { return FModel; }

  // Appends the entries, removes duplicates, every mark set to AChecked.
  int Add(const TSymbolInfoList& AList, bool AChecked);
  void Clear();
  void Check(TItemsCheck AValue);
  // Keeps only the unchecked entries.
  void DeleteSelection();
  bool GetSelectedItems(TSymbolInfoList& AList) const;
  bool GetSelectedItems(TSymbolSortList& AList) const;

  // The given entries, unchecked.
  int Update(const TSymbolInfoList& AList);
  // All symbols of a watch list, unchecked; not reloaded when shown unfiltered.
  int Update(int AidWatchlist);
  int Update(const std::string& AWatchlistName);
  // Only the symbols of one summary class, checked.
  int Update(int AidWatchlist, TWatchlistSummaryItem AItem);
  // The catalogue symbols of the industries on the exchanges of the bit set
  // (only S&P 500 constituents when asked), sorted, all checked.
  int Update(const std::vector<int>& AIndustries, std::uint32_t AExchanges, bool ASP500only);

 private:
  void ShowCount();
  int Show(std::vector<TSymbolInfo> AEntries, bool AChecked);

  TPMDatabase& FDb;
  QListView* FListbox;
  QSpinBox* FNBSelectCount;
  TSymbolListModel* FModel;
  int FID = -10;
  bool FStatusApplied = false;
  TWatchlistSummaryItem FStatus = wsActive;
};

}  // namespace orv
