// TSweepHeatMap: one period's figures of a sweep as a table of coloured cells,
// the first parameter's values down, the second's across. Higher is better
// for every figure it shows (drawdowns are 0 or negative), so the colour runs
// from red (lowest) over yellow to green (highest) within the table.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QTableWidget;

namespace orv {

// A cell's colour for AValue on the scale ALow .. AHigh (one colour when they meet).
QColor HeatColour(double AValue, double ALow, double AHigh);

class TSweepHeatMap : public QWidget {
  Q_OBJECT
 public:
  // One cell: a figure, or none yet (not run), or the reason it has none.
  struct TCell {
    std::optional<double> Value;
    QString Text;     // the figure as shown
    QString Problem;  // why there is no figure (an invalid variant); empty otherwise
  };

  explicit TSweepHeatMap(QWidget* AParent = nullptr);

  // The caption above the table, the row and column heads (one column
  // without a second parameter) and their titles.
  void SetTitle(const QString& ATitle);
  void SetAxes(const QString& ARowTitle, const QStringList& ARows, const QString& AColumnTitle,
               const QStringList& AColumns);
  // Cells by row, then column; the colour scale spans the figures present.
  void SetCells(const std::vector<std::vector<TCell>>& ACells);

  QTableWidget* Table() const { return FTable; }
  QLabel* Title() const { return FTitle; }

  // A double-click on a cell: its row and column.
  std::function<void(int, int)> OnActivate;

 private:
  QLabel* FTitle;
  QLabel* FColumnTitle;
  QTableWidget* FTable;
};

}  // namespace orv
