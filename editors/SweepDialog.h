// TSweepDialog: the game plan tab's "Sweep" window. The user picks one or two
// of the plan's parameters and their values (within the ranges of the tab's
// own controls), the curve and an optional split date; the variants run on
// worker threads while the window shows their progress and stays responsive,
// and the result is a heat map of MAR, CAGR or maximum drawdown, in-sample and
// out-of-sample side by side when a split date is set. A double-click hands
// that variant back to the editor.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Sweep.h"
#include "engine/Gameplan.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;
class TSweepHeatMap;

// A parameter the user may vary: its plan-file key, the caption and range of
// the tab's control that edits it, and the values offered first.
struct TSweepChoice {
  std::string Key;
  QString Caption;
  double Min = 0;
  double Max = 0;
  QString Values;
};

class TSweepDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* Caption = "Sweep";
  enum TFigure { sfMAR, sfCAGR, sfMaxDD };

  // The database gives the broker, the watch list and the settings of a
  // sweep; the quotes and the index are what its workers read.
  TSweepDialog(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& AIndex,
               std::vector<TSweepChoice> AParameters, QWidget* AParent = nullptr);
  // Stops and joins a sweep still running.
  ~TSweepDialog() override;

  // The plan the next sweep varies: its back-test period bounds the split date.
  void SetPlan(const TFGameplans& APlan);

  // Checks the choices, then starts the sweep on worker threads and returns at
  // once; false (with the reason shown) when nothing started.
  bool Start();
  // Asks the workers to end; the completed variants stay on the map.
  void Stop();
  // Stops and waits until the workers have ended.
  void StopAndWait();
  bool Running() const;

  // ---- seams the tab wires (the tests too)
  // Before a sweep: the plan as edited, validated, with the quotes loaded.
  // False when it may not run (the tab has said why).
  std::function<bool(TFGameplans&)> OnPrepare;
  // A double-click on a variant's cell: its plan.
  std::function<void(const TFGameplans&)> OnLoadVariant;
  // A refusal's message; a message box unless replaced.
  std::function<void(const QString&)> OnMessage;
  // After a sweep ended (finished or stopped).
  std::function<void()> OnFinished;

  // ---- controls (tests drive them as a user does)
  QComboBox* Parameter(int AIndex) const { return FParameter[AIndex]; }
  QLineEdit* Values(int AIndex) const { return FValues[AIndex]; }
  QLabel* Range(int AIndex) const { return FRange[AIndex]; }
  QComboBox* Curve() const { return FCurve; }
  QCheckBox* SplitSwitch() const { return FSplitSwitch; }
  QDateEdit* SplitDate() const { return FSplitDate; }
  QPushButton* RunButton() const { return FRun; }
  QPushButton* StopButton() const { return FStop; }
  QProgressBar* Progress() const { return FProgress; }
  QLabel* Status() const { return FStatus; }
  QRadioButton* FigureButton(TFigure AFigure) const;
  // The sweep's result of the cell at ARow, AColumn; nullptr before it ran.
  const TSweepResult* Result(int ARow, int AColumn) const;
  // The whole period, or in-sample with a split date.
  TSweepHeatMap* InSample() const { return FInSample; }
  // Out-of-sample; hidden without a split date.
  TSweepHeatMap* OutOfSample() const { return FOutOfSample; }

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void reject() override;

 private:
  struct TRun;

  void CreateControls();
  const TSweepChoice* Chosen(int AIndex) const;
  void OnParameterChange(int AIndex);
  void ShowMessage(const QString& AText);
  QString InCaptions(const std::string& AText) const;
  void EnableChoices(bool AOn);
  void Progressed(std::int64_t ADone, std::int64_t ATotal);
  void Finished();
  void ShowMap();
  void Activate(int ARow, int AColumn);

  TPMDatabase& FDb;
  TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  std::vector<TSweepChoice> FParameters;
  TFGameplans FPlan;
  // The running sweep, or the last one (its results stay for the map).
  std::unique_ptr<TRun> FSweep;
  // The heat map's axes as the last sweep ran them.
  QString FRowTitle, FColumnTitle;
  QStringList FRowHeads, FColumnHeads;

  QComboBox* FParameter[2] = {};
  QLineEdit* FValues[2] = {};
  QLabel* FRange[2] = {};
  QComboBox* FCurve = nullptr;
  QCheckBox* FSplitSwitch = nullptr;
  QDateEdit* FSplitDate = nullptr;
  QPushButton* FRun = nullptr;
  QPushButton* FStop = nullptr;
  QProgressBar* FProgress = nullptr;
  QLabel* FStatus = nullptr;
  QButtonGroup* FFigures = nullptr;
  TSweepHeatMap* FInSample = nullptr;
  TSweepHeatMap* FOutOfSample = nullptr;
};

}  // namespace orv
