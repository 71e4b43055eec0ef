// The GUI's bridge for worker threads: calls run on the event loop of the
// thread that created the bridge (the GUI thread). The program installs it
// with SetUiBridge right after the QApplication exists.
#pragma once

#include <QObject>

#include "core/UiBridge.h"

namespace orv {

class TQtUiBridge : public QObject, public IUiBridge {
  Q_OBJECT

 public:
  explicit TQtUiBridge(QObject* AParent = nullptr);
  // Restores the direct bridge when this one is still installed.
  ~TQtUiBridge() override;

  // Blocking-queued onto the GUI thread (at once when called there).
  void Synchronize(const std::function<void()>& Fn) override;
  // Queued onto the GUI thread.
  void Queue(std::function<void()> Fn) override;
  bool IsUiThread() const override;
};

}  // namespace orv
