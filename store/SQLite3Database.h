// The connection layer every statement of the program passes through: one
// SQLite connection, prepared statements, forward cursors and a scoped
// transaction guard, all as RAII classes over the SQLite C API.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orv {

// A failure of the database engine; the message carries SQLite's own text.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& AMessage, int ACode = 0)
      : std::runtime_error(AMessage), FCode(ACode) {}
  int Code() const { return FCode; }
  // SQLite's short text for the code ("database or disk is full"); the whole
  // message when there is no code.
  std::string Reason() const;

 private:
  int FCode;
};

// A blob parameter: bytes copied by SQLite when bound.
struct TBlobRef {
  const void* Data;
  int Size;
};

// The NULL parameter.
struct TNull {};

class TSQLite3DatabaseExt;

// One prepared statement; finalised when destroyed.
class TSQLite3Statement {
 public:
  TSQLite3Statement(TSQLite3DatabaseExt& AOwnerDatabase, std::string_view ASQL);
  ~TSQLite3Statement();
  TSQLite3Statement(const TSQLite3Statement&) = delete;
  TSQLite3Statement& operator=(const TSQLite3Statement&) = delete;

  sqlite3_stmt* Handle() const { return FHandle; }
  TSQLite3DatabaseExt& OwnerDatabase() const { return *FOwnerDatabase; }

  // Positional parameters, numbered from 1. Every bind is checked.
  void Bind(int AParamIndex);  // NULL
  void Bind(int AParamIndex, TNull) { Bind(AParamIndex); }
  void Bind(int AParamIndex, double AValue);
  void Bind(int AParamIndex, int AValue);
  void Bind(int AParamIndex, std::int64_t AValue);
  void Bind(int AParamIndex, std::string_view AValue);
  void Bind(int AParamIndex, const std::string& AValue) {
    Bind(AParamIndex, std::string_view(AValue));
  }
  void Bind(int AParamIndex, const char* AValue) { Bind(AParamIndex, std::string_view(AValue)); }
  void Bind(int AParamIndex, const void* AData, int ASize);
  void Bind(int AParamIndex, TBlobRef ABlob) { Bind(AParamIndex, ABlob.Data, ABlob.Size); }
  // Booleans are stored as 0 and 1; other integral types by their width.
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, int> &&
           !std::is_same_v<T, std::int64_t>) void Bind(int AParamIndex, T AValue) {
    if constexpr (std::is_same_v<T, bool>)
      Bind(AParamIndex, AValue ? 1 : 0);
    else if constexpr (sizeof(T) < sizeof(int) || (sizeof(T) == sizeof(int) && std::is_signed_v<T>))
      Bind(AParamIndex, static_cast<int>(AValue));
    else
      Bind(AParamIndex, static_cast<std::int64_t>(AValue));
  }
  void Bind(int AParamIndex, float AValue) { Bind(AParamIndex, static_cast<double>(AValue)); }

  // Binds every argument in order from parameter 1.
  template <typename... Args>
  void BindAll(const Args&... AArgs) {
    int i = 1;
    (Bind(i++, AArgs), ...);
  }

  // SQLite's result code (100 row ready, 101 done), unchecked.
  int Step();
  // Resets for the next execution; bound values stay bound. Unchecked.
  void Reset();
  // Step then Reset; the step's result is discarded.
  void StepAndReset();
  // Step that must complete (101); raises otherwise. Then Reset.
  void Execute();
  // One row of a bulk write: Step then Reset. A row refused by a constraint
  // is skipped (answers false); any other failure (disk full, locked file,
  // I/O) raises, so a bulk write never reports lost rows as success.
  bool StepRow();

  // Column accessors of the current row (from 0).
  std::int64_t ColumnInt64(int AColumn) const;
  int ColumnInt(int AColumn) const { return static_cast<int>(ColumnInt64(AColumn)); }
  double ColumnDouble(int AColumn) const;
  std::string ColumnString(int AColumn) const;
  bool ColumnIsNull(int AColumn) const;
  std::vector<std::uint8_t> ColumnBlob(int AColumn) const;
  int ColumnCount() const;

 private:
  void Check(int ARc) const;

  sqlite3_stmt* FHandle = nullptr;
  TSQLite3DatabaseExt* FOwnerDatabase;
};

// A forward-only result cursor; the first row is fetched when it is created.
class TSQLiteUniTable {
 public:
  TSQLiteUniTable(TSQLite3DatabaseExt& ADb, std::string_view ASQL);
  template <typename... Args>
  TSQLiteUniTable(TSQLite3DatabaseExt& ADb, std::string_view ASQL, const Args&... AArgs)
      : FStatement(ADb, ASQL), FSQL(ASQL) {
    FStatement.BindAll(AArgs...);
    Next();
  }

  bool Eof() const { return FEof; }
  void Next();
  std::int64_t FieldAsInteger(int AColumn) const { return FStatement.ColumnInt64(AColumn); }
  double FieldAsDouble(int AColumn) const { return FStatement.ColumnDouble(AColumn); }
  std::string FieldAsString(int AColumn) const { return FStatement.ColumnString(AColumn); }
  bool FieldIsNull(int AColumn) const { return FStatement.ColumnIsNull(AColumn); }
  std::vector<std::uint8_t> FieldAsBlob(int AColumn) const {
    return FStatement.ColumnBlob(AColumn);
  }
  // When the column holds a blob of exactly ASize bytes, copies it into ABuffer
  // and answers true; otherwise leaves ABuffer untouched and answers false.
  bool VerifyBlob(int AColumn, void* ABuffer, int ASize) const;

 private:
  TSQLite3Statement FStatement;
  std::string FSQL;
  bool FEof = false;
};

// One open SQLite connection (new files get a UTF-16 text encoding) plus the
// open-transaction flag.
class TSQLite3DatabaseExt {
 public:
  // Opens (and, when missing, creates) the file, always by its plain path:
  // an empty name raises, and URI or special names are ordinary file names.
  explicit TSQLite3DatabaseExt(const std::string& AFileName);
  // Rolls back an open transaction, then closes.
  virtual ~TSQLite3DatabaseExt();
  TSQLite3DatabaseExt(const TSQLite3DatabaseExt&) = delete;
  TSQLite3DatabaseExt& operator=(const TSQLite3DatabaseExt&) = delete;

  sqlite3* Handle() const { return FDB; }
  const std::string& FileName() const { return FFileName; }

  std::unique_ptr<TSQLite3Statement> Prepare(std::string_view ASQL);
  // The loop of every bulk write: ASQL is prepared once and run for each row
  // of ARows after ABind(statement, row) has bound it. A row refused by a
  // constraint is skipped; any other failure raises. The caller holds the
  // transaction (TTransaction) around it.
  template <typename Rows, typename Binder>
  void WriteRows(std::string_view ASQL, const Rows& ARows, Binder&& ABind) {
    TSQLite3Statement st(*this, ASQL);
    for (const auto& row : ARows) {
      ABind(st, row);
      st.StepRow();
    }
  }
  // How long a statement waits for a lock another connection holds (none by default).
  void BusyTimeout(int AMs);

  // Prepare, run once, require completion, finalise. Values bound in order.
  void ExecSQL(std::string_view ASQL);
  template <typename... Args>
  void ExecSQL(std::string_view ASQL, const Args&... AArgs) {
    TSQLite3Statement st(*this, ASQL);
    st.BindAll(AArgs...);
    RunToCompletion(st, ASQL);
  }

  template <typename... Args>
  std::unique_ptr<TSQLiteUniTable> GetUniTable(std::string_view ASQL, const Args&... AArgs) {
    return std::make_unique<TSQLiteUniTable>(*this, ASQL, AArgs...);
  }

  // First column of the first row; 0 / empty when there is no row.
  template <typename... Args>
  std::int64_t GetTableValue(std::string_view ASQL, const Args&... AArgs) {
    TSQLiteUniTable t(*this, ASQL, AArgs...);
    return t.Eof() ? 0 : t.FieldAsInteger(0);
  }
  template <typename... Args>
  std::string GetTableString(std::string_view ASQL, const Args&... AArgs) {
    TSQLiteUniTable t(*this, ASQL, AArgs...);
    return t.Eof() ? std::string() : t.FieldAsString(0);
  }

  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTrans; }

  // Does a table of this exact name exist?
  bool TableExists(const std::string& ATableName);
  // Does the table's stored creation statement contain AColumnName
  // (case-sensitive substring)? False for a missing table.
  bool ColumnExists(const std::string& ATableName, const std::string& AColumnName);

  // SQLite's last error message of this connection.
  std::string ErrorMessage() const;
  // Raises "SQLite3 error: %s" when ARc is not 0.
  void Check(int ARc) const;

  // Builds the wrapper's failure text: operation, code, description, SQL, message.
  std::string FailureText(const char* AOperation, int ARc, std::string_view ASQL) const;

 private:
  friend class TSQLite3Statement;
  void RunToCompletion(TSQLite3Statement& AStatement, std::string_view ASQL);

  sqlite3* FDB = nullptr;
  std::string FFileName;
  bool FInTrans = false;
};

// Begins a transaction; rolls it back on destruction unless committed.
class TTransaction {
 public:
  explicit TTransaction(TSQLite3DatabaseExt& ADb) : FDb(ADb) { FDb.BeginTransaction(); }
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();

 private:
  TSQLite3DatabaseExt& FDb;
  bool FDone = false;
};

}  // namespace orv
