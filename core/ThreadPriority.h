// Background work that must give way: the reading threads of a collection
// run below the thread that writes what they read, and below the window.
#pragma once

namespace orv {

// Lowers the calling thread's scheduling priority (its nice value) by
// ASteps, the thread alone, not the process; a thread cannot raise it again,
// so only threads that end with their task call it. False where the system
// does not allow it (nothing changes then).
bool LowerThisThreadPriority(int ASteps);

}  // namespace orv
