// One number a query answers from a database file, for command-line tests
// that look into what a run wrote.
#pragma once

#include <sqlite3.h>

#include <string>

namespace orvtest {

// -1 when the file cannot be opened or the query answers no row. The file is
// opened for writing, as the next program would open it: a killed run's
// journal is rolled back first, which a read-only connection cannot do.
inline long long DbValue(const std::string& ADb, const std::string& ASql) {
  sqlite3* db = nullptr;
  long long value = -1;
  if (sqlite3_open_v2(ADb.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ASql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

}  // namespace orvtest
