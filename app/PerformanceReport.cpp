/*
 * Renders a three-page PDF of the back test shown on the performance tab through QPdfWriter at 300
 * device units per inch. TReportPainter wraps the writer's painter and printable rectangle and
 * offers text lines, striped tables, charts and widgets, each placed at a y measured in device
 * units from the top of the printable area. WritePerformanceReport checks the back test and the
 * output path, sets a locale-dependent page size and margins, then draws Page1, Page2 and Page3
 * with a page break between each. The painter lives in an inner scope, so the PDF is finished
 * before the file size is checked. ExportPerformanceReport writes into the documents folder, then
 * opens the file or reports the error.
 */
#include "app/PerformanceReport.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDesktopServices>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "analysis/StandardFigures.h"
#include "app/MainRules.h"
#include "app/Performance.h"
#include "app/TimingViews.h"
#include "core/DateTime.h"
#include "core/FileNames.h"
#include "core/OutputFiles.h"
#include "core/Paths.h"
#include "core/ui/QtText.h"
#include "engine/PlanJson.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// Page geometry in the writer's device units; layout sizes of charts and
// widgets in screen pixels (96 per inch), scaled onto the page.
constexpr int kDpi = 300;
constexpr double kScreenDpi = 96.0;

class TReportPainter {
 public:
  explicit TReportPainter(QPdfWriter& AWriter) : FWriter(AWriter), FPainter(&AWriter) {
    // The printable rectangle in device units is moved to the origin, because painting coordinates
    // start at the top-left of the area inside the margins.
    FPage = AWriter.pageLayout().paintRectPixels(kDpi);
    FPage.moveTo(0, 0);
  }
  QPainter& P() { return FPainter; }
  const QRect& Page() const { return FPage; }
  void NewPage() { FWriter.newPage(); }
  // Points to device units.
  static int Pt(double APoints) { return static_cast<int>(std::lround(APoints * kDpi / 72.0)); }

  // A line of text at y (its top); answers the y under it.
  int Text(int AX, int AY, const QString& AText, double APoints, bool ABold = false,
           QColor AColour = Qt::black) {
    QFont f("Sans");
    f.setPointSizeF(APoints);
    f.setBold(ABold);
    FPainter.setFont(f);
    FPainter.setPen(AColour);
    // Metrics taken against the writer give heights in device units, not screen pixels.
    const QFontMetrics m(f, &FWriter);
    // drawText places text on its baseline, so adding the ascent puts the top of the line at AY.
    FPainter.drawText(AX, AY + m.ascent(), AText);
    return AY + m.height();
  }

  // A table in ARect's width from its top: the first row the head, cells
  // left-aligned in the first column and right-aligned after it; AColour
  // (may be empty) gives a cell's text colour. Answers the y under it.
  int Table(const QRect& ARect, const std::vector<double>& AWidths,
            const std::vector<std::vector<QString>>& ARows, double APoints,
            const std::function<QColor(int, int)>& AColour = {}) {
    QFont f("Sans");
    f.setPointSizeF(APoints);
    const QFontMetrics m(f, &FWriter);
    // Row height is the line height plus 2 points of padding.
    const int h = m.height() + Pt(2);
    double total = 0;
    for (double w : AWidths) total += w;
    int y = ARect.top();
    for (std::size_t r = 0; r < ARows.size(); ++r) {
      f.setBold(r == 0);
      FPainter.setFont(f);
      // Odd rows are shaded, so the head row stays white and the stripes start on the first body
      // row.
      if (r % 2 == 1)
        FPainter.fillRect(QRect(ARect.left(), y, ARect.width(), h), QColor(0xF2, 0xF2, 0xF2));
      double x = ARect.left();
      // Cells past the last width are not drawn.
      for (std::size_t c = 0; c < ARows[r].size() && c < AWidths.size(); ++c) {
        // Each column takes its share of the rectangle's width. For example, widths {2.2, 1} in
        // 1000 units give 687 and 312, both truncated.
        const int w = static_cast<int>(ARect.width() * AWidths[c] / total);
        // The colour callback is consulted only for body rows; the head row is always black.
        FPainter.setPen(AColour && r > 0 ? AColour(static_cast<int>(r), static_cast<int>(c))
                                         : QColor(Qt::black));
        // Cells are inset by 2 points on each side, and text that does not fit is elided.
        const QRect cell(static_cast<int>(x) + Pt(2), y, w - Pt(4), h);
        FPainter.drawText(cell, (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                          m.elidedText(ARows[r][c], Qt::ElideRight, cell.width()));
        x += w;
      }
      y += h;
    }
    FPainter.setPen(QColor(0x80, 0x80, 0x80));
    // A grey rule is drawn under the head row.
    FPainter.drawLine(ARect.left(), ARect.top() + h, ARect.right(), ARect.top() + h);
    return y;
  }

  // A chart laid out at the target's size in screen pixels, drawn through
  // the painter (vector output), its own size restored after.
  void Chart(QChart* AChart, const QRect& ATarget) {
    // A chart outside a scene cannot be rendered, so it is skipped.
    if (!AChart || !AChart->scene()) return;
    const QSizeF old = AChart->size();
    // The factor is 96 / 300 = 0.32, so a 3000-unit target is laid out at 960 screen pixels and
    // its fonts keep their on-screen proportions.
    const double toScreen = kScreenDpi / kDpi;
    AChart->resize(ATarget.width() * toScreen, ATarget.height() * toScreen);
    if (AChart->layout()) AChart->layout()->activate();
    AChart->scene()->render(&FPainter, ATarget, AChart->sceneBoundingRect());
    // The original size is restored so the tab's chart is left as it was.
    AChart->resize(old);
    if (AChart->layout()) AChart->layout()->activate();
  }

  // A widget as drawn on screen, scaled to ATarget's width.
  int Widget(QWidget* AWidget, const QPoint& ATopLeft, int AWidth) {
    const QSize s = AWidget->size();
    if (s.isEmpty()) return ATopLeft.y();
    // For example, a 400-pixel-wide widget placed into 1250 units is scaled by 3.125.
    const double scale = static_cast<double>(AWidth) / s.width();
    FPainter.save();
    FPainter.translate(ATopLeft);
    FPainter.scale(scale, scale);
    // Only DrawChildren is passed, so the window background is not painted onto the page.
    AWidget->render(&FPainter, QPoint(), QRegion(), QWidget::DrawChildren);
    FPainter.restore();
    return ATopLeft.y() + static_cast<int>(s.height() * scale);
  }

 private:
  QPdfWriter& FWriter;
  QPainter FPainter;
  QRect FPage;
};

// Letter where the locale measures in inches, A4 elsewhere.
QPageSize PageSizeOfLocale() {
  return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
             ? QPageSize(QPageSize::Letter)
             : QPageSize(QPageSize::A4);
}

// The plan file's keys as "a.b.c" and their values, in file order.
std::vector<std::pair<std::string, std::string>> PlanSettings(const TFGameplans& APlan) {
  std::vector<std::pair<std::string, std::string>> rows;
  // A std::function lets the lambda call itself for nested objects.
  std::function<void(const std::string&, const nlohmann::ordered_json&)> walk =
      [&](const std::string& AKey, const nlohmann::ordered_json& AValue) {
        if (AValue.is_object()) {
          for (auto it = AValue.begin(); it != AValue.end(); ++it)
            walk(AKey.empty() ? it.key() : AKey + "." + it.key(), it.value());
          return;
        }
        // Strings are shown without quotes; other values, including whole arrays, as their JSON
        // text in one row.
        rows.push_back({AKey, AValue.is_string() ? AValue.get<std::string>() : AValue.dump()});
      };
  // ordered_json keeps the keys in the order the JSON text lists them.
  walk("", nlohmann::ordered_json::parse(PlanToJson(APlan)));
  return rows;
}

QString Figure(double A, const char* AUnit = "") {
  // Missing or infinite figures are shown as "-".
  if (std::isnan(A) || !std::isfinite(A)) return "-";
  return QString::number(A, 'f', 2) + AUnit;
}

QString ReportDate(TTradeDate A) { return A.IsValid() ? Q(A.AsDateString()) : QString("-"); }

// The weekly drawdown in percent of a chart series, for the drawdown chart.
QList<QPointF> DrawdownPoints(const TPointSeries& ASeries) {
  QList<QPointF> points;
  // Values are only emitted once a positive peak has been seen; earlier points are skipped.
  double peak = 0;
  for (const TSeriesPoint& p : ASeries.Points()) {
    peak = std::max(peak, p.Y);
    if (peak <= 0) continue;
    points << QPointF(static_cast<double>(TradeDateMSecs(TTradeDate(static_cast<int>(p.X)))),
                      (p.Y / peak - 1) * 100);
  }
  return points;
}

void Page1(TReportPainter& R, TPerformance& APerf) {
  const QRect page = R.Page();
  const TFGameplans& plan = APerf.Plan();
  int y = R.Text(0, 0, Q(plan.Name), 16, true);
  y = R.Text(0, y, "Back test report, " + Q(TTradeDate::FromDate(NowLocal()).AsDateString()), 9,
             false, QColor(0x60, 0x60, 0x60));
  y += TReportPainter::Pt(6);
  // The settings in three pairs of columns.
  const auto settings = PlanSettings(plan);
  // Ceiling division over three columns. For example, 10 settings give 4 per column, so the
  // columns hold 4, 4 and 2.
  const std::size_t per = (settings.size() + 2) / 3;
  int bottom = y;
  for (int c = 0; c < 3; ++c) {
    std::vector<std::vector<QString>> rows = {{"Setting", "Value"}};
    for (std::size_t i = c * per; i < std::min(settings.size(), (c + 1) * per); ++i)
      rows.push_back({Q(settings[i].first), Q(settings[i].second)});
    const int w = page.width() / 3;
    // The tables have no height of their own; bottom follows the tallest of the three.
    bottom = std::max(bottom,
                      R.Table(QRect(c * w, y, w - TReportPainter::Pt(6), 0), {2.2, 1}, rows, 5.5));
  }
  y = bottom + TReportPainter::Pt(8);
  const int rest = page.height() - y;
  // The compounded chart takes three fifths of the height left on the page.
  const int compoundHeight = rest * 3 / 5;
  R.Chart(APerf.Charts().Chart(ctCompound)->chart(), QRect(0, y, page.width(), compoundHeight));
  y += compoundHeight + TReportPainter::Pt(4);

  // The weekly drawdown of the compounded curves and the benchmark, in the
  // compounded chart's colours.
  QChart chart;
  QGraphicsScene scene;
  // The chart is put into a scene because TReportPainter::Chart draws nothing without one.
  scene.addItem(&chart);
  chart.setTitle("Weekly drawdown [%]");
  chart.legend()->setAlignment(Qt::AlignTop);
  auto* x = new QDateTimeAxis;
  x->setFormat("MMM yyyy");
  x->setTickCount(6);
  chart.addAxis(x, Qt::AlignBottom);
  auto* yAxis = new QValueAxis;
  yAxis->setLabelFormat("%.0f");
  chart.addAxis(yAxis, Qt::AlignLeft);
  double low = 0;
  for (TCurve c : {tcCompFridayEW, tcCompMondayEW, tcCompSP500}) {
    const TCurveSeries* s = APerf.CurveSeries().Series(c);
    if (!s || s->Points.Count() == 0) continue;
    auto* line = new QLineSeries;
    line->setName(Q(s->Title));
    line->replace(DrawdownPoints(s->Points));
    chart.addSeries(line);
    line->setPen(QPen(QColor::fromRgba(s->Colour), 1.2));
    line->attachAxis(x);
    line->attachAxis(yAxis);
    for (const QPointF& p : line->points()) low = std::min(low, p.y());
    // Each series resets the time range, so the last non-empty series sets it.
    if (!line->points().isEmpty())
      x->setRange(
          QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(line->points().front().x()), Qt::UTC),
          QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(line->points().back().x()), Qt::UTC));
  }
  // The lowest value is rounded down to a multiple of 5 with 5 more of headroom. For example, -23
  // gives floor(-4.6) * 5 - 5 = -30.
  yAxis->setRange(std::floor(low / 5) * 5 - 5, 0);
  yAxis->applyNiceNumbers();  // round ticks, as the tab's dollar axes
  R.Chart(&chart, QRect(0, y, page.width(), page.bottom() - y));
  // The chart is taken out of the scene first, because the scene is destroyed before it and would
  // otherwise delete the stack chart.
  scene.removeItem(&chart);
}

void Page2(TReportPainter& R, TPerformance& APerf) {
  const QRect page = R.Page();
  int y = R.Text(0, 0, Q(APerf.Plan().Name) + ": statistics", 12, true);
  y += TReportPainter::Pt(4);

  // The statistics tables as the tab lays them out (600 px wide), on the left.
  const int gridWidth = page.width() * 55 / 100;
  const double scale = gridWidth / 600.0;
  const bool optimal = APerf.Plan().Risks.Weighting.IsSelected;
  int gridBottom = y;
  R.P().save();
  R.P().translate(0, y);
  R.P().scale(scale, scale);
  QFont f("Sans");
  f.setPixelSize(10);
  for (const TStatCell& c : APerf.Statistics().Grid().Cells()) {
    // Market-timing cells, optimal-weighting cells when that weighting is off, and empty cells are
    // left out.
    if (c.Area == saMarketTiming || (c.Area == saOptimal && !optimal) || c.Text.empty()) continue;
    // Rows from the worst-run row on are not printed.
    if (c.Row >= TStatisticsGrid::WorstRunRow) continue;
    f.setBold(c.Style == ssHead);
    f.setItalic(c.Style == ssItalic);
    R.P().setFont(f);
    R.P().setPen(c.Style == ssSubHead ? QColor(0x40, 0x40, 0x40) : QColor(Qt::black));
    const QRect cell(c.X, c.Row * TStatisticsGrid::LabelHeight, c.Width,
                     TStatisticsGrid::LabelHeight);
    const int align = c.Align == saLeft    ? Qt::AlignLeft
                      : c.Align == saRight ? Qt::AlignRight
                                           : Qt::AlignHCenter;
    // A doubled ampersand, which escapes the mnemonic in labels, is printed as one.
    QString text = Q(c.Text).replace("&&", "&");
    R.P().drawText(cell, align | Qt::AlignVCenter,
                   c.Id == 0 ? text : QFontMetrics(f).elidedText(text, Qt::ElideRight, c.Width));
    // gridBottom converts the lowest drawn row back into page units.
    gridBottom = std::max(gridBottom,
                          y + static_cast<int>((c.Row + 1) * TStatisticsGrid::LabelHeight * scale));
  }
  R.P().restore();

  // The standard figures on the right.
  const double rf = APerf.Database() ? APerf.Database()->Settings().RiskFreeRate : 0.0266;
  const TCurve columns[] = {tcCompFridayEW, tcCompMondayEW, tcCompSP500};
  std::vector<TStandardFigures> figures;
  const TCurveSeries* bench = APerf.CurveSeries().Series(tcCompSP500);
  // The benchmark's weekly values are the comparison series for every column, and are empty when
  // there is no benchmark.
  const std::vector<TWeeklyValue> benchValues =
      bench ? WeeklyValues(bench->Points) : std::vector<TWeeklyValue>{};
  std::vector<QString> head = {"Standard figures"};
  for (TCurve c : columns) {
    const TCurveSeries* s = APerf.CurveSeries().Series(c);
    // A missing curve gets default-constructed figures, so each column still has an entry.
    figures.push_back(s ? StandardFigures(WeeklyValues(s->Points), benchValues, rf)
                        : TStandardFigures{});
    head.push_back(s ? Q(s->Title) : QString());
  }
  const auto row = [&](const QString& AName,
                       const std::function<QString(const TStandardFigures&)>& AText) {
    std::vector<QString> r = {AName};
    for (const TStandardFigures& g : figures) r.push_back(AText(g));
    return r;
  };
  const auto year = [](const TStandardFigures& g, bool ABest) {
    if (g.Years.empty()) return QString("-");
    const TYearReturn& y = ABest ? g.BestYear : g.WorstYear;
    return QString::number(y.Year) + ": " + Figure(y.Return, "%");
  };
  std::vector<std::vector<QString>> rows = {
      head,
      row("CAGR", [](auto& g) { return Figure(g.CAGR, "%"); }),
      row("Volatility", [](auto& g) { return Figure(g.Volatility, "%"); }),
      row("Sharpe ratio", [](auto& g) { return Figure(g.Sharpe); }),
      row("Sortino ratio", [](auto& g) { return Figure(g.Sortino); }),
      row("Max. drawdown", [](auto& g) { return Figure(g.MaxDrawdown, "%"); }),
      row("Peak", [](auto& g) { return ReportDate(g.Peak); }),
      row("Trough", [](auto& g) { return ReportDate(g.Trough); }),
      row("Recovered",
          [](auto& g) {
            // A drawdown with a peak but no recovery date reads "not recovered".
            return g.Peak.IsValid() && !g.Recovered.IsValid() ? QString("not recovered")
                                                              : ReportDate(g.Recovered);
          }),
      row("Weeks under water", [](auto& g) { return QString::number(g.UnderwaterWeeks); }),
      row("Calmar ratio", [](auto& g) { return Figure(g.Calmar); }),
      row("Best year", [&](auto& g) { return year(g, true); }),
      row("Worst year", [&](auto& g) { return year(g, false); }),
      row("Positive weeks", [](auto& g) { return Figure(g.PositiveWeeks, "%"); }),
      row("Beta", [](auto& g) { return Figure(g.Beta); }),
      row("Correlation", [](auto& g) { return Figure(g.Correlation); }),
  };
  const int left = gridWidth + TReportPainter::Pt(10);
  // The figures table starts 10 points to the right of the grid and fills the rest of the width.
  int side = R.Table(QRect(left, y, page.width() - left, 0), {1.3, 1.2, 1.2, 1.2}, rows, 6.0);
  side = R.Text(
      left, side + TReportPainter::Pt(2),
      "Weekly values; risk-free rate " + QString::number(rf * 100, 'f', 2) + "%; 52 weeks a year",
      5.5, false, QColor(0x60, 0x60, 0x60));
  y = std::max(gridBottom, side) + TReportPainter::Pt(8);

  // Yearly returns: each year a row, gains green and losses red.
  y = R.Text(0, y, "Yearly returns [%]", 10, true) + TReportPainter::Pt(2);
  // The union of years across the three columns, sorted, so each year appears once.
  std::vector<int> years;
  for (const TStandardFigures& g : figures)
    for (const TYearReturn& r : g.Years)
      if (std::find(years.begin(), years.end(), r.Year) == years.end()) years.push_back(r.Year);
  std::sort(years.begin(), years.end());
  // head always holds four entries, one label and three columns, so indices 1 to 3 exist.
  std::vector<std::vector<QString>> yearly = {{"Year", head[1], head[2], head[3]}};
  std::vector<std::vector<double>> values;
  for (int yr : years) {
    std::vector<QString> r = {QString::number(yr)};
    // A placeholder at index 0 keeps value columns aligned with table columns.
    std::vector<double> v = {0};
    for (const TStandardFigures& g : figures) {
      const auto f = std::find_if(g.Years.begin(), g.Years.end(),
                                  [yr](const TYearReturn& A) { return A.Year == yr; });
      r.push_back(f == g.Years.end() ? QString("-") : Figure(f->Return));
      v.push_back(f == g.Years.end() ? 0 : f->Return);
    }
    yearly.push_back(r);
    values.push_back(v);
  }
  const int tableWidth = page.width() / 2;
  y = R.Table(QRect(0, y, tableWidth, 0), {0.6, 1, 1, 1}, yearly, 6.5, [&](int r, int c) {
    if (c == 0) return QColor(Qt::black);
    // r - 1 skips the head row, which has no values.
    const double v = values[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)];
    return v > 0 ? QColor(0x00, 0x80, 0x00) : v < 0 ? QColor(0xC0, 0x00, 0x00) : QColor(Qt::black);
  });
  y += TReportPainter::Pt(8);
  // The constant-investment chart is drawn only when at least 100 points of height remain.
  if (y < page.bottom() - TReportPainter::Pt(100))
    R.Chart(APerf.Charts().Chart(ctConstant)->chart(),
            QRect(0, y, page.width(), page.bottom() - y));
}

void Page3(TReportPainter& R, TPerformance& APerf) {
  const QRect page = R.Page();
  int y = R.Text(0, 0, Q(APerf.Plan().Name) + ": portfolio and market timing", 12, true);
  y += TReportPainter::Pt(6);
  QWidget* portfolio = APerf.PortfolioArea();
  // A hidden or unsized portfolio area cannot be drawn, so a note is printed instead.
  if (portfolio && !portfolio->isHidden() && portfolio->width() > 0) {
    y = R.Text(0, y, "Latest portfolio", 10, true) + TReportPainter::Pt(2);
    y = R.Widget(
        portfolio, QPoint(0, y),
        std::min(page.width() / 2, static_cast<int>(portfolio->width() * kDpi / kScreenDpi)));
    y += TReportPainter::Pt(8);
  } else {
    y = R.Text(0, y, "The latest portfolio was not computed.", 9) + TReportPainter::Pt(6);
  }
  // The market timing view is looked up among the main window's children.
  auto* timing = APerf.Main() ? APerf.Main()->findChild<TMarketTiming*>() : nullptr;
  if (timing && timing->HasResults() && timing->Chart()) {
    y = R.Text(0, y, "Market timing", 10, true) + TReportPainter::Pt(2);
    R.Chart(timing->Chart(),
            QRect(0, y, page.width(), std::min(page.bottom() - y, page.height() / 2)));
  } else {
    R.Text(0, y, "Market timing was not computed.", 9);
  }
}

}  // namespace

std::string ReportFileName(const std::string& APlanName) {
  // The plan name can contain characters a file name cannot hold.
  return SafeFileName(APlanName + ".pdf");
}

std::string WritePerformanceReport(TPerformance& APerformance, const std::string& APath) {
  // Curves must be finished, because every page reads them.
  if (!APerformance.HasBacktest() || !APerformance.CurvesDone()) return "No back test to report";
  if (const std::string refusal = OutputFileRefusal(APath); !refusal.empty()) return refusal;
  QPdfWriter writer(Q(APath));
  writer.setResolution(kDpi);
  writer.setPageSize(PageSizeOfLocale());
  writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  writer.setTitle(Q(APerformance.Plan().Name));
  writer.setCreator("Orvandel");
  {
    TReportPainter r(writer);
    // An inactive painter means the writer could not open the file.
    if (!r.P().isActive()) return "Cannot write " + APath;
    Page1(r, APerformance);
    r.NewPage();
    Page2(r, APerformance);
    r.NewPage();
    Page3(r, APerformance);
  }
  std::error_code ec;
  // The painter is closed by now, so an empty or unreadable file means the write failed.
  if (std::filesystem::file_size(APath, ec) == 0 || ec) return "Cannot write " + APath;
  return {};
}

void ExportPerformanceReport(TPerformance& APerformance, QWidget* AParent) {
  const std::string path =
      (std::filesystem::path(MyDocumentsPath()) / ReportFileName(APerformance.Plan().Name))
          .string();
  // The documents folder may not exist yet.
  ForceDocumentsFolderFor(path);
  const std::string error = WritePerformanceReport(APerformance, path);
  if (!error.empty()) {
    QMessageBox::warning(AParent, "Report", Q(error));
    return;
  }
  // When no viewer opens the file, the user is told where it was saved.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path))))
    QMessageBox::information(AParent, "Report", "The report is saved in\n" + Q(path));
}

}  // namespace orv
