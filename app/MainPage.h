// TMainPage: the main window's first page, the drawn logo with a notice
// under it: the note shipped beside the database, or why the start cannot
// go on.
#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace orv {

// The program logo, drawn: a rising weekly curve under the program's name.
class TLogo : public QWidget {
 public:
  explicit TLogo(int APointSize, QWidget* AParent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int FPointSize;
};

class TMainPage : public QWidget {
 public:
  explicit TMainPage(QWidget* AParent = nullptr);

  QLabel* Notice() const { return FNotice; }
  // The note in "<database>.notice" (the demo's survivors warning); hidden
  // when there is none.
  void ShowDatabaseNotice(const std::string& ADatabasePath);
  // Replaces the note until the next ShowDatabaseNotice.
  void ShowFailure(const QString& AText);

 private:
  QLabel* FNotice;
};

}  // namespace orv
