// TYahooUpdateForm: the modal "Update database" dialog over a TYahooUpdate
// run: a line per stage that is ticked when done, two progress bars, the
// busy indicator, the message line, "Finish" and the closing countdown.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "engine/YahooUpdate.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

class TYahooUpdateForm : public QDialog, public IYahooUpdateView {
  Q_OBJECT

 public:
  static constexpr int CloseSeconds = 10;

  TYahooUpdateForm(TPMDatabase& ADatabase, TQuotesManager* AQuotes, TSnP500& ASnP500,
                   QWidget* AParent = nullptr);
  ~TYahooUpdateForm() override;

  // Shows the dialog (over APosition with its size, else centred at a third
  // of the parent's height) and answers the result: 0 on success.
  static int Execute(TPMDatabase& ADatabase, TQuotesManager* AQuotes, TSnP500& ASnP500,
                     bool AIncludeSymbols, bool AIncludeSP500, QWidget* APosition,
                     bool AForceUpdate, QWidget* AParent = nullptr);
  static std::string Reason(int AError) { return TYahooUpdate::Reason(AError); }

  // Sets the run's options before the dialog is shown.
  void Prepare(bool AIncludeSymbols, bool AIncludeSP500, bool AForceUpdate);
  TYahooUpdate& Update() { return *FUpdate; }
  int UpdateError() const { return FUpdateError; }
  int CloseCount() const { return FCloseCount; }
  QCheckBox* StageBox(TYahooUpdateState AStage) const;
  QLabel* DJIALabel() const { return FDJIA; }
  QLabel* MessageLine() const { return FMessage; }
  QLabel* CloseLabel() const { return FCloseLabel; }
  QPushButton* FinishButton() const { return FFinish; }
  QProgressBar* HistoricalProgress() const { return FHistoricalBar; }
  QProgressBar* FinalizeProgress() const { return FFinalizeBar; }

  // IYahooUpdateView
  void SetCaption(const std::string& ACaption) override;
  void ShowSectors() override;
  void ShowStage(TYahooUpdateState AStage, const std::string& AText, bool ATicked) override;
  void ShowDJIA(const std::string& AText) override;
  void SetBusy(bool ABusy) override;
  void SetMessage(const std::string& AText) override;
  void Repaint() override;
  void Ended(int AResult) override;
  std::shared_ptr<IUiProgressBar> HistoricalBar() override;
  std::shared_ptr<IUiProgressBar> FinalizeBar() override;

  void reject() override;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void Start();
  void OnTimer();
  // A stage's work is under way: the dialog must stay.
  bool Busy() const;

  std::unique_ptr<TYahooUpdate> FUpdate;
  bool FIncludeSymbols = false;
  bool FIncludeSP500 = false;
  bool FForceUpdate = false;
  bool FStarted = false;
  bool FEnded = false;
  int FUpdateError = 0;
  int FCloseCount = 0;
  std::array<QCheckBox*, usClose> FBoxes{};
  QLabel* FDJIA;
  QProgressBar* FHistoricalBar;
  QProgressBar* FFinalizeBar;
  QProgressBar* FBusy;
  QLabel* FMessage;
  QLabel* FCloseLabel;
  QPushButton* FFinish;
  QTimer* FTimer;
};

}  // namespace orv
