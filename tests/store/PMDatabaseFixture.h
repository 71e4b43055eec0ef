// A fresh database file with the current schema, opened through the database
// object, for the tests of its operation families.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/SqlQuote.h"
#include "support/TestEnv.h"

namespace orvtest {

class PMDatabaseTest : public ::testing::Test {
 protected:
  TTempDir FDir;
  std::string FPath = FDir.File("pm.db3");
  std::unique_ptr<orv::TPMDatabase> FDb;

  void SetUp() override {
    std::filesystem::copy_file(NewDatabaseFile(), FPath);
    FDb = std::make_unique<orv::TPMDatabase>(FPath);
  }
  // A new database, made once per test program and copied for every test
  // (creating the schema costs a disk sync per table).
  static const std::string& NewDatabaseFile() {
    static TTempDir dir;
    static const std::string path = [] {
      const std::string p = dir.File("new.db3");
      if (orv::TKovoTables::Execute(p, false) != orv::TKovoTableError::deInitialized)
        throw std::runtime_error("cannot create the template database");
      return p;
    }();
    return path;
  }
  // Closes and opens the file again: what a restart would read.
  void Reopen() {
    FDb.reset();
    FDb = std::make_unique<orv::TPMDatabase>(FPath);
  }
  orv::TPMDatabase& Db() { return *FDb; }
  std::int64_t Value(const std::string& ASQL) { return FDb->GetTableValue(ASQL); }
  std::string Text(const std::string& ASQL) { return FDb->GetTableString(ASQL); }
  std::int64_t Rows(const std::string& ATable) {
    return FDb->GetTableValue("SELECT COUNT(*) FROM " + ATable);
  }
  // Makes every insert of a row whose Symbol is ABadSymbol fail inside the
  // engine (not a constraint), to show that a failed write leaves the file as it was.
  void FailInsertsOf(const std::string& ATable, const std::string& ABadSymbol) {
    FDb->ExecSQL("CREATE TRIGGER fail_" + ATable + " BEFORE INSERT ON " + ATable +
                 " WHEN NEW.Symbol = " + QuotedSQLString(ABadSymbol) +
                 " BEGIN SELECT abs(-9223372036854775808); END;");
  }
};

}  // namespace orvtest
