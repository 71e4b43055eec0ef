/*
 * Builds the Watchlists tab: a list of stored watch list names, a detail view filled through
 * TSymbolListboxItems, four summary radio/count pairs and seven buttons that are found again by
 * object name. Init refills the names while FFilling is set, so the selection signal stays silent,
 * and then calls OnWatchlistSelectChange once. That call looks up the list's id, fills the details
 * for the checked radio and shows the counts. Delete, edit, new and the imports each run a dialog
 * and then call Init, which rebuilds the names and reselects a row.
 */
#include "editors/TabWatchlist.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "editors/EditWatchlist.h"
#include "editors/ExportWatchlist.h"
#include "editors/SymbolListboxItems.h"
#include "editors/WatchlistSaveOrDelete.h"
#include "engine/WatchlistImport.h"
#include "store/PMDatabase.h"

namespace orv {

TTabWatchlist::TTabWatchlist(TPMDatabase& ADb, QWidget* AParent) : QWidget(AParent), FDb(ADb) {
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Available watchlists:", this));
  FDA.Select = new QListWidget(this);
  FDA.Select->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(FDA.Select, 1);
  layout->addLayout(left, 2);

  FDA.Details = new QListView(this);
  layout->addWidget(FDA.Details, 3);

  auto* right = new QVBoxLayout;
  auto* summary = new QGroupBox("Watchlist summary:", this);
  auto* grid = new QGridLayout(summary);
  auto* radios = new QButtonGroup(this);
  // Index i is both the button group id and the position in FDA, so these captions must stay in
  // the same order as the rb/nb assignments below.
  const std::array<QString, 4> captions = {"Size", "Active", "Not active", "No data available"};
  std::array<QRadioButton*, 4> rb{};
  std::array<QSpinBox*, 4> nb{};
  for (int i = 0; i < 4; ++i) {
    rb[i] = new QRadioButton(captions[i], summary);
    radios->addButton(rb[i], i);
    nb[i] = new QSpinBox(summary);
    nb[i]->setRange(0, 10000000);
    nb[i]->setReadOnly(true);
    nb[i]->setButtonSymbols(QAbstractSpinBox::NoButtons);
    nb[i]->setAlignment(Qt::AlignRight);
    // The boxes are read-only displays. The 0..10000000 range caps what the summary counts can
    // show.
    nb[i]->setGroupSeparatorShown(true);
    grid->addWidget(rb[i], i, 0);
    grid->addWidget(nb[i], i, 1);
    // toggled fires for the button being unchecked as well as the one being checked, so each radio
    // change reaches OnSummaryChanged twice. That method ignores the unchecked call.
    connect(rb[i], &QRadioButton::toggled, this, &TTabWatchlist::OnSummaryChanged);
  }
  // Checking here emits toggled before FDetailItems exists. The name list is still empty, so
  // OnSummaryChanged finds id 0 and never reaches UpdateDetails.
  rb[0]->setChecked(true);
  FDA.rbSumSize = rb[0];
  FDA.nbSumSize = nb[0];
  FDA.rbSumActive = rb[1];
  FDA.nbSumActive = nb[1];
  FDA.rbSumNotActive = rb[2];
  FDA.nbSumNotActive = nb[2];
  FDA.rbSumNoData = rb[3];
  FDA.nbSumNoData = nb[3];
  right->addWidget(summary);

  // The buttons in the order of the form, two to a row.
  auto* buttons = new QGridLayout;
  const std::array<QString, 7> names = {"Delete",       "Import CSV", "Edit",     "New",
                                        "From S&&P500", "Export",     "From DJIA"};
  for (int i = 0; i < 7; ++i) {
    auto* b = new QPushButton(names[i], this);
    // The object name equals the caption, including the doubled ampersand, so Button() must be
    // called with "From S&&P500" and not with the text shown on screen.
    b->setObjectName(names[i]);
    // Two buttons per row, for example i = 5 ("Export") goes to row 2, column 1, and the seventh
    // button sits alone in row 3.
    buttons->addWidget(b, i / 2, i % 2);
  }
  right->addLayout(buttons);
  right->addStretch();
  layout->addLayout(right, 2);

  connect(Button("Delete"), &QPushButton::clicked, this, [this] { Delete(); });
  connect(Button("Import CSV"), &QPushButton::clicked, this, &TTabWatchlist::ImportCSVClick);
  connect(Button("Edit"), &QPushButton::clicked, this, &TTabWatchlist::EditWatchlist);
  connect(Button("New"), &QPushButton::clicked, this, &TTabWatchlist::NewWatchlist);
  connect(Button("From S&&P500"), &QPushButton::clicked, this, [this] { ImportSP500(); });
  connect(Button("Export"), &QPushButton::clicked, this, [this] { Export(); });
  connect(Button("From DJIA"), &QPushButton::clicked, this, [this] { ImportDJIA(); });
  // The selection, not the current row: a mouse press moves the current row
  // before it selects, and the arrow keys select before they move it, so only
  // the selection signal sees the new list selected on both paths.
  connect(FDA.Select, &QListWidget::itemSelectionChanged, this, [this] {
    if (!FFilling) OnWatchlistSelectChange();
  });

  FDetailItems = new TSymbolListboxItems(FDb, FDA.Details);
}

// Returns nullptr for a caption that matches no button.
QPushButton* TTabWatchlist::Button(const QString& ACaption) const {
  return findChild<QPushButton*>(ACaption);
}

std::string TTabWatchlist::SelectedWatchlist() const {
  const QList<QListWidgetItem*> items = FDA.Select->selectedItems();
  // The list is single-selection, so the first selected item is the only one. An empty string
  // means nothing is selected.
  return items.isEmpty() ? std::string() : items.first()->text().toStdString();
}

void TTabWatchlist::Init(const std::string& AName) {
  FDetailItems->Clear();
  TStringNumberList names;
  FDb.WatchlistName(names);
  {
    // While FFilling is set, clear, addItem and setCurrentRow change the selection without
    // triggering OnWatchlistSelectChange. Without the flag, the handler would run for each
    // intermediate state.
    FFilling = true;
    FDA.Select->clear();
    int selected = 0;
    for (int i = 0; i < names.Count(); ++i) {
      FDA.Select->addItem(QString::fromStdString(names.Strings(i)));
      // If no name matches, selected stays 0 and the first row is chosen. If a name appears twice,
      // the later row wins.
      if (names.Strings(i) == AName) selected = i;
    }
    if (names.Count() > 0) FDA.Select->setCurrentRow(selected);
    FFilling = false;
  }
  // Runs even when no names exist. It then clears the details and sets all four counts to zero.
  OnWatchlistSelectChange();
}

void TTabWatchlist::Done() {
  // Suppresses the selection handler so clearing the list does not query the database.
  FFilling = true;
  FDA.Select->clear();
  FFilling = false;
  FDetailItems->Clear();
  for (QSpinBox* b : {FDA.nbSumSize, FDA.nbSumActive, FDA.nbSumNotActive, FDA.nbSumNoData})
    b->setValue(0);
}

// The checked radio picks which symbols the detail view lists. "Size" shows the whole list; the
// others filter by state.
void TTabWatchlist::UpdateDetails(int AId) {
  if (FDA.rbSumSize->isChecked())
    FDetailItems->Update(AId);
  else if (FDA.rbSumActive->isChecked())
    FDetailItems->Update(AId, wsActive);
  else if (FDA.rbSumNotActive->isChecked())
    FDetailItems->Update(AId, wsNotActive);
  else
    FDetailItems->Update(AId, wsNoData);
}

void TTabWatchlist::OnWatchlistSelectChange() {
  const std::string name = SelectedWatchlist();
  // An id of 0 or less means no list is selected or the name is not stored.
  const int id = name.empty() ? 0 : FDb.WatchlistID(name);
  // Value-initialised, so the counts display zero when there is no valid id.
  TWatchlistSummary summary{};
  if (id <= 0) {
    FDetailItems->Clear();
  } else {
    UpdateDetails(id);
    FDb.WatchlistSummary(summary, id);
  }
  FDA.nbSumSize->setValue(summary[wsSize]);
  FDA.nbSumActive->setValue(summary[wsActive]);
  FDA.nbSumNotActive->setValue(summary[wsNotActive]);
  FDA.nbSumNoData->setValue(summary[wsNoData]);
}

void TTabWatchlist::OnSummaryChanged(bool AChecked) {
  if (!AChecked) return;
  const std::string name = SelectedWatchlist();
  const int id = name.empty() ? 0 : FDb.WatchlistID(name);
  if (id > 0) UpdateDetails(id);
}

bool TTabWatchlist::Delete() {
  std::string name = SelectedWatchlist();
  if (name.empty() || FDb.WatchlistID(name) <= 0) return false;
  // The row is taken before the deletion because Init rebuilds the list and selects the first row.
  const int row = FDA.Select->currentRow();
  // A delete stores no symbols, so an empty list is passed.
  TSymbolSortList none;
  if (TWatchlistSaveOrDelete::Execute(FDb, false, name, none, this) == QDialog::Rejected)
    return false;
  Init();
  const int count = FDA.Select->count();
  // Keeps the cursor near the deleted row. For example, deleting row 4 of 5 leaves 4 rows, and
  // min(4, 3) selects the new last row.
  if (count > 0) FDA.Select->setCurrentRow(std::min(row, count - 1));
  return true;
}

void TTabWatchlist::EditWatchlist() {
  std::string name = SelectedWatchlist();
  // Init runs whether or not the dialog was accepted, so the names always reflect the database.
  TdlgEditWatchlist::Execute(FDb, name, this);
  // The edited (or newly saved) list stays the selected one.
  Init(name);
}

void TTabWatchlist::NewWatchlist() {
  std::string name;
  // On success the new list is selected; on cancel Init() falls back to the first row.
  if (TdlgEditWatchlist::Execute(FDb, name, this)) {
    FDetailItems->Clear();
    Init(name);
  } else {
    Init();
  }
}

int TTabWatchlist::ImportConstituents(bool ASP500) {
  TSymbolSortList symbols;
  // n is the number of constituents loaded, and it is also the return value.
  const int n = ASP500 ? FDb.SymbolsSP500Load(symbols) : FDb.SymbolsDJIALoad(symbols);
  // An empty constituent table would store an empty list.
  if (n == 0) return 0;
  std::string name = ASP500 ? "S&P500" : "DJIA";
  // The name may be changed in the save dialog. SaveAs then rebuilds the list with that name.
  SaveAs(name, symbols);
  return n;
}

int TTabWatchlist::ImportSP500() { return ImportConstituents(true); }
int TTabWatchlist::ImportDJIA() { return ImportConstituents(false); }

int TTabWatchlist::ImportCSV(const std::string& APath) {
  TSymbolSortList symbols;
  std::string error;
  // A load failure returns 0, and the error text is discarded.
  if (!TWatchlistImport::LoadFile(APath, FDb.Provider(), symbols, error)) return 0;
  if (symbols.Count() == 0) return 0;
  std::string name = TWatchlistImport::ProposedName(APath);
  if (SaveAs(name, symbols)) {
    FDetailItems->Clear();
    Init(name);
  }
  // Returns the number of symbols read, even when the save dialog was cancelled.
  return symbols.Count();
}

void TTabWatchlist::ImportCSVClick() {
  QFileDialog dlg(this);
  dlg.setNameFilters({"CSV files (*.csv *.CSV)", "Text files (*.txt *.TXT)"});
  dlg.setDefaultSuffix("TXT");
  dlg.setFileMode(QFileDialog::ExistingFile);
  if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
    ImportCSV(dlg.selectedFiles().first().toStdString());
}

// On any result but cancel, Execute writes the trimmed final name into AName, so Init selects the
// list under the name actually stored.
bool TTabWatchlist::SaveAs(std::string& AName, TSymbolSortList& ASymbols) {
  if (TWatchlistSaveOrDelete::Execute(FDb, true, AName, ASymbols, this) == QDialog::Rejected)
    return false;
  Init(AName);
  return true;
}

bool TTabWatchlist::Export() {
  // True unless the dialog was cancelled. With no list selected, an empty name is passed on.
  return TExportWatchlist::Execute(FDb, SelectedWatchlist(), this) != QDialog::Rejected;
}

}  // namespace orv
