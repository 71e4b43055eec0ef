// Help -> "Manual": the user guide that ships with the program (docs/guide),
// found beside the running program, never at a path fixed when it was built.
#pragma once

#include <QString>

class QWidget;

namespace orv {

class TManual {
 public:
  // The guide's index.html for a program in AExeDir: the build tree's
  // docs/guide (the program in <build>/app) or the installed
  // share/orvandel/guide (the program in <prefix>/bin). Empty when neither
  // holds one.
  static QString GuideFile(const QString& AExeDir);
  // GuideFile for the running program.
  static QString GuideFile();
  // Opens the guide in the browser; when none starts, in a window of the
  // program. Without a guide, the vendor's manual address as before.
  static void Open(QWidget* AParent);
};

}  // namespace orv
