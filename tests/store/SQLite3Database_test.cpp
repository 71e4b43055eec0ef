/*
 * Exercises TSQLite3DatabaseExt against a fresh database file per test. It covers single-value
 * queries, typed parameter binding read back through GetUniTable, table and column checks,
 * transactions, error text, statement reuse, and the guard that keeps output files off an open
 * database. Each ConnectionTest gets its own temporary directory with two tables created in SetUp,
 * so no test sees another's rows.
 */
#include "store/SQLite3Database.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/OutputFiles.h"
#include "support/SqlQuote.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  // FDir must be declared first: members initialise in declaration order, and this initialiser
  // calls FDir.File.
  TSQLite3DatabaseExt FDb{FDir.File("c.db3")};

  void SetUp() override {
    FDb.ExecSQL("CREATE TABLE T (I INTEGER, R REAL, S TEXT, B BLOB)");
    // The bracket-quoted Settings table gives ColumnExists a longer column name, QuotesMAR, to
    // match a substring against.
    FDb.ExecSQL("CREATE TABLE [Settings]([HistoryStart] DATE, [QuotesMAR] BOOLEAN DEFAULT False)");
  }
  // COUNT(*) always yields one row, so this reads the row count of T directly.
  std::int64_t Count() { return FDb.GetTableValue("SELECT COUNT(*) FROM T;"); }
};

// A plain struct stored as raw bytes, so the blob round trip can compare both fields once
// VerifyBlob copies them back.
struct TPod {
  std::int32_t A;
  double B;
};

}  // namespace

TEST_F(ConnectionTest, ValueQueriesAnswerZeroOrEmptyWithoutRows) {
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(FDb.GetTableValue("SELECT I FROM T WHERE I = 5"), 0);
  EXPECT_EQ(FDb.GetTableString("SELECT S FROM T"), "");
}

TEST_F(ConnectionTest, TypedValuesRoundTrip) {
  // Non-ASCII text, both quote kinds and a statement-like tail; as a bound parameter it must come
  // back byte for byte and leave T in place.
  const std::string text = "Zürich \"quoted\" 'single' ; DROP TABLE T; -- 株式";
  TPod pod{42, 2.5};
  // 1 << 40 does not fit in 32 bits, so reading it back checks that integers bind and read at 64
  // bits.
  FDb.ExecSQL("INSERT INTO T VALUES (?,?,?,?)", std::int64_t{1} << 40, 3.25, text,
              TBlobRef{&pod, sizeof pod});
  // The second row binds a bool and a float, and NULL into S and B, for the NULL reads further
  // down.
  FDb.ExecSQL("INSERT INTO T VALUES (?,?,?,?)", true, 1.0f, TNull{}, TNull{});
  auto t = FDb.GetUniTable("SELECT I, R, S, B FROM T ORDER BY rowid");
  ASSERT_FALSE(t->Eof());
  EXPECT_EQ(t->FieldAsInteger(0), std::int64_t{1} << 40);
  EXPECT_DOUBLE_EQ(t->FieldAsDouble(1), 3.25);
  EXPECT_EQ(t->FieldAsString(2), text);
  TPod back{};
  EXPECT_TRUE(t->VerifyBlob(3, &back, sizeof back));
  EXPECT_EQ(back.A, 42);
  EXPECT_EQ(back.B, 2.5);
  // A blob of another size leaves the target untouched.
  char small[4] = {'k', 'e', 'e', 'p'};
  // The stored blob is sizeof(TPod) bytes, but this target is 4 bytes, so the sizes differ and
  // nothing is copied.
  EXPECT_FALSE(t->VerifyBlob(3, small, sizeof small));
  EXPECT_EQ(std::memcmp(small, "keep", 4), 0);
  t->Next();
  ASSERT_FALSE(t->Eof());
  EXPECT_EQ(t->FieldAsInteger(0), 1);
  EXPECT_EQ(t->FieldAsString(2), "");  // NULL reads as empty
  back = TPod{7, 7};
  EXPECT_FALSE(t->VerifyBlob(3, &back, sizeof back));  // NULL column
  EXPECT_EQ(back.A, 7);
  t->Next();
  EXPECT_TRUE(t->Eof());
}

TEST_F(ConnectionTest, TableAndColumnExistence) {
  EXPECT_TRUE(FDb.TableExists("T"));
  EXPECT_FALSE(FDb.TableExists("t2"));
  // A name that would match every row if spliced into SQL unescaped must still report no table.
  EXPECT_FALSE(FDb.TableExists("T' OR '1'='1"));
  // A substring of a longer column name counts, case-sensitively.
  EXPECT_TRUE(FDb.ColumnExists("Settings", "MAR"));
  EXPECT_FALSE(FDb.ColumnExists("Settings", "mar"));
  // An unknown table gives false rather than raising.
  EXPECT_FALSE(FDb.ColumnExists("Missing", "MAR"));
}

TEST_F(ConnectionTest, TransactionsOpenOnceAndRollBack) {
  FDb.BeginTransaction();
  try {
    // Nesting is refused with this exact message, and the outer transaction stays open for the
    // insert and Rollback below.
    FDb.BeginTransaction();
    FAIL() << "second BeginTransaction must raise";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Transaction already open");
  }
  FDb.ExecSQL("INSERT INTO T (I) VALUES (1)");
  FDb.Rollback();
  EXPECT_EQ(Count(), 0);
  {
    // The TTransaction destructor rolls back when Commit was not called, and InTransaction is
    // false afterwards.
    TTransaction tr(FDb);
    FDb.ExecSQL("INSERT INTO T (I) VALUES (2)");
  }  // not committed: rolled back
  EXPECT_FALSE(FDb.InTransaction());
  EXPECT_EQ(Count(), 0);
  {
    TTransaction tr(FDb);
    FDb.ExecSQL("INSERT INTO T (I) VALUES (3)");
    tr.Commit();
  }
  EXPECT_EQ(Count(), 1);
}

TEST_F(ConnectionTest, ClosingRollsBackAnOpenTransaction) {
  std::string path = FDir.File("close.db3");
  {
    // This connection is destroyed with its transaction still open, and the second connection
    // below on the same file finds no committed row.
    TSQLite3DatabaseExt db(path);
    db.ExecSQL("CREATE TABLE X (A)");
    db.BeginTransaction();
    db.ExecSQL("INSERT INTO X VALUES (1)");
  }
  TSQLite3DatabaseExt db(path);
  EXPECT_EQ(db.GetTableValue("SELECT COUNT(*) FROM X"), 0);
}

TEST_F(ConnectionTest, FailuresCarrySQLitesMessage) {
  try {
    FDb.ExecSQL("SELECT * FROM NoSuchTable");
    FAIL();
  } catch (const EDatabaseError& e) {
    std::string m = e.what();
    // The message begins with a fixed prefix: carriage-return separated parts holding the SQLite
    // code and text, then the quoted SQL, then SQLite's own detail.
    EXPECT_EQ(
        m.rfind(
            "Error executing SQL.\rError [1]: SQL logic error.\r\"SELECT * FROM NoSuchTable\": ",
            0),
        0u)
        << m;
    EXPECT_NE(m.find("no such table: NoSuchTable"), std::string::npos);
  }
  auto st = FDb.Prepare("INSERT INTO T (I) VALUES (?)");
  try {
    // The statement has one placeholder, so index 5 is out of range and the wrapper raises with
    // its generic prefix.
    st->Bind(5, 1);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("SQLite3 error: ", 0), 0u);
  }
  EXPECT_THROW(FDb.ExecSQL("   "), EDatabaseError);  // nothing to prepare
}

TEST_F(ConnectionTest, StepAndResetReusesOneStatement) {
  FDb.ExecSQL("CREATE TABLE U (K TEXT PRIMARY KEY)");
  auto st = FDb.Prepare("INSERT INTO U VALUES (?)");
  for (const char* k : {"a", "b", "a", "c"}) {  // the duplicate is silently not written
    st->Bind(1, k);
    // Each step is followed by a reset so the next Bind reuses the statement. The constraint
    // failure on the second "a" does not raise, leaving 3 rows.
    st->StepAndReset();
  }
  EXPECT_EQ(FDb.GetTableValue("SELECT COUNT(*) FROM U"), 3);
}

TEST(SQLiteQuoting, DoublesEmbeddedQuotes) {
  EXPECT_EQ(orvtest::QuotedSQLString("O'Brien"), "'O''Brien'");
  EXPECT_EQ(orvtest::QuotedSQLString(""), "''");
}

TEST_F(ConnectionTest, StepRowSkipsRefusedRowsButRaisesOnEngineFailures) {
  FDb.ExecSQL("CREATE TABLE U (K TEXT PRIMARY KEY)");
  auto st = FDb.Prepare("INSERT INTO U VALUES (?)");
  st->Bind(1, "a");
  // StepRow gives true when a row was written and false when a constraint refuses it.
  EXPECT_TRUE(st->StepRow());
  EXPECT_FALSE(st->StepRow());  // duplicate key: skipped
  // Another connection holds the write lock: the row cannot be written, and
  // that must not pass silently.
  TSQLite3DatabaseExt other(FDir.File("c.db3"));
  // A second connection on the same file takes the write lock, so the next step fails with
  // SQLITE_BUSY instead of being skipped.
  other.ExecSQL("BEGIN IMMEDIATE");
  st->Bind(1, "b");
  try {
    st->StepRow();
    FAIL() << "a locked database must raise";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Code(), 5);  // SQLITE_BUSY
    EXPECT_NE(std::string(e.what()).find("database is locked"), std::string::npos) << e.what();
  }
  other.ExecSQL("ROLLBACK");
  // Once ROLLBACK frees the lock, the same statement, still bound to "b", writes its row: a and b
  // make 2.
  EXPECT_TRUE(st->StepRow());
  EXPECT_EQ(FDb.GetTableValue("SELECT COUNT(*) FROM U"), 2);
}

TEST(Connection, AnOpenDatabaseRefusesToBeWrittenOverByAnyOutputFile) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("guarded.db3");
  {
    TSQLite3DatabaseExt db(path);
    // While a connection is open, its own path and that path with -journal appended are refused.
    // An unrelated file in the same directory is not.
    EXPECT_EQ(OutputFileRefusal(path), "Refusing to write over the database: " + path);
    EXPECT_NE(OutputFileRefusal(path + "-journal"), "");
    EXPECT_EQ(OutputFileRefusal(dir.File("export.csv")), "");
  }
  // Closed: an ordinary file again.
  EXPECT_EQ(OutputFileRefusal(path), "");
}
