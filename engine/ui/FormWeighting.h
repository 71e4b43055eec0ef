// TFormWeighting: the small modal window "Optimal weighting factors" shown
// while a plan's optimal rank weights are computed on worker threads. It
// closes itself when the computation ends; closing it earlier asks first and
// stops the computation.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;

namespace orv {

class TOWRatios;
class TWeightingFactors;
struct TBacktestInput;

class TFormWeighting : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* Caption = "Optimal weighting factors";
  static constexpr const char* StopQuestion = "Stop optimal calculations?";

  // Runs the computation into ARatios behind the window (compact with the
  // progress bar only when Silent). True when it finished without abort;
  // after an abort or a failure ARatios is empty and AError (when given)
  // holds why a worker failed (empty after an abort). The window is not modal: AParent's
  // window (and every other window) takes no input meanwhile, but its close
  // button stays live, so that the owner can ask and Stop (see Running).
  static bool Execute(TOWRatios& ARatios, const TBacktestInput& AInput, bool Silent,
                      QWidget* AParent = nullptr, std::string* AError = nullptr);
  // The window Execute shows now, if any.
  static TFormWeighting* Running();

  // Starts the computation at once; AInput's portfolios and environment must
  // outlive the window.
  TFormWeighting(TOWRatios& ARatios, const TBacktestInput& AInput, bool Silent,
                 QWidget* AParent = nullptr);
  ~TFormWeighting() override;

  QLabel* Message() const { return FMessage; }
  QProgressBar* Progress() const { return FProgress; }
  bool Finished() const { return FFinished; }
  const std::string& Error() const { return FError; }
  // Stops the computation without asking; the window closes once it stopped.
  void Stop();
  // Asks the stop question; a yes/no message box unless replaced (tests).
  std::function<bool(const QString&)> Confirm;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void Done(bool AFinished, const std::string& AError);
  // Shows the window until the computation ends; answers the dialog's result.
  int RunUntilDone();
  void AskStop();

  QLabel* FMessage;
  QProgressBar* FProgress;
  std::unique_ptr<TWeightingFactors> FFactors;
  bool FDone = false;
  bool FFinished = false;
  std::string FError;
};

}  // namespace orv
