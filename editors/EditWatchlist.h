// TdlgEditWatchlist: the watch-list editor. Symbols are picked from the
// catalogue by sector, industry and exchange (optionally S&P 500 members
// only) into a source list, moved into the watch list and stored.
#pragma once

#include <QDialog>
#include <string>

#include "editors/IndustryMarks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace orv {

class TExchangeListboxItems;
class TPMDatabase;
class TSymbolListboxItems;

class TdlgEditWatchlist : public QDialog {
  Q_OBJECT
 public:
  // True when a watch list was stored; AName then holds its name.
  static bool Execute(TPMDatabase& ADb, std::string& AName, QWidget* AParent = nullptr);
  // An empty or unknown name opens the editor for a new watch list.
  TdlgEditWatchlist(TPMDatabase& ADb, const std::string& AWatchlist, QWidget* AParent = nullptr);

  std::string WatchlistName() const { return FWatchlistName; }
  const TIndustryMarks& Marks() const { return FMarks; }

  void ExpandClick();
  void ToSourceClick();
  void SelectAllClick();
  void ToWatchlistClick();
  void DeleteClick();
  void SaveClick();

  QTreeWidget* Tree() const { return FTree; }
  QListWidget* Exchanges() const { return FExchangesBox; }
  TExchangeListboxItems* ExchangeItems() const { return FExchanges; }
  QCheckBox* SP500Only() const { return FSP500; }
  TSymbolListboxItems* Source() const { return FSource; }
  TSymbolListboxItems* List() const { return FList; }
  QLineEdit* NameEdit() const { return FName; }
  QSpinBox* ListCount() const { return FListCount; }
  QPushButton* ExpandButton() const { return FExpand; }
  QPushButton* SelectAllButton() const { return FSelectAll; }
  QString ErrorText() const;

 private:
  void BuildTree();

  TPMDatabase& FDb;
  std::string FWatchlistName;
  TIndustryMarks FMarks;
  QTreeWidget* FTree;
  QPushButton* FExpand;
  QListWidget* FExchangesBox;
  TExchangeListboxItems* FExchanges;
  QCheckBox* FSP500;
  QListView* FSourceView;
  QSpinBox* FSourceCount;
  TSymbolListboxItems* FSource;
  QPushButton* FSelectAll;
  QListView* FListView;
  TSymbolListboxItems* FList;
  QLineEdit* FName;
  QSpinBox* FListCount;
  QLabel* FError;
};

}  // namespace orv
