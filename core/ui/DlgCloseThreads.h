// TDlgCloseThreads: the waiting dialog shown while the program stops its
// worker threads. It closes by itself once no thread is registered, or after
// 5 seconds with threads left; the user cannot close it before.
#pragma once

#include <QDialog>

class QLineEdit;
class QTimer;

namespace orv {

class TDlgCloseThreads : public QDialog {
  Q_OBJECT

 public:
  static constexpr int TickMilliseconds = 100;
  static constexpr int MaxTicks = 50;  // 5 seconds

  explicit TDlgCloseThreads(bool TerminateOnly, QWidget* AParent = nullptr);

  // Shows the dialog modally and frees it.
  static void Execute(bool TerminateOnly);
  // Makes TActiveThreadList::DlgCloseAll show this dialog.
  static void Install();

  int Ticks() const { return FTicks; }
  // Escape and the window's close do nothing until the dialog closes itself.
  void reject() override;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void StopThreads();
  void Tick();
  void ShowCount();

  bool FTerminateOnly;
  bool FStarted = false;
  bool FMayClose = false;
  int FTicks = 0;
  QLineEdit* FCount;
  QTimer* FTimer;
};

}  // namespace orv
