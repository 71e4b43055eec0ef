/*
 * Exposes a TShareDataList to SQL as the eponymous table-valued function quote_weeks, with one row
 * per week. BindQuoteWeeks passes the list as a typed pointer parameter. BestIndex forces a plan
 * that feeds that parameter to Filter. Filter stores the list in the cursor, and Next, Eof and
 * Column then walk it by row index. Each row reads the week's first-trading-day and
 * last-trading-day share values into the M and F columns.
 */
#include "store/QuoteWeeksTable.h"

#include <sqlite3.h>

#include <new>
#include <string>

#include "store/ShareWeekData.h"

namespace orv {

namespace {

// sqlite3_value_pointer returns the pointer only when this type string matches the one given at
// bind time; otherwise it returns null, and the function then yields no rows.
constexpr const char* kPointerType = "orvandel-share-weeks";
// The column of the hidden argument.
constexpr int kWeeksColumn = 13;

// The decimal text of every status byte, in UTF-16 (native byte order).
struct TStatusTexts {
  // Chars holds up to three digits ("255"), and no terminator is needed because the length is
  // passed in bytes.
  struct TText {
    char16_t Chars[4];
    int Bytes;
  };
  TText Text[256];
  TStatusTexts() {
    for (int i = 0; i < 256; ++i) {
      const std::string digits = std::to_string(i);
      for (size_t k = 0; k < digits.size(); ++k)
        Text[i].Chars[k] = static_cast<char16_t>(digits[k]);
      // For example, 255 gives three chars, which is 6 bytes.
      Text[i].Bytes = static_cast<int>(digits.size() * sizeof(char16_t));
    }
  }
};

struct TWeeksCursor {
  // It must stay the first member: Close, Filter and the other callbacks cast the base pointer
  // back to TWeeksCursor.
  sqlite3_vtab_cursor Base;  // first: SQLite sees the cursor as its base
  const TShareDataList* Weeks = nullptr;
  int Row = 0;
};

// SQLite calls this for the eponymous table, because the module has no xCreate; the declared
// schema fixes the column indexes that Column switches on.
int Connect(sqlite3* ADb, void*, int, const char* const*, sqlite3_vtab** AVtab, char**) {
  const int rc = sqlite3_declare_vtab(
      ADb,
      "CREATE TABLE x(idWeek INTEGER, WeekStatus INTEGER, ADTL REAL, USPM REAL, ASPM REAL, "
      "CSplitM REAL, CDivM REAL, USPF REAL, ASPF REAL, CSplitF REAL, CDivF REAL, Risk REAL, "
      "MAR REAL, weeks HIDDEN)");
  if (rc != SQLITE_OK) return rc;
  auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (!vtab) return SQLITE_NOMEM;
  *vtab = sqlite3_vtab{};
  *AVtab = vtab;
  // This lets quote_weeks be used from views and triggers even when the schema is not trusted.
  sqlite3_vtab_config(ADb, SQLITE_VTAB_INNOCUOUS);
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* AVtab) {
  sqlite3_free(AVtab);
  return SQLITE_OK;
}

// A plan without an equality on the hidden weeks column gets a huge cost and idxNum 0, so Filter
// yields nothing. Returning SQLITE_CONSTRAINT for an unusable one makes SQLite reject that plan
// and look for another.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* AInfo) {
  // Rows come only from the list given as the argument.
  for (int i = 0; i < AInfo->nConstraint; ++i) {
    const auto& c = AInfo->aConstraint[i];
    if (c.iColumn != kWeeksColumn || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (!c.usable) return SQLITE_CONSTRAINT;
    // The argument goes to Filter as argv[0], and omit spares SQLite from re-checking the
    // equality.
    AInfo->aConstraintUsage[i].argvIndex = 1;
    AInfo->aConstraintUsage[i].omit = 1;
    AInfo->idxNum = 1;
    AInfo->estimatedCost = 1000;
    return SQLITE_OK;
  }
  AInfo->idxNum = 0;
  AInfo->estimatedCost = 1e12;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** ACursor) {
  // value-initialisation zeroes Base, Weeks and Row.
  auto* cursor = new (std::nothrow) TWeeksCursor();
  if (!cursor) return SQLITE_NOMEM;
  *ACursor = &cursor->Base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* ACursor) {
  delete reinterpret_cast<TWeeksCursor*>(ACursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* ACursor, int AIdxNum, const char*, int AArgc,
           sqlite3_value** AArgv) {
  auto* cursor = reinterpret_cast<TWeeksCursor*>(ACursor);
  cursor->Row = 0;
  // A wrong idxNum, a wrong argument count or a non-matching pointer type leaves Weeks null, and
  // Eof then ends the scan at once.
  cursor->Weeks =
      AIdxNum == 1 && AArgc == 1
          ? static_cast<const TShareDataList*>(sqlite3_value_pointer(AArgv[0], kPointerType))
          : nullptr;
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* ACursor) {
  ++reinterpret_cast<TWeeksCursor*>(ACursor)->Row;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* ACursor) {
  const auto* cursor = reinterpret_cast<TWeeksCursor*>(ACursor);
  // Row counts from 0, so a list of 5 weeks yields rows 0..4.
  return !cursor->Weeks || cursor->Row >= cursor->Weeks->Count();
}

int Column(sqlite3_vtab_cursor* ACursor, sqlite3_context* AContext, int AColumn) {
  const auto* cursor = reinterpret_cast<TWeeksCursor*>(ACursor);
  // Column is only called while Eof is false, so Weeks is set and Row is within the list.
  const TShareWeekData& w = cursor->Weeks->begin()[cursor->Row];
  const TShareDayData& m = w.ShareValue[FTDoW];
  const TShareDayData& f = w.ShareValue[LTDoW];
  switch (AColumn) {
    case 0:
      // The id is the list's offset plus the row: offset 100 at row 3 gives 103.
      sqlite3_result_int(AContext, cursor->Weeks->Offset() + cursor->Row);
      break;
    case 1: {
      // The column keeps text (CHAR): the digits are handed over as the
      // database's text, not as a number converted row by row.
      static const TStatusTexts texts;
      // The cast keeps any byte value within 0..255. SQLITE_STATIC fits because the table is a
      // function-local static that lives until the program ends.
      const TStatusTexts::TText& t = texts.Text[static_cast<unsigned char>(w.WeekStatus)];
      sqlite3_result_text16(AContext, t.Chars, t.Bytes, SQLITE_STATIC);
      break;
    }
    case 2:
      sqlite3_result_double(AContext, w.ADTL);
      break;
    case 3:
      sqlite3_result_double(AContext, m.USP);
      break;
    case 4:
      sqlite3_result_double(AContext, m.ASP);
      break;
    case 5:
      sqlite3_result_double(AContext, m.CSplit);
      break;
    case 6:
      sqlite3_result_double(AContext, m.CDiv);
      break;
    case 7:
      sqlite3_result_double(AContext, f.USP);
      break;
    case 8:
      sqlite3_result_double(AContext, f.ASP);
      break;
    case 9:
      sqlite3_result_double(AContext, f.CSplit);
      break;
    case 10:
      sqlite3_result_double(AContext, f.CDiv);
      break;
    case 11:
      sqlite3_result_double(AContext, w.Risk);
      break;
    case 12:
      sqlite3_result_double(AContext, w.MAR);
      break;
    default:
      // The hidden column and any unknown index read as NULL.
      sqlite3_result_null(AContext);
      break;
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* ACursor, sqlite_int64* ARowid) {
  *ARowid = reinterpret_cast<TWeeksCursor*>(ACursor)->Row;
  return SQLITE_OK;
}

// Eponymous only (no xCreate): there is no CREATE VIRTUAL TABLE for it.
sqlite3_module MakeModule() {
  sqlite3_module m{};
  m.xConnect = Connect;
  m.xBestIndex = BestIndex;
  m.xDisconnect = Disconnect;
  m.xOpen = Open;
  m.xClose = Close;
  m.xFilter = Filter;
  m.xNext = Next;
  m.xEof = Eof;
  m.xColumn = Column;
  m.xRowid = Rowid;
  return m;
}

// sqlite3_create_module keeps this pointer, so the module needs static lifetime.
const sqlite3_module kModule = MakeModule();

}  // namespace

void RegisterQuoteWeeksTable(sqlite3* ADb) {
  // No client data and no destructor are registered with the module.
  sqlite3_create_module(ADb, "quote_weeks", &kModule, nullptr);
}

void BindQuoteWeeks(sqlite3_stmt* AStatement, int AIndex, const TShareDataList* AWeeks) {
  // A null destructor means SQLite never frees the list, so the caller keeps ownership; the cast
  // only fits bind_pointer's void* parameter.
  sqlite3_bind_pointer(AStatement, AIndex, const_cast<TShareDataList*>(AWeeks), kPointerType,
                       nullptr);
}

}  // namespace orv
