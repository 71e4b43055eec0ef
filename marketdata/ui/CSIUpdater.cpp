/*
 * Runs an external program synchronously and turns each way it can fail into a message: not
 * started within ten seconds, ended by a crash, or a nonzero exit code.
 */
#include "marketdata/ui/CSIUpdater.h"

#include <QFileInfo>
#include <QProcess>

namespace orv {

bool RunCSIUpdater(const QString& AProgram, QString& AError) {
  AError.clear();
  const QFileInfo info(AProgram);
  QProcess process;
  process.setProgram(info.absoluteFilePath());
  process.setWorkingDirectory(info.absolutePath());
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  if (!process.waitForStarted(10000)) {
    AError = "Cannot start the CSI update program \"" + AProgram + "\":\n" + process.errorString();
    return false;
  }
  // No timeout here: the caller stays blocked for as long as the program runs.
  process.waitForFinished(-1);
  if (process.exitStatus() != QProcess::NormalExit) {
    AError = "The CSI update program \"" + AProgram + "\" ended abnormally.";
    return false;
  }
  if (process.exitCode() != 0) {
    AError = QString("The CSI update program \"%1\" failed (exit code %2).")
                 .arg(AProgram)
                 .arg(process.exitCode());
    return false;
  }
  return true;
}

}  // namespace orv
