/*
 * Runs calls on the bridge's own thread: Synchronize waits for them, Queue only posts them.
 */
#include "app/QtUiBridge.h"

#include <QMetaObject>
#include <QThread>

namespace orv {

TQtUiBridge::TQtUiBridge(QObject* AParent) : QObject(AParent) {}

TQtUiBridge::~TQtUiBridge() {
  if (&UiBridge() == this) SetUiBridge(nullptr);
}

void TQtUiBridge::Synchronize(const std::function<void()>& Fn) {
  if (IsUiThread()) {
    Fn();
    return;
  }
  // The lambda may hold Fn by reference: BlockingQueuedConnection returns only after it has run.
  QMetaObject::invokeMethod(
      this, [&Fn] { Fn(); }, Qt::BlockingQueuedConnection);
}

void TQtUiBridge::Queue(std::function<void()> Fn) {
  QMetaObject::invokeMethod(this, std::move(Fn), Qt::QueuedConnection);
}

bool TQtUiBridge::IsUiThread() const { return QThread::currentThread() == thread(); }

}  // namespace orv
