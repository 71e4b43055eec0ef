/*
 * Fills a QListWidget with check boxes from a catalogue list supplied by Fill, and mirrors their
 * check states in a 32-bit set keyed by entry id. FMask holds the ids present and FSelection the
 * ids checked; SetSelection keeps FSelection within FMask. FUpdating blocks ItemChanged while the
 * code itself changes items, so only user clicks update FSelection and fire OnChange.
 */
#include "editors/CheckedListboxItems.h"

#include <QListWidget>

#include "store/PMDatabase.h"

namespace orv {

TCheckedListboxItems::TCheckedListboxItems(TPMDatabase& ADb, QListWidget* AListbox)
    : QObject(AListbox), FDb(ADb), FListbox(AListbox) {
  FListbox->setSelectionMode(QAbstractItemView::NoSelection);
  connect(FListbox, &QListWidget::itemChanged, this, &TCheckedListboxItems::ItemChanged);
}

void TCheckedListboxItems::Initialize() {
  TStringNumberList list;
  Fill(list);
  FUpdating = true;
  FListbox->clear();
  FMask = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const int id = list.Numbers(i);
    // Ids outside 0..31 still get an item but no bit, so they never count as checked.
    if (id >= 0 && id < 32) FMask |= 1u << id;
    auto* item = new QListWidgetItem(QString::fromStdString(list.Strings(i)), FListbox);
    item->setData(Qt::UserRole, id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  FSelection = 0;
  FUpdating = false;
  // The list is sized for every row plus 0.8 of a row: 5 entries at 18 px give 5.8*18 = 104 px
  // plus both frames; 18 px is used when no row height is known, as in an empty list.
  const int rowHeight = FListbox->sizeHintForRow(0) > 0 ? FListbox->sizeHintForRow(0) : 18;
  FListbox->setFixedHeight(static_cast<int>((list.Count() + 0.8) * rowHeight) +
                           2 * FListbox->frameWidth());
}

void TCheckedListboxItems::Clear() {
  FUpdating = true;
  FListbox->clear();
  FUpdating = false;
  FSelection = 0;
  FMask = 0;
}

void TCheckedListboxItems::Check(TItemsCheck AValue) { SetSelection(AValue == tsALL ? FMask : 0); }

// Also true for an empty list, where both are 0.
bool TCheckedListboxItems::IsCheckedAll() const { return FSelection == FMask; }

void TCheckedListboxItems::SetSelection(std::uint32_t ASelection) {
  // Bits outside the mask are dropped: 0b1011 with mask 0b0011 keeps 0b0011.
  FSelection = ASelection & FMask;
  FUpdating = true;
  for (int i = 0; i < FListbox->count(); ++i) {
    QListWidgetItem* item = FListbox->item(i);
    const int id = item->data(Qt::UserRole).toInt();
    item->setCheckState(id >= 0 && id < 32 && (FSelection >> id) & 1u ? Qt::Checked
                                                                      : Qt::Unchecked);
  }
  FUpdating = false;
}

int TCheckedListboxItems::GetSelection(std::string& ASelection) const {
  int n = 0;
  ASelection = "(";
  for (int id = 0; id < 32; ++id)
    if ((FSelection >> id) & 1u) ASelection += (n++ ? "," : "") + std::to_string(id);
  ASelection += ")";
  return n;
}

void TCheckedListboxItems::ItemChanged(QListWidgetItem* AItem) {
  if (FUpdating) return;
  const int id = AItem->data(Qt::UserRole).toInt();
  // Ids without a bit in the set are ignored and fire no OnChange.
  if (id < 0 || id >= 32) return;
  if (AItem->checkState() == Qt::Checked)
    FSelection |= 1u << id;
  else
    FSelection &= ~(1u << id);
  if (OnChange) OnChange();
}

void TExchangeListboxItems::Fill(TStringNumberList& AList) { FDb.StockExchangeLoad(AList); }
void TSectorListboxItems::Fill(TStringNumberList& AList) { FDb.SectorsLoad(AList); }
void TSecurityListboxItems::Fill(TStringNumberList& AList) { FDb.SecuritiesLoad(AList); }

}  // namespace orv
