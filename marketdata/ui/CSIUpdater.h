// Runs the CSI updater program of the configuration and waits for it: the
// program is started directly (no shell reads its path), the calling window
// stays blocked until it ends.
#pragma once

#include <QString>

namespace orv {

// False with AError when the program cannot be started, crashes or exits
// with a code other than 0.
bool RunCSIUpdater(const QString& AProgram, QString& AError);

}  // namespace orv
