// TCheckedListboxItems: a short check-box list of catalogue entries (stock
// exchanges, sectors, security types) whose checked ids form a bit set.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "core/StringNumberList.h"
#include "editors/SymbolListboxItems.h"

class QListWidget;
class QListWidgetItem;

namespace orv {

class TPMDatabase;

class TCheckedListboxItems : public QObject {
  Q_OBJECT
 public:
  TCheckedListboxItems(TPMDatabase& ADb, QListWidget* AListbox);
  // Fills the list, builds the mask (one bit per entry id) and one item per entry.
  void Initialize();
  void Clear();
  void Check(TItemsCheck AValue);
  bool IsCheckedAll() const;
  // Checks the items whose id bit is set; keeps ASelection masked.
  void SetSelection(std::uint32_t ASelection);
  std::uint32_t GetSelection() const { return FSelection; }
  // "(" + checked ids joined by "," + ")"; answers the number checked.
  int GetSelection(std::string& ASelection) const;
  std::uint32_t Mask() const { return FMask; }
  std::function<void()> OnChange;

 protected:
  virtual void Fill(TStringNumberList& AList) = 0;
  TPMDatabase& FDb;

 private:
  void ItemChanged(QListWidgetItem* AItem);
  QListWidget* FListbox;
  std::uint32_t FSelection = 0;
  std::uint32_t FMask = 0;
  bool FUpdating = false;
};

class TExchangeListboxItems : public TCheckedListboxItems {
 public:
  using TCheckedListboxItems::TCheckedListboxItems;

 protected:
  void Fill(TStringNumberList& AList) override;
};

class TSectorListboxItems : public TCheckedListboxItems {
 public:
  using TCheckedListboxItems::TCheckedListboxItems;

 protected:
  void Fill(TStringNumberList& AList) override;
};

class TSecurityListboxItems : public TCheckedListboxItems {
 public:
  using TCheckedListboxItems::TCheckedListboxItems;

 protected:
  void Fill(TStringNumberList& AList) override;
};

}  // namespace orv
