/*
 * Lets the user choose a price-files folder and shows what a check of that folder found. SetFolder
 * stores the trimmed text, and StartCheck runs TPriceFolderCheck on a worker thread. Each check
 * increments FGeneration, and its end event applies the result only while the generation still
 * matches, so a slow earlier check cannot overwrite a later one. ClearLines resets every line, and
 * ShowCheck then fills in the counts, dates, index files, the refusal summary and, for a folder
 * without valid files, the subfolders that hold .txt or .csv files. StateChanged is emitted
 * whenever the checking state or the result changes.
 */
#include "engine/ui/PriceFilesPanel.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "core/ActiveThread.h"
#include "marketdata/BenchMark.h"

namespace orv {

namespace {

// Reads a folder's price files off the user-interface thread; the end event
// hands the check over there.
class TPriceFolderCheckThread : public TActiveThread {
 public:
  TPriceFolderCheckThread(std::string AFolder, TNotifyEvent AOnDone)
      : TActiveThread(std::move(AOnDone)), FFolder(std::move(AFolder)) {}
  const TPriceFolderCheck& Result() const { return FResult; }
  const std::vector<std::string>& Subfolders() const { return FSubfolders; }

 protected:
  void Execute() override {
    FResult = TPriceFolderCheck::Run(FFolder);
    // The subfolder scan runs only when the folder exists but is not valid, which is the only case
    // in which ShowCheck shows its hint.
    if (FResult.FolderFound && !FResult.Valid)
      FSubfolders = TPriceFilesPanel::SubfoldersWithFiles(FFolder);
  }

 private:
  std::string FFolder;
  TPriceFolderCheck FResult;
  std::vector<std::string> FSubfolders;
};

// How many refused files the summary names before "and N more".
constexpr int RefusedNamed = 3;

QLabel* PanelLine(QWidget* AParent) {
  auto* label = new QLabel(AParent);
  label->setTextFormat(Qt::PlainText);  // file names and reasons are outside text
  return label;
}

void Colour(QLabel* ALabel, bool AOk) {
  ALabel->setStyleSheet(AOk ? "color: black;" : "color: red;");
}

QString IndexText(const TPriceFolderCheck& ACheck) {
  QString text;
  for (TBenchMark b : {tbSP500, tbDJIA}) {
    // IndexFiles is indexed by benchmark; an empty name means the built-in history stands in for
    // that index.
    const std::string& file = ACheck.IndexFiles[b];
    if (!text.isEmpty()) text += ", ";
    // Only the file name is kept, joined under PriceFolderIndexName with forward slashes from
    // generic_string, whatever directory the stored path names.
    text += QString::fromLatin1(BenchMarkName(b)) + ": " +
            (file.empty() ? QString("built-in history")
                          : QString::fromStdString((std::filesystem::path(PriceFolderIndexName) /
                                                    std::filesystem::path(file).filename())
                                                       .generic_string()));
  }
  return text;
}

}  // namespace

TPriceFilesPanel::TPriceFilesPanel(QWidget* AParent) : QGroupBox("Price files", AParent) {
  auto* form = new QFormLayout(this);
  auto* folderRow = new QHBoxLayout;
  FFolder = new QLineEdit(this);
  FFolder->setObjectName("PriceFolder");
  FFolder->setMinimumWidth(320);
  FBrowse = new QPushButton("Browse…", this);
  folderRow->addWidget(FFolder, 1);
  folderRow->addWidget(FBrowse);
  form->addRow("Folder:", folderRow);
  FFiles = PanelLine(this);
  FLayouts = PanelLine(this);
  FFirst = PanelLine(this);
  FLast = PanelLine(this);
  FIndex = PanelLine(this);
  // One refusal a line: a wrapped label gets no height in a form that
  // grows with its dialog.
  FRefused = PanelLine(this);
  Colour(FRefused, false);
  form->addRow("Files:", FFiles);
  form->addRow("Layouts:", FLayouts);
  form->addRow("First date:", FFirst);
  form->addRow("Last date:", FLast);
  form->addRow("Index:", FIndex);
  FRefusedLabel = new QLabel("Refused:", this);
  form->addRow(FRefusedLabel, FRefused);
  FRefusedLabel->hide();
  FRefused->hide();
  FSubfolders = PanelLine(this);
  FSubfolders->setObjectName("PriceSubfolders");
  FSubfolders->setWordWrap(true);
  form->addRow(FSubfolders);
  // The panel starts with every line empty and the files line not red.
  ClearLines(QString(), true);

  // Leaving the field or pressing Return checks only a folder that changed.
  connect(FFolder, &QLineEdit::editingFinished, this, [this] {
    // The field is trimmed before comparing, so adding spaces around the same folder does not
    // start another check.
    if (FFolder->text().trimmed() != FFolderText) SetFolder(FFolder->text());
  });
  connect(FBrowse, &QPushButton::clicked, this, [this] {
    const QString dir =
        QFileDialog::getExistingDirectory(this, "Select the price files folder", FFolderText);
    // An empty result means the folder dialog was cancelled, and the current folder stays.
    if (!dir.isEmpty()) SetFolder(dir);
  });
}

void TPriceFilesPanel::SetFolder(const QString& AFolder) {
  const QString folder = AFolder.trimmed();
  if (FFolder->text() != folder) FFolder->setText(folder);
  FFolder->setCursorPosition(0);
  // Choosing the folder being checked does nothing while its check runs. Once that check has
  // ended, choosing the same folder checks it again, which re-reads changed files.
  if (folder == FFolderText && FChecking) return;
  FFolderText = folder;
  StartCheck();
}

void TPriceFilesPanel::StartCheck() {
  ++FGeneration;
  // The previous result is cleared before the thread starts, so nothing reading FCheck meanwhile
  // sees the old folder's result.
  FCheck = TPriceFolderCheck();
  FFoundSubfolders.clear();
  if (FFolderText.isEmpty()) {
    FChecking = false;
    ClearLines("No folder chosen", false);
    emit StateChanged();
    return;
  }
  FChecking = true;
  ClearLines("Checking the folder…", true);
  emit StateChanged();
  QPointer<TPriceFilesPanel> self(this);
  const unsigned generation = FGeneration;
  TActiveThread::StartNew<TPriceFolderCheckThread>(
      FFolderText.toStdString(), [self, generation](TActiveThread* AThread) {
        // The dialog may have closed, or another folder been chosen meanwhile.
        if (!self || generation != self->FGeneration) return;
        // The cast holds because this callback is attached only to a TPriceFolderCheckThread.
        auto* thread = static_cast<TPriceFolderCheckThread*>(AThread);
        self->FChecking = false;
        // When the check throws, its message replaces the file count in red, and the check is left
        // empty.
        if (AThread->FatalException()) {
          self->FCheck = TPriceFolderCheck();
          self->ClearLines(QString::fromStdString(AThread->FatalMessage()), false);
        } else {
          self->FCheck = thread->Result();
          self->FFoundSubfolders = thread->Subfolders();
          self->ShowCheck();
        }
        emit self->StateChanged();
      });
}

void TPriceFilesPanel::ClearLines(const QString& AFilesText, bool AOk) {
  FFiles->setText(AFilesText);
  Colour(FFiles, AOk);
  for (QLabel* line : {FLayouts, FFirst, FLast, FIndex}) line->clear();
  FRefused->clear();
  FRefused->setToolTip(QString());
  FRefusedLabel->hide();
  FRefused->hide();
  FSubfolders->clear();
  FSubfolders->hide();
}

void TPriceFilesPanel::ShowCheck() {
  const TPriceFolderCheck& c = FCheck;
  if (!c.FolderFound) {
    ClearLines("Directory not found", false);
    return;
  }
  // ClearLines runs first, so no line from the previous folder survives; the layout lines are
  // shown even when the folder is not valid.
  ClearLines(c.Valid ? QString("%1 price files found.").arg(c.FileCount)
                     : QString("No price files found!"),
             c.Valid);
  QStringList layouts;
  for (const std::string& line : c.LayoutLines()) layouts << QString::fromStdString(line);
  FLayouts->setText(layouts.join('\n'));
  if (c.Valid) {
    FFirst->setText(QString::fromStdString(c.First.AsDateString()));
    FLast->setText(QString::fromStdString(c.Last.AsDateString()));
    FIndex->setText(IndexText(c));
  }
  if (!c.Refused.empty()) {
    FRefused->setText(RefusedSummary(c));
    QStringList all;
    for (const TPriceFolderRefusal& r : c.Refused)
      all << QString::fromStdString(r.Name + ": " + r.Reason);
    // The tooltip lists every refusal, while the label names at most RefusedNamed of them.
    FRefused->setToolTip(all.join('\n'));
    FRefusedLabel->show();
    FRefused->show();
  }
  if (!c.Valid && !FFoundSubfolders.empty()) {
    QStringList names;
    for (const std::string& name : FFoundSubfolders) names << QString::fromStdString(name);
    FSubfolders->setText("Subfolders are not read. Files were found in: " + names.join(", ") +
                         ". Choose one of them, or put the files in one folder.");
    FSubfolders->show();
  }
}

std::vector<std::string> TPriceFilesPanel::SubfoldersWithFiles(const std::string& ADir) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code error;
  // The error_code overloads end the loop on an unreadable folder instead of throwing; an
  // unreadable subfolder only ends its inner loop.
  for (fs::directory_iterator it(ADir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The index subfolder never counts as a place where price files were found.
    if (!it->is_directory(error) || name == PriceFolderIndexName) continue;
    std::error_code inner;
    for (fs::directory_iterator f(it->path(), inner); !inner && f != end; f.increment(inner)) {
      std::string ext = f->path().extension().string();
      // The extension is lowercased, so ".TXT" and ".Csv" match as well.
      for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (ext == ".txt" || ext == ".csv") {
        found.push_back(name);
        // One matching file is enough to list the subfolder.
        break;
      }
    }
  }
  // Sorted because directory iteration order is unspecified.
  std::sort(found.begin(), found.end());
  return found;
}

QString TPriceFilesPanel::RefusedSummary(const TPriceFolderCheck& ACheck) {
  const int count = static_cast<int>(ACheck.Refused.size());
  if (count == 0) return QString();
  QStringList lines{count == 1 ? QString("1 file refused:")
                               : QString("%1 files refused:").arg(count)};
  for (int i = 0; i < count && i < RefusedNamed; ++i)
    lines << QString::fromStdString(ACheck.Refused[i].Name + ": " + ACheck.Refused[i].Reason);
  // With 5 refusals the summary reads "5 files refused:", then three named lines, then "and 2
  // more".
  if (count > RefusedNamed) lines << QString("and %1 more").arg(count - RefusedNamed);
  return lines.join('\n');
}

}  // namespace orv
