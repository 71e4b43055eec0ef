// TTabWatchlist: the Watchlists tab. Lists the stored watch lists, shows the
// symbols of the selected one with its summary counts, and runs the editor,
// delete, import, export and the index-constituent lists. A self-contained
// widget: the main window hosts it and calls Init on entering the tab and
// Done on leaving it.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "store/SymbolLists.h"
#include "store/Watchlist.h"

class QListView;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orv {

class TPMDatabase;
class TSymbolListboxItems;

// The tab's controls, left to right as the tab shows them: the list of watch
// lists, the chosen list's stocks, then the summary's radio button and count
// for each row, top to bottom (size, active, not active, no data).
struct TWatchlistControls {
  QListWidget* Select = nullptr;
  QListView* Details = nullptr;
  QRadioButton* rbSumSize = nullptr;
  QSpinBox* nbSumSize = nullptr;
  QRadioButton* rbSumActive = nullptr;
  QSpinBox* nbSumActive = nullptr;
  QRadioButton* rbSumNotActive = nullptr;
  QSpinBox* nbSumNotActive = nullptr;
  QRadioButton* rbSumNoData = nullptr;
  QSpinBox* nbSumNoData = nullptr;
};

class TTabWatchlist : public QWidget {
  Q_OBJECT
 public:
  explicit TTabWatchlist(TPMDatabase& ADb, QWidget* AParent = nullptr);

  void Init() { Init(std::string()); }
  // Shows the names and selects AName when present, else the first.
  void Init(const std::string& AName);
  void Done();

  bool Delete();
  void EditWatchlist();
  void NewWatchlist();
  int ImportSP500();
  int ImportDJIA();
  int ImportCSV(const std::string& APath);
  bool SaveAs(std::string& AName, TSymbolSortList& ASymbols);
  bool Export();

  std::string SelectedWatchlist() const;
  const TWatchlistControls& Controls() const { return FDA; }
  TSymbolListboxItems* DetailItems() const { return FDetailItems; }
  QPushButton* Button(const QString& ACaption) const;

 private:
  void OnWatchlistSelectChange();
  void OnSummaryChanged(bool AChecked);
  void ImportCSVClick();
  int ImportConstituents(bool ASP500);
  void UpdateDetails(int AId);

  TPMDatabase& FDb;
  TWatchlistControls FDA;
  TSymbolListboxItems* FDetailItems;
  bool FFilling = false;
};

}  // namespace orv
