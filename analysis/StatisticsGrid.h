// TStatisticsGrid: the cell texts of the performance tab's statistics tables
// ("General", "Compounded investment", "Constant investment", "Market
// timing") with their places and styles, and the writers that put a back
// test's figures into them. The view only mirrors the cells into labels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CurveStatistics.h"
#include "engine/Curves.h"

namespace orv {

struct TFGameplans;
struct TFBroker;
struct TVevData;

enum TStatAlign : std::uint8_t { saLeft, saCentre, saRight };
enum TStatStyle : std::uint8_t { ssDefault, ssHead, ssSubHead, ssItalic };
// The container a cell lies in: the statistics area itself, the optimal
// weighting column (shown only with optimal weighting), the compounded table
// or the market-timing table (one of these two shows at a time).
enum TStatArea : std::uint8_t { saStatistics, saOptimal, saCompound, saMarketTiming };

struct TStatCell {
  int Id = 0;  // table x 100 + column x 10 + row
  std::string Text;
  int X = 0;
  int Row = 0;  // in label heights from the top of the statistics area
  int Width = 0;
  TStatAlign Align = saCentre;
  TStatStyle Style = ssDefault;
  TStatArea Area = saStatistics;
};

// "insufficient data  ": a figure that needs more points than the curve has.
inline constexpr const char* InsufficientData = "insufficient data  ";

class TStatisticsGrid {
 public:
  static constexpr int CellCount = 114;
  static constexpr int LabelHeight = 17;
  // Rows of the worst-run panel's top (in label heights).
  static constexpr int WorstRunRow = 24;
  static constexpr std::uint8_t NoCell = 255;

  // Every cell with its fixed text.
  TStatisticsGrid();

  // Index into Cells() of a cell id; NoCell where the grid has no such cell.
  std::uint8_t IndexOf(int AId) const;
  bool Exists(int AId) const { return IndexOf(AId) != NoCell; }
  // A cell that does not exist is not written and reads empty.
  void SetText(int AId, const std::string& AText);
  const std::string& Text(int AId) const;
  void SetWidth(int AId, int AWidth);
  const std::vector<TStatCell>& Cells() const { return FCells; }
  const TStatCell* Cell(int AId) const;

  // Called after every change of a cell (text or width) with its id.
  std::function<void(int)> OnChange;

  // ---- the writers of a back test
  // Cell 0: "<name>: <start>-<end>; HP=<weeks|hold>".
  void WriteTitle(const TFGameplans& APlan);
  // Cells 12 and 13: capital, costs, tax and for a long-short plan its ratio and loan.
  void WriteInvestment(const TFGameplans& APlan, const TFBroker& ABroker);
  // Cells 106 and 206 by the holding period.
  void UpdateYTDLabels(int AHoldingPeriod);
  // Cells 151 and 221 with the plan's price weighting ("Pr.W[ASP] (M)").
  void UpdatePrWLabel(const TFGameplans& APlan);
  // Cell 241 and the widths of cells 12 and 13 by the plan's weighting.
  void UpdateCustomWeightingLabels(const TFGameplans& APlan);
  // Rows 3 to 7 of the curve's column (and the general table's cells for
  // curves 0, 1 and 9). APoints: the curve's point count; fewer than two
  // give "insufficient data  " instead of figures. A curve that never held a
  // stock, like one that bailed out, shows "-".
  void WriteCurveStatistics(TCurve ACurve, const TCurveStatistics& AStatistics, int AHoldingPeriod,
                            int APoints);
  // A curve whose run failed: "-" in every cell of WriteCurveStatistics.
  void WriteInvalidCurve(TCurve ACurve);
  // Cells 248 and 253 to 257.
  void WriteVeVStatistics(const TVevData& AData, float ARiskFreeRate);

  // The table (1 or 2) and column (1 to 5) of a curve; false for curves
  // without a column of their own (6, 8, 10, 12, 13).
  static bool CurveColumn(TCurve ACurve, int& ATable, int& AColumn);
  // A wallet's curve (all but the benchmark and the random-picks or symbol
  // curve) whose portfolios never held a stock: its figures are of nothing.
  static bool NeverHeldAStock(TCurve ACurve, const TCurveStatistics& AStatistics);
  // The price-weighted title "Pr.W[ASP] (M)" / "Pr.W[HSP] (M)".
  static std::string PrWTitle(const TFGameplans& APlan);

 private:
  void Add(int AId, const std::string& AText = {});

  std::vector<TStatCell> FCells;
  std::vector<std::uint8_t> FXRef;  // cell id -> index, NoCell where none
};

// Number texts as the tables show them: ADecimals decimals, "." as point, no
// thousands separator, never "-0" (a value rounding to zero shows unsigned).
std::string FormatFixed(double AValue, int ADecimals);

}  // namespace orv
