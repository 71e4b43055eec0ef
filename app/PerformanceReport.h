// The report of a back test a user can keep and share: a PDF of three pages
// drawn from what the performance tab shows (no worker runs for it).
//  1. the plan's settings, the compounded curves against the benchmark (the
//     tab's chart) and the weekly drawdown of those curves;
//  2. the statistics tables as on the tab beside the standard figures of the
//     Friday and Monday compounded curves and the benchmark, the yearly
//     returns, and the constant-investment chart (the tab's);
//  3. the latest portfolio and the market-timing bars, when computed.
#pragma once

#include <string>

class QWidget;

namespace orv {

class TPerformance;

// "<plan name>.pdf" through the file-name sanitiser.
std::string ReportFileName(const std::string& APlanName);

// Writes the report of APerformance's finished back test to APath: the
// error text, empty when written.
std::string WritePerformanceReport(TPerformance& APerformance, const std::string& APath);

// "Report..." and File > "Export report...": writes the report into the
// export folder and opens it when a viewer exists; failures in a message box.
void ExportPerformanceReport(TPerformance& APerformance, QWidget* AParent);

}  // namespace orv
