// The table-valued function quote_weeks(?) lists the weeks of a
// TShareDataList handed over by pointer, so that
//   INSERT INTO Quotes (...) SELECT ... FROM quote_weeks(?)
// writes a symbol's weeks in one statement step. Binding the values of each
// row one by one costs more than the insert itself: every library call takes
// the connection's mutex.
#pragma once

#include "store/ShareWeekData.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv {

// Columns, in order: idWeek (the list's offset + item), WeekStatus, ADTL,
// USPM, ASPM, CSplitM, CDivM, USPF, ASPF, CSplitF, CDivF, Risk, MAR.
// Registers the function on the connection (again is harmless).
void RegisterQuoteWeeksTable(sqlite3* ADb);
// Binds AWeeks as parameter AIndex of a statement reading quote_weeks(?);
// the list must stay unchanged until the statement is reset.
void BindQuoteWeeks(sqlite3_stmt* AStatement, int AIndex, const TShareDataList* AWeeks);

}  // namespace orv
