// TLoadQuotes: the modal window shown while the weekly quotes are loaded into
// memory. The load runs on a worker thread, so the window stays responsive;
// it closes itself when the thread has ended and cannot be closed before.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace orv {

class TQuotesManager;

class TLoadQuotes : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* DefaultCaption = "Loading historical data into memory";

  // Loads the quotes behind the window when Verify fails (an empty caption
  // gives the default one). Answers whether the quotes are loaded; on false
  // the caller shows AQuotesManager.LoadError().
  static bool Execute(TQuotesManager& AQuotesManager, const QString& ACaption = {},
                      QWidget* AParent = nullptr);

  TLoadQuotes(TQuotesManager& AQuotesManager, const QString& ACaption, QWidget* AParent = nullptr);

  QLabel* Message() const { return FMessage; }
  QProgressBar* Progress() const { return FProgress; }
  // Escape does nothing until the load has ended.
  void reject() override;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void StartLoad();
  void LoadDone();

  TQuotesManager& FQuotes;
  QLabel* FMessage;
  QProgressBar* FProgress;
  bool FStarted = false;
  bool FDone = false;
};

}  // namespace orv
