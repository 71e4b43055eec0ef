/*
 * Symbol order for the update-error list and the text of the Event column for each request-kind
 * ordinal.
 */
#include "store/UpdateRecords.h"

namespace orv {

int SortCompareUpdateErrorList(const TFUpdateError& A, const TFUpdateError& B) {
  return CompareSymbols(A.Symbol, B.Symbol);
}

const char* UpdateErrorEventName(int AEvent) {
  switch (AEvent) {
    case 0:
      return "history";
    case 1:
      return "div";
    case 2:
      return "split";
    default:
      return "";
  }
}

}  // namespace orv
