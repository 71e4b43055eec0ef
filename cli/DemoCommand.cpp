// orvandel-cli demo DB: the demo database, built from the files installed
// with the program, as the window's "Open the demo database" builds it.
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "cli/Commands.h"
#include "core/MainLoop.h"
#include "engine/DemoDatabase.h"
#include "store/DBTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

int Demo(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  std::vector<std::string> names;
  for (const auto& a : AArgs) {
    if (a.size() > 1 && a[0] == '-') throw EUsage("unknown option '" + a + "'");
    names.push_back(a);
  }
  if (names.size() != 1 || names[0].empty()) throw EUsage("expects one argument: DB");
  const std::string& path = names[0];

  // The build runs on a worker; this thread serves the collection's steps.
  TMainLoop loop;
  std::mutex lock;
  bool done = false;
  std::string error;
  std::thread worker([&] {
    std::string failure;
    try {
      BuildDemoDatabase(TDemoSources::Installed(), path,
                        [](const std::string& AText) { std::cerr << AText << "\n"; });
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::lock_guard<std::mutex> guard(lock);
    error = failure;
    done = true;
  });
  loop.RunUntil([&] {
    std::lock_guard<std::mutex> guard(lock);
    return done;
  });
  worker.join();
  if (!error.empty()) throw std::runtime_error(error);

  TPMDatabase db(path);
  AOut << "database=" << path << " stocks=" << db.TableSize(TDBTables::dtCompanyHistory)
       << " as_of=" << DemoAsOf << "\n";
  return 0;
}

}  // namespace

TCommand DemoCommand() {
  return {"demo", "demo DB",
          "builds the demo database at DB (a new file) from the demo data installed with the\n"
          "      program: 100 stocks collected as of 10 Nov 2017, the index members, a watch\n"
          "      list, a game plan and the tutorials: database, stocks, as_of",
          Demo};
}

}  // namespace orv::cli
