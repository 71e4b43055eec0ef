/*
 * Wraps a SQLite connection with prepared statements, a forward-only row cursor and a scope-bound
 * transaction, and turns failures into EDatabaseError carrying the result code. Each statement
 * keeps a pointer to its database for error checks and messages, so the database must outlive its
 * statements. The connection registers its file as open on construction and unregisters it on
 * destruction. It rolls back an unfinished transaction before closing.
 */
#include "store/SQLite3Database.h"

#include <sqlite3.h>

#include <cstring>

#include "core/OutputFiles.h"

namespace orv {

// With no code (0), the exception's own message is the reason.
std::string EDatabaseError::Reason() const { return FCode != 0 ? sqlite3_errstr(FCode) : what(); }

// ---------------------------------------------------------------- statement

TSQLite3Statement::TSQLite3Statement(TSQLite3DatabaseExt& AOwnerDatabase, std::string_view ASQL)
    : FOwnerDatabase(&AOwnerDatabase) {
  const char* tail = nullptr;
  // Only the first statement in ASQL is prepared; the tail is ignored.
  int rc = sqlite3_prepare_v2(AOwnerDatabase.Handle(), ASQL.data(), static_cast<int>(ASQL.size()),
                              &FHandle, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(FHandle);
    FHandle = nullptr;
    throw EDatabaseError(AOwnerDatabase.FailureText("Error executing SQL", rc, ASQL), rc);
  }
  // SQLite returns OK with a null handle when the text holds no statement, such as only blanks or
  // comments.
  if (!FHandle)
    throw EDatabaseError(AOwnerDatabase.FailureText("Could not prepare SQL statement", 0, ASQL));
}

TSQLite3Statement::~TSQLite3Statement() { sqlite3_finalize(FHandle); }

void TSQLite3Statement::Check(int ARc) const { FOwnerDatabase->Check(ARc); }

void TSQLite3Statement::Bind(int AParamIndex) { Check(sqlite3_bind_null(FHandle, AParamIndex)); }

void TSQLite3Statement::Bind(int AParamIndex, double AValue) {
  Check(sqlite3_bind_double(FHandle, AParamIndex, AValue));
}

void TSQLite3Statement::Bind(int AParamIndex, int AValue) {
  Check(sqlite3_bind_int(FHandle, AParamIndex, AValue));
}

void TSQLite3Statement::Bind(int AParamIndex, std::int64_t AValue) {
  Check(sqlite3_bind_int64(FHandle, AParamIndex, AValue));
}

void TSQLite3Statement::Bind(int AParamIndex, std::string_view AValue) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's data may go away after the call.
  Check(sqlite3_bind_text64(FHandle, AParamIndex, AValue.data(), AValue.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}

void TSQLite3Statement::Bind(int AParamIndex, const void* AData, int ASize) {
  Check(sqlite3_bind_blob(FHandle, AParamIndex, AData, ASize, SQLITE_TRANSIENT));
}

int TSQLite3Statement::Step() { return sqlite3_step(FHandle); }

void TSQLite3Statement::Reset() { sqlite3_reset(FHandle); }

// The step's result is ignored.
void TSQLite3Statement::StepAndReset() {
  Step();
  Reset();
}

void TSQLite3Statement::Execute() {
  int rc = Step();
  if (rc != SQLITE_DONE) {
    // The message is built before Reset so that the step's error text is captured, not the
    // reset's.
    std::string msg = FOwnerDatabase->FailureText("Error executing SQL statement", rc,
                                                  sqlite3_sql(FHandle) ? sqlite3_sql(FHandle) : "");
    Reset();
    throw EDatabaseError(msg, rc);
  }
  Reset();
}

bool TSQLite3Statement::StepRow() {
  int rc = Step();
  // A returned row also counts as success; the statement is reset after its first step.
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    Reset();
    return true;
  }
  // The mask reduces an extended code to its primary one, so a constraint violation returns false
  // instead of throwing.
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    Reset();
    return false;
  }
  std::string msg = FOwnerDatabase->FailureText("Error executing SQL statement", rc,
                                                sqlite3_sql(FHandle) ? sqlite3_sql(FHandle) : "");
  Reset();
  throw EDatabaseError(msg, rc);
}

std::int64_t TSQLite3Statement::ColumnInt64(int AColumn) const {
  return sqlite3_column_int64(FHandle, AColumn);
}

double TSQLite3Statement::ColumnDouble(int AColumn) const {
  return sqlite3_column_double(FHandle, AColumn);
}

std::string TSQLite3Statement::ColumnString(int AColumn) const {
  const unsigned char* p = sqlite3_column_text(FHandle, AColumn);
  if (!p) return {};
  // Bytes are read after the text so that the length matches the converted UTF-8 text; embedded
  // NUL bytes are kept.
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<size_t>(sqlite3_column_bytes(FHandle, AColumn)));
}

bool TSQLite3Statement::ColumnIsNull(int AColumn) const {
  return sqlite3_column_type(FHandle, AColumn) == SQLITE_NULL;
}

std::vector<std::uint8_t> TSQLite3Statement::ColumnBlob(int AColumn) const {
  const void* p = sqlite3_column_blob(FHandle, AColumn);
  int n = sqlite3_column_bytes(FHandle, AColumn);
  // NULL and zero-length blobs both give an empty vector.
  if (!p || n <= 0) return {};
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::vector<std::uint8_t>(b, b + n);
}

int TSQLite3Statement::ColumnCount() const { return sqlite3_column_count(FHandle); }

// ---------------------------------------------------------------- cursor

TSQLiteUniTable::TSQLiteUniTable(TSQLite3DatabaseExt& ADb, std::string_view ASQL)
    : FStatement(ADb, ASQL), FSQL(ASQL) {
  // The cursor is placed on the first row at once, so Eof is valid right after construction.
  Next();
}

void TSQLiteUniTable::Next() {
  int rc = FStatement.Step();
  if (rc == SQLITE_ROW) {
    FEof = false;
  } else if (rc == SQLITE_DONE) {
    FEof = true;
  } else {
    FEof = true;
    throw EDatabaseError(
        FStatement.OwnerDatabase().FailureText("Could not retrieve data", rc, FSQL), rc);
  }
}

bool TSQLiteUniTable::VerifyBlob(int AColumn, void* ABuffer, int ASize) const {
  // This copies only a blob of exactly ASize bytes, and never once the cursor is past the end.
  if (FEof || sqlite3_column_type(FStatement.Handle(), AColumn) != SQLITE_BLOB) return false;
  const void* p = sqlite3_column_blob(FStatement.Handle(), AColumn);
  int n = sqlite3_column_bytes(FStatement.Handle(), AColumn);
  if (!p || n != ASize || ASize <= 0) return false;
  std::memcpy(ABuffer, p, static_cast<size_t>(ASize));
  return true;
}

// ---------------------------------------------------------------- connection

TSQLite3DatabaseExt::TSQLite3DatabaseExt(const std::string& AFileName) : FFileName(AFileName) {
  // "" and ":memory:" would open a database that is never written to disk.
  if (AFileName.empty())
    throw EDatabaseError("Failed to open database \"\" : no file name", SQLITE_CANTOPEN);
  // The name goes to SQLite byte for byte: file names here are bytes, not text.
  // A relative name is anchored at the current folder, so SQLite takes it as a
  // plain path and never as a URI ("file:...") or a special name.
  const std::string name = AFileName.front() == '/' ? AFileName : "./" + AFileName;
  // The handle is created even when the open fails, so the failure path below closes it.
  int rc = sqlite3_open_v2(name.c_str(), &FDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = FDB ? "Failed to open database \"" + AFileName + "\" : " + sqlite3_errmsg(FDB)
                          : "Failed to open database \"" + AFileName + "\" : unknown error";
    sqlite3_close(FDB);
    FDB = nullptr;
    throw EDatabaseError(msg, rc);
  }
  // With extended codes off, results compare directly with the primary constants.
  sqlite3_extended_result_codes(FDB, 0);
  // A new file gets the UTF-16 text encoding the program's databases have
  // always had; on an existing file the pragma changes nothing.
  sqlite3_exec(FDB, "PRAGMA encoding = 'UTF-16le';", nullptr, nullptr, nullptr);
  // While it is open, no output file may be written over it.
  RegisterOpenDatabase(FFileName);
}

TSQLite3DatabaseExt::~TSQLite3DatabaseExt() {
  // An unfinished transaction is rolled back before closing.
  if (FDB && FInTrans) sqlite3_exec(FDB, "ROLLBACK", nullptr, nullptr, nullptr);
  // Statements are owned by their callers and finalised before this point;
  // close_v2 still lets the file go once the last of them is gone.
  sqlite3_close_v2(FDB);
  UnregisterOpenDatabase(FFileName);
}

void TSQLite3DatabaseExt::BusyTimeout(int AMs) { sqlite3_busy_timeout(FDB, AMs); }

std::unique_ptr<TSQLite3Statement> TSQLite3DatabaseExt::Prepare(std::string_view ASQL) {
  return std::make_unique<TSQLite3Statement>(*this, ASQL);
}

void TSQLite3DatabaseExt::RunToCompletion(TSQLite3Statement& AStatement, std::string_view ASQL) {
  int rc = AStatement.Step();
  if (rc != SQLITE_DONE)
    throw EDatabaseError(FailureText("Error executing SQL statement", rc, ASQL), rc);
}

void TSQLite3DatabaseExt::ExecSQL(std::string_view ASQL) {
  TSQLite3Statement st(*this, ASQL);
  RunToCompletion(st, ASQL);
}

void TSQLite3DatabaseExt::BeginTransaction() {
  // Nested transactions are refused.
  if (FInTrans) throw EDatabaseError("Transaction already open");
  ExecSQL("BEGIN TRANSACTION");
  FInTrans = true;
}

void TSQLite3DatabaseExt::Commit() {
  // The flag clears only after COMMIT succeeds, so after a failed commit TTransaction still rolls
  // back.
  ExecSQL("COMMIT");
  FInTrans = false;
}

void TSQLite3DatabaseExt::Rollback() {
  // The flag clears first, so a failing ROLLBACK neither leaves it set nor gets retried by
  // TTransaction.
  FInTrans = false;
  ExecSQL("ROLLBACK");
}

bool TSQLite3DatabaseExt::TableExists(const std::string& ATableName) {
  TSQLiteUniTable t(*this, "select [sql] from sqlite_master where [type] = 'table' and name = ? ",
                    ATableName);
  return !t.Eof();
}

bool TSQLite3DatabaseExt::ColumnExists(const std::string& ATableName,
                                       const std::string& AColumnName) {
  TSQLiteUniTable t(*this, "select [sql] from sqlite_master where [type] = 'table' and name = ? ",
                    ATableName);
  if (t.Eof()) return false;
  // This is a plain text search in the table's stored CREATE statement.
  return t.FieldAsString(0).find(AColumnName) != std::string::npos;
}

std::string TSQLite3DatabaseExt::ErrorMessage() const {
  return FDB ? sqlite3_errmsg(FDB) : "no connection";
}

void TSQLite3DatabaseExt::Check(int ARc) const {
  if (ARc != SQLITE_OK) throw EDatabaseError("SQLite3 error: " + ErrorMessage(), ARc);
}

std::string TSQLite3DatabaseExt::FailureText(const char* AOperation, int ARc,
                                             std::string_view ASQL) const {
  std::string msg = AOperation;
  if (ARc == 0) return msg;
  // For example, ("Error executing SQL", 19, sql) gives "Error executing SQL.\rError [19]: <code
  // text>.\r\"sql\": <connection message>".
  msg += ".\rError [" + std::to_string(ARc) + "]: " + sqlite3_errstr(ARc) + ".\r\"";
  msg += ASQL;
  msg += "\": ";
  msg += ErrorMessage();
  return msg;
}

// ---------------------------------------------------------------- transaction

TTransaction::~TTransaction() {
  // This rolls back only if Commit has not completed and a transaction is still open.
  if (!FDone && FDb.InTransaction()) {
    try {
      FDb.Rollback();
    } catch (...) {
      // A failed rollback leaves SQLite to roll back when the connection closes.
    }
  }
}

void TTransaction::Commit() {
  FDb.Commit();
  // FDone is set only after the commit succeeds.
  FDone = true;
}

}  // namespace orv
