/*
 * Exports either one watch list or the general list to a file in a chosen folder. The constructor
 * fills the combo box from the database, storing each name's number as item data, and preselects a
 * case-insensitive match of the given name. Changed recomputes the target ID and file path
 * whenever the radio choice, the selection or the folder changes. SaveClick writes the file
 * through TWatchlistExport and then either accepts or shows a wrapped red error line, growing the
 * dialog so the message fits.
 */
#include "editors/ExportWatchlist.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "core/Paths.h"
#include "engine/WatchlistExport.h"
#include "store/PMDatabase.h"

namespace orv {

int TExportWatchlist::Execute(TPMDatabase& ADb, const std::string& AWatchlist, QWidget* AParent) {
  TExportWatchlist dlg(ADb, AWatchlist, AParent);
  return dlg.exec();
}

TExportWatchlist::TExportWatchlist(TPMDatabase& ADb, const std::string& AWatchlist,
                                   QWidget* AParent)
    : QDialog(AParent), FDb(ADb), FFolder(MyDocumentsPath()) {
  setWindowTitle("Export watchlist");
  auto* grid = new QGridLayout(this);
  FOne = new QRadioButton("Watchlist", this);
  FAll = new QRadioButton("All", this);
  auto* group = new QButtonGroup(this);
  group->addButton(FOne);
  group->addButton(FAll);
  FOne->setChecked(true);
  FNames = new QComboBox(this);
  TStringNumberList names;
  FDb.WatchlistName(names);
  // If no name matches AWatchlist, the first entry stays selected; if several names match
  // case-insensitively, the last one wins.
  int selected = 0;
  for (int i = 0; i < names.Count(); ++i) {
    FNames->addItem(QString::fromStdString(names.Strings(i)), names.Numbers(i));
    if (QString::fromStdString(names.Strings(i))
            .compare(QString::fromStdString(AWatchlist), Qt::CaseInsensitive) == 0)
      selected = i;
  }
  // The index is only set when there are items; an empty list keeps index -1, and Changed then
  // falls back to exporting All.
  if (FNames->count() > 0) FNames->setCurrentIndex(selected);
  auto* savedAs = new QLabel("Watchlist saved as:", this);
  FPath = new QLabel(this);
  FPath->setTextFormat(Qt::PlainText);
  FPath->setWordWrap(true);
  auto* browse = new QPushButton(". . .", this);
  FInactive = new QCheckBox("Include inactive stocks", this);
  FError = new QLabel(this);
  FError->setTextFormat(Qt::PlainText);
  FError->setStyleSheet("color: red;");
  FError->setWordWrap(true);
  FError->hide();
  FSave = new QPushButton("Save", this);
  auto* save = FSave;
  auto* cancel = new QPushButton("Cancel", this);
  grid->addWidget(FOne, 0, 0);
  grid->addWidget(FNames, 0, 1, 1, 2);
  grid->addWidget(FAll, 1, 0);
  grid->addWidget(savedAs, 2, 0, 1, 3);
  grid->addWidget(FPath, 3, 0, 1, 2);
  grid->addWidget(browse, 3, 2);
  grid->addWidget(FInactive, 4, 0, 1, 3);
  grid->addWidget(FError, 5, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 6, 0, 1, 3);
  connect(FOne, &QRadioButton::toggled, this, &TExportWatchlist::Changed);
  connect(FNames, &QComboBox::currentIndexChanged, this, &TExportWatchlist::Changed);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString dir = QFileDialog::getExistingDirectory(
        this, "Select directory for the watchlist", QString::fromStdString(FFolder));
    if (!dir.isEmpty()) SetFolder(dir.toStdString());
  });
  connect(save, &QPushButton::clicked, this, &TExportWatchlist::SaveClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // This first call gives FID, FFile and the path label their values before the dialog is shown.
  Changed();
  resize(460, sizeHint().height());
}

void TExportWatchlist::SetFolder(const std::string& AFolder) {
  FFolder = AFolder;
  Changed();
}

void TExportWatchlist::Changed() {
  // With no watch lists the single choice means nothing, so an empty combo box counts as All even
  // while the Watchlist button is checked.
  const bool all = FAll->isChecked() || FNames->count() == 0;
  FID = all ? GeneralWatchlistID : FNames->currentData().toInt();
  // The file name is the literal "All" for the general list, otherwise the selected name, placed
  // in the current folder by FilePath.
  FFile = TWatchlistExport::FilePath(FFolder, all ? "All" : FNames->currentText().toStdString());
  FPath->setText(QString::fromStdString(FFile));
  // Any change of choice or folder clears an earlier error, since that error referred to the old
  // target.
  FError->hide();
}

bool TExportWatchlist::SaveClick() {
  std::string error;
  // The default folder does not exist in a fresh home; the write names a
  // folder still missing.
  ForceDocumentsFolderFor(FFile);
  // A negative result means failure; error then holds the message, and the dialog stays open so
  // the user can change the folder or the choice.
  if (TWatchlistExport::Write(FDb, FFile, FID, FInactive->isChecked(), error) < 0) {
    ShowError(QString::fromStdString(error));
    return false;
  }
  accept();
  return true;
}

void TExportWatchlist::ShowError(const QString& AText) {
  FError->setText(AText);
  // The dialog took its height while the line was hidden, and a wrapped label
  // gets no more than that: the text's own lines at the label's width get
  // reserved, or their tops and bottoms are cut.
  const QFontMetrics metrics(FError->font());
  // The line spans the whole row of the grid.
  const int textWidth = std::max(1, layout()->contentsRect().width());
  const QRect lines = metrics.boundingRect(QRect(0, 0, textWidth, 0), Qt::TextWordWrap, AText);
  // The dialog grows by what the line takes, so the wrapped path above keeps its lines.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  const int spacing = grid ? std::max(0, grid->verticalSpacing()) : 0;
  // before is the height the line already takes up: zero on a first error, or its current height
  // plus the row spacing while an earlier error is still shown. A second error therefore grows the
  // dialog only by the difference.
  const int before = FError->isHidden() ? 0 : FError->height() + spacing;
  FError->setMinimumHeight(lines.height() + metrics.descent());
  FError->show();
  const int needed = FError->minimumHeight() + spacing;
  // Example: with spacing 6, a wrapped message 34 pixels high plus a descent of 4 gives a minimum
  // of 38 and needed = 44. On first show the dialog grows by 44; a later, shorter error needs less
  // than before and leaves the size alone.
  if (needed > before) resize(width(), height() + needed - before);
}

QString TExportWatchlist::ErrorText() const {
  // Returns empty while no error is visible, so text left in a hidden label never reads as a
  // current error.
  return FError->isHidden() ? QString() : FError->text();
}

}  // namespace orv
