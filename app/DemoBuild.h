// "Open the demo database" for the wizard and the File menu: the demo
// database beside the default one is built when missing, on a worker thread
// with a progress window, while the window's event loop keeps running.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace orv {

// True when the demo database at ATarget exists or was built now; false
// with AError otherwise. An existing file is opened as it is, never rebuilt.
bool EnsureDemoDatabase(const std::string& ATarget, QWidget* AParent, std::string& AError);

// Replaces the build of a missing demo (tests); an empty one restores it.
void SetDemoBuilder(std::function<bool(const std::string& ATarget, std::string& AError)> ABuilder);

}  // namespace orv
