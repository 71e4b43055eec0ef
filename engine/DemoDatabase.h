// The demo database: a complete database built from the files installed with
// the program (share/orvandel): the vendor's stand-in catalogue, the CSI price
// files of 100 stocks collected as of their last day, the saved S&P 500 and
// DJIA member pages, the demo watch list and plan, and the tutorials fitted to
// the demo's stocks. The window's "Open the demo database" and the command
// line's `demo` run the same steps.
#pragma once

#include <functional>
#include <string>

namespace orv {

// Where the demo's files are: the program's shared-data folder, holding demo/
// (price archive, vendor folder, watch list, plan, ETF list, notice),
// samples/ and constituents/.
struct TDemoSources {
  std::string ShareFolder;

  // The folder installed with the running program (MyShareFolder).
  static TDemoSources Installed();
  std::string DemoFolder() const;
  // The first file or folder the build needs that is missing; "" when all are there.
  std::string Missing() const;
};

// The day the demo's data are collected as of (the price files end there).
inline constexpr const char* DemoAsOf = "20171110";
inline constexpr const char* DemoWatchlistName = "Demo survivors";

// Receives one line of progress; called on the building thread and, during
// the price collection, on the user-interface thread.
using TDemoProgress = std::function<void(const std::string&)>;

// Builds the demo database at ATarget. The work happens in a file beside
// ATarget that takes its name only when complete; the target is never
// written over: an existing file (the user's or an earlier demo) is refused
// before any work. Raises std::runtime_error with the reason on failure and
// leaves nothing of the attempt behind.
//
// Runs on a worker thread: the price collection's steps run on the
// user-interface thread through the UI bridge, which must serve meanwhile
// (the window's event loop, or a TMainLoop the caller runs).
void BuildDemoDatabase(const TDemoSources& ASources, const std::string& ATarget,
                       const TDemoProgress& AProgress);

// Unpacks the regular files of the tar.xz archive AArchive into AFolder by
// their file names alone (no entry can land outside the folder); answers how
// many. Raises std::runtime_error for an unreadable or damaged archive.
int UnpackDemoArchive(const std::string& AArchive, const std::string& AFolder);

}  // namespace orv
