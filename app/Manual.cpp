/*
 * Locates the shipped HTML guide relative to the running program's directory and opens it. Open
 * tries three routes in turn. Without a local guide it opens the vendor manual address. Otherwise
 * it asks the system to open the file URL. If that fails, it shows the guide in a QTextBrowser
 * inside its own top-level window.
 */
#include "app/Manual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "app/MainForm.h"
#include "core/Addresses.h"

namespace orv {

QString TManual::GuideFile(const QString& AExeDir) {
  static const char* const kCandidates[] = {
      "../docs/guide/index.html",            // build tree: <build>/app/orvandel
      "../share/orvandel/guide/index.html",  // installed: <prefix>/bin/orvandel
  };
  const QDir dir(AExeDir);
  // Candidates are checked in order, so a build tree's guide wins over an installed one.
  for (const char* candidate : kCandidates) {
    const QFileInfo file(dir.filePath(QString::fromLatin1(candidate)));
    // The canonical path resolves the "..", giving an absolute path for the file URL.
    if (file.isFile()) return file.canonicalFilePath();
  }
  return {};
}

// applicationDirPath needs the application object to exist.
QString TManual::GuideFile() { return GuideFile(QCoreApplication::applicationDirPath()); }

void TManual::Open(QWidget* AParent) {
  const QString file = GuideFile();
  if (file.isEmpty()) {
    TMainForm::OpenAddress(TAddresses::VendorManual(), AParent);
    return;
  }
  const QUrl url = QUrl::fromLocalFile(file);
  if (TMainForm::OpenUrl(url)) return;
  // No browser: the guide is plain HTML with images, which a text browser shows.
  auto* window = new QWidget(AParent, Qt::Window);
  window->setObjectName("ManualWindow");
  // The window frees itself on close. Being a child of AParent, it also goes when AParent is
  // deleted.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle("Orvandel - User guide");
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* browser = new QTextBrowser(window);
  browser->setObjectName("Guide");
  // External links go to the system browser, while the guide's own pages and relative images load
  // from the file's directory.
  browser->setOpenExternalLinks(true);
  browser->setSource(url);
  layout->addWidget(browser);
  window->resize(1000, 800);
  window->show();
}

}  // namespace orv
