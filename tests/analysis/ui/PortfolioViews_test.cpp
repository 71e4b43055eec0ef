// The portfolio area, the history window, the export dialog and the trend
// export dialog as widgets. With ORVANDEL_SHOTS set to a folder, each test
// also saves a picture of its widget there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <cstdlib>

#include "analysis/ui/CompareCurves.h"
#include "analysis/ui/ExportTrend.h"
#include "analysis/ui/PortfolioArea.h"
#include "analysis/ui/PortfolioHistoryForm.h"
#include "analysis/ui/PortfolioLatestExport.h"
#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "engine/MemoryLookup.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"
#include "engine/WalletTestData.h"
#include "marketdata/CalendarFixture.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestEnv.h"

using namespace orv;
using orvtest::kWeek;

namespace {

// Shows the widget and runs the event loop once so it is laid out and painted before grabbing it;
// every test expects a non-null picture, but a file named "portfolio-<name>.png" is written only
// when ORVANDEL_SHOTS is set and not empty.
void Shot(QWidget& AWidget, const char* AName) {
  const char* dir = std::getenv("ORVANDEL_SHOTS");
  AWidget.show();
  QApplication::processEvents();
  const QPixmap pixmap = AWidget.grab();
  EXPECT_FALSE(pixmap.isNull());
  if (dir && *dir) pixmap.save(QString(dir) + "/portfolio-" + AName + ".png");
}

// Runs the event loop at least once and keeps running it until AMs milliseconds have passed, so
// the default of 0 is a single pass that delivers queued events and warnings.
void Pump(int AMs = 0) {
  QElapsedTimer t;
  t.start();
  do QApplication::processEvents();
  while (t.elapsed() < AMs);
}

// A last portfolio of ACount stocks in week kWeek + 8 with prices 10, 11, ...
class PortfolioAreaTest : public ::testing::Test {
 protected:
  // The week that holds the last portfolio; prices are set for it and the week after it.
  static constexpr int Week = kWeek + 8;
  // Builds ACount stocks named SYM0, SYM1, … with stock m at price 10 + m, ranked m, with memory
  // id m. ACalendarEnd sets how far the calendar reaches, which decides whether the Monday after
  // the portfolio week is known.
  void Build(int ACount, bool ARatios, TTrade ATrade = ttLong, int ACalendarEnd = kWeek + 20) {
    orvtest::Calendar(FIndex, ACalendarEnd);
    // Clears the symbols and replaces the portfolio, so a second Build starts from an empty set
    // instead of adding to the old one.
    FSymbols.Clear();
    FPortfolio = std::make_unique<TPortfolio>();
    for (int m = 0; m < ACount; ++m) {
      FSymbols.Add("SYM" + std::to_string(m));
      FQuotes.Price(m, Week, 10 + m);
      FQuotes.Price(m, Week + 1, 10 + m);
      FPortfolio->Add(TPortfolioItem{-1, static_cast<TRank>(m), static_cast<TMemID>(m)});
    }
    FPlan = orvtest::Plan(ACount, 4, ATrade);
    FPlan.Name = "Steady";
    // The risk-reward criterion is what the objective label reports as "Maximize Reward/Risk
    // (MAR)" when ratios are shown.
    FPlan.Risks.Weighting.Criterion = tcRiskReward;
    FRatios.Clear();
    FRatios.FirstWeek = kWeek;
    FRatios.IntervalWeeks = 52;
    // One row of optimal weights: 1.5 for every third stock (0, 3, 6, …) and 0.75 for the rest.
    // For stock 3 at 13 dollars this gives 1.5 × 2500 / 13 = 288.46, shown as "288".
    auto weights = std::make_unique<TSingleList>();
    for (int m = 0; m < ACount; ++m) weights->Add(m % 3 == 0 ? 1.5f : 0.75f);
    FRatios.Add(std::move(weights));
    // 10000 / 4.0 = 2500 per stock, so stock 0 at 10 dollars gets 250 shares. The ratios are
    // passed only when ARatios is set, which is what makes the "Opt." column and the objective
    // label appear.
    FLatest.Initialize(FPlan, FPortfolio.get(), Week, FQuotes, FIndex, FSymbols, 10000 / 4.0,
                       ARatios ? &FRatios : nullptr);
  }
  // Collects the text of one column over the rows the grid has, which are only the visible rows
  // when the area scrolls. A row without an item gives an empty string, so indexes stay aligned
  // with rows.
  std::vector<QString> Column(TScrollGrid& AGrid, int AColumn) {
    std::vector<QString> out;
    for (int r = 0; r < AGrid.Grid()->rowCount(); ++r)
      out.push_back(AGrid.Grid()->item(r, AColumn) ? AGrid.Grid()->item(r, AColumn)->text()
                                                   : QString());
    return out;
  }

  TSnP500 FIndex;
  orvtest::TMemQuotes FQuotes;
  TSymbolLookupList FSymbols;
  std::unique_ptr<TPortfolio> FPortfolio;
  TFGameplans FPlan;
  TOWRatios FRatios;
  TLatestPortfolio FLatest;
};

TEST_F(PortfolioAreaTest, EightStocksWithoutRatios) {
  Build(8, false);
  TScrollGrid area;
  area.Initialize(&FLatest);
  // Eight rows of 21 pixels plus 25 more; the grid is narrower without ratios (185) than with them
  // (235).
  EXPECT_EQ(area.Grid()->height(), 8 * 21 + 25);
  EXPECT_EQ(area.Grid()->width(), 185);
  EXPECT_EQ(area.Grid()->rowCount(), 8);
  // Eight stocks fit, so there is no scroll bar; without ratios there is no objective label
  // either.
  EXPECT_FALSE(area.Scroll()->isVisibleTo(&area));
  EXPECT_FALSE(area.Objective()->isVisibleTo(&area));
  EXPECT_EQ(area.Grid()->horizontalHeaderItem(3)->text(), "Opt.");
  EXPECT_EQ(Column(area, 0)[7], "SYM7");
  EXPECT_EQ(Column(area, 1)[0], "250");  // 2500 / 10
  // The "Opt." column stays empty when no ratios were given.
  EXPECT_EQ(Column(area, 3)[0], "");
  // The ratio button switches column 1 from share counts to ratios.
  area.RatioButton()->setChecked(true);
  EXPECT_EQ(Column(area, 1)[0], "1.00");
  // The current and next rebalancing dates are four weeks apart. The next date is drawn in black
  // here; the test below, where its Friday is due, draws it in red.
  EXPECT_EQ(area.RebalanceCurrent()->text(), "28 Aug 2000");
  EXPECT_EQ(area.RebalanceNext()->text(), "25 Sep 2000");
  EXPECT_EQ(area.RebalanceNext()->palette().color(QPalette::Text), QColor::fromRgba(0xFF000000));
  area.resize(420, 420);
  Shot(area, "area-plain");
}

TEST_F(PortfolioAreaTest, TwentyFiveStocksWithRatiosScroll) {
  Build(25, true);
  // The provider end date must be set before Initialize, so the area reads it and marks the next
  // rebalancing as due.
  FIndex.SetProviderEndDate(TTradeDate::Date(Week + 4, 5));  // due on the next Friday
  FLatest.Initialize(FPlan, FPortfolio.get(), Week, FQuotes, FIndex, FSymbols, 2500, &FRatios);
  TScrollGrid area;
  area.Initialize(&FLatest);
  // The grid shows at most 20 rows. The remaining 5 of the 25 stocks are reached through the
  // scroll bar, whose maximum is 25 − 20 = 5.
  EXPECT_EQ(area.Grid()->height(), 20 * 21 + 25);
  EXPECT_EQ(area.Grid()->width(), 235);
  EXPECT_TRUE(area.Scroll()->isVisibleTo(&area));
  EXPECT_EQ(area.Scroll()->maximum(), 5);
  EXPECT_EQ(area.Scroll()->pageStep(), 10);
  EXPECT_EQ(area.RebalanceNext()->palette().color(QPalette::Text), QColor::fromRgba(0xFFFF0000));
  EXPECT_TRUE(area.Objective()->isVisibleTo(&area));
  EXPECT_EQ(area.Objective()->text(), "Investment objective: Maximize Reward/Risk (MAR)");
  // Scrolling to 3 shows stocks 3 through 22 in the 20 visible rows.
  area.Scroll()->setValue(3);
  const auto symbols = Column(area, 0);
  EXPECT_EQ(symbols.front(), "SYM3");
  EXPECT_EQ(symbols.back(), "SYM22");
  // Stock 3 at 13 dollars: 2500 / 13 equally, 1.5 x 2500 / 13 optimally.
  EXPECT_EQ(Column(area, 1)[0], "192");
  EXPECT_EQ(Column(area, 3)[0], "288");
  area.resize(420, 640);
  Shot(area, "area-optimal");
}

TEST_F(PortfolioAreaTest, MondayWarningOncePerBackTest) {
  // The calendar ends at the portfolio week itself, so the Monday prices after it are not
  // available and the area must warn.
  Build(3, false, ttLong, Week);  // the Monday after the portfolio week is not known yet
  TScrollGrid area;
  int warned = 0;
  area.Warn = [&](const QString& AText) {
    ++warned;
    EXPECT_TRUE(AText.startsWith("No (all) monday data is available yet."));
  };
  area.Initialize(&FLatest);
  // Pumping delivers the warning. Toggling both buttons afterwards must not warn again, so the
  // count stays at one per Initialize.
  Pump();
  area.RatioButton()->setChecked(true);
  area.NumberButton()->setChecked(true);
  Pump();
  EXPECT_EQ(warned, 1);
  area.Initialize(&FLatest);  // the next back test
  Pump();
  EXPECT_EQ(warned, 2);
}

// Thirty-one weekly portfolios over 12 symbols. The symbols rotate by one each week, rank 4 is
// absent from every portfolio, and the return curve is 100000 + 1000 × (w mod 4) − 300 × w.
class PortfolioHistoryFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvtest::Calendar(FIndex, kWeek + 40);
    for (int i = 0; i < 12; ++i) FSymbols.Add("S" + std::to_string(i));
    FList.Initialize(kWeek, kWeek + 30, 5);
    for (int w = 0; w <= 30; ++w) {
      auto* p = new TPortfolio;
      // Rank 4 is skipped on purpose, so the history has a hole to show.
      for (int r : {0, 1, 2, 3, 5, 6, 7, 8})
        p->Add(TPortfolioItem{-1, static_cast<TRank>(r), static_cast<TMemID>((r + w) % 12)});
      FList.Add(p);
    }
    FHistory.Initialize(orvtest::Plan(10, 1, ttLongShort, 10000, kWeek, kWeek + 30), FList,
                        FSymbols);
    std::vector<double> curve;
    // Week 0 is 100000 and week 1 is 100000 + 1000 − 300 = 100700, the 0.70 % of the first column.
    for (int w = 0; w <= 30; ++w) curve.push_back(100000 + 1000 * (w % 4) - 300 * w);
    FHistory.SetReturns(curve);
  }
  TSnP500 FIndex;
  TSymbolLookupList FSymbols;
  TPortfolioList FList;
  TPortfolioHistory FHistory;
};

TEST_F(PortfolioHistoryFormTest, ShowsTheNewestColumnsAndExports) {
  TfrmPortfolioHistory form(FHistory, "Monday EquW const. NLV", FIndex);
  QStringList warnings;
  form.Warn = [&](const QString& AText) { warnings << AText; };
  EXPECT_EQ(form.windowTitle(), "Portfolio history [Monday EquW const. NLV]");
  EXPECT_EQ(form.Grid()->rowCount(), 13);
  // Twelve of the 31 portfolio columns fit, so the scroll range is 19. The form opens scrolled to
  // the newest columns.
  EXPECT_EQ(form.VisibleColumns(), 12);
  EXPECT_EQ(form.Scroll()->maximum(), 31 - 12);
  EXPECT_EQ(form.Scroll()->value(), form.Scroll()->maximum());
  const int last = form.VisibleColumns() - 1;
  // The head of the last visible column is the Friday of the last portfolio week.
  EXPECT_EQ(form.Grid()->horizontalHeaderItem(last)->text().toStdString(),
            TTradeDate::Date(kWeek + 30, 5).AsDateString());
  EXPECT_EQ(form.Grid()->item(0, last)->text(), "");  // no return after the last rebalancing
  EXPECT_EQ(form.Grid()->item(7, last)->text(), "Short");
  // With row 2 holding rank 0, row 6 is the missing rank 4, which shows "<>".
  EXPECT_EQ(form.Grid()->item(6, last)->text(), "<>");
  // Every date head whole in its column.
  for (int c = 0; c < form.VisibleColumns(); ++c) {
    const QString head = form.Grid()->horizontalHeaderItem(c)->text();
    // Each date head, plus 8 pixels of margin, must fit in its column width.
    EXPECT_LE(form.Grid()->horizontalHeader()->fontMetrics().horizontalAdvance(head) + 8,
              form.Grid()->columnWidth(c))
        << head.toStdString();
  }
  form.Scroll()->setValue(0);
  EXPECT_EQ(form.Grid()->item(0, 0)->text(), "0.70%");  // 100000 -> 100700
  // The week 0 portfolio puts symbol (0 + 0) mod 12, that is S0, at rank 0.
  EXPECT_EQ(form.Grid()->item(2, 0)->text(), "S0");
  Shot(form, "history");

  orvtest::TTempDir dir;
  const QString good = QString::fromStdString(dir.File("Portfolio.csv"));
  form.AskSavePath = [&] { return good; };
  // A good path writes exactly the form's CSV text, titled with the window title, and reports the
  // path below the grid.
  form.ExportClick();
  EXPECT_EQ(form.SavedAs()->text(), "Saved as " + good);
  EXPECT_EQ(orvtest::ReadFileBytes(good.toStdString()),
            FHistory.CsvText(form.windowTitle().toStdString(), FIndex));
  const QString bad = QString::fromStdString(dir.File("none/Portfolio.csv"));
  form.AskSavePath = [&] { return bad; };
  // A path in a missing folder gives one warning naming the path, and the "Saved as" line keeps
  // the earlier file. An empty path counts as cancelled and adds no warning.
  form.ExportClick();
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(bad)) << warnings[0].toStdString();
  EXPECT_EQ(form.SavedAs()->text(), "Saved as " + good);
  form.AskSavePath = [] { return QString(); };  // cancelled
  form.ExportClick();
  EXPECT_EQ(warnings.size(), 1);
  // The path of an open database: refused, the file stays as it was.
  {
    const std::string path = dir.File("open.db3");
    TSQLite3DatabaseExt db(path);
    db.ExecSQL("CREATE TABLE T (a INTEGER)");
    const std::string before = orvtest::ReadFileBytes(path);
    form.AskSavePath = [&] { return QString::fromStdString(path); };
    form.ExportClick();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[1].toStdString(), "Refusing to write over the database: " + path);
    EXPECT_EQ(orvtest::ReadFileBytes(path), before);
    EXPECT_EQ(form.SavedAs()->text(), "Saved as " + good);
  }

  // A history with no portfolios warns instead of exporting. An empty name leaves the brackets out
  // of the title.
  TPortfolioList empty;
  TPortfolioHistory none;
  none.Initialize(orvtest::Plan(10, 1, ttLong), empty, FSymbols);
  TfrmPortfolioHistory emptyForm(none, "", FIndex);
  emptyForm.Warn = [&](const QString& AText) { warnings << AText; };
  emptyForm.ExportClick();
  EXPECT_EQ(warnings.back(), "No historical portfolios available!");
  EXPECT_EQ(emptyForm.windowTitle(), "Portfolio history");
}

TEST(PortfolioLatestExportDialog, ProposesASafeNameAndWritesTheFile) {
  orvtest::TTempDir dir;
  TPortfolioLatestExportRecord data;
  data.Gameplan = "Tech/Growth";
  data.Datum = "20000825";
  data.WeightingSet = WeightingBit(twEqual) | WeightingBit(twPrice) | WeightingBit(twOptimized);
  TPortfolioLatestExport dlg(data, dir.Path().string());
  EXPECT_EQ(dlg.windowTitle(), "Export latest portfolio");
  // The proposed name replaces the slash in the gameplan with '#', appends the date, and places
  // the file in the given folder.
  EXPECT_EQ(dlg.SaveAs()->text().toStdString(), (dir.Path() / "Tech#Growth_20000825.csv").string());
  // Three weighting bits give three choices, and the first, equal weighting, is selected at the
  // start.
  ASSERT_EQ(dlg.Weighting()->count(), 3);
  EXPECT_EQ(dlg.Weighting()->itemText(2), "Opt. weighted");
  EXPECT_EQ(dlg.Data().WeightingSelected, twEqual);
  dlg.Weighting()->setCurrentIndex(1);
  EXPECT_EQ(dlg.Data().WeightingSelected, twPrice);
  Shot(dlg, "export");
  // A cancelled browse returns an empty path and keeps the proposed name.
  dlg.AskSavePath = [](const QString&) { return QString(); };
  dlg.BrowseClick();
  EXPECT_EQ(dlg.SaveAs()->text().toStdString(), (dir.Path() / "Tech#Growth_20000825.csv").string());
  const QString chosen = QString::fromStdString(dir.File("mine.csv"));
  dlg.AskSavePath = [&](const QString&) { return chosen; };
  dlg.BrowseClick();
  dlg.OkClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Data().Path, chosen.toStdString());

  // With no weighting set in the record, the dialog still offers two choices.
  TPortfolioLatestExportRecord plain;
  plain.Gameplan = "P";
  TPortfolioLatestExport two(plain, dir.Path().string());
  EXPECT_EQ(two.Weighting()->count(), 2);
}

// One stock, AAA, with nine weekly prices from 10 to 18. A calendar of weeks 1 to 8, five days
// each, and the watch list "W/x". The UI bridge carries the worker's progress and end report to
// the test thread; TearDown stops any worker before removing the bridge.
class ExportTrendDialogTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    orvtest::WriteQuotes(Db(), {orvtest::Stock("AAA", 0, {10, 11, 12, 13, 14, 15, 16, 17, 18})}, 9);
    std::vector<TTradeDate> days;
    for (int w = 1; w <= 8; ++w)
      for (int d = 1; d <= 5; ++d)
        days.push_back(
            TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
    Db().SP500Save(orvtest::CalendarOf(days));
    TSymbolSortList list;
    list.Add("AAA");
    Db().WatchlistSave("W/x", list);
    FIndex.Load(Db());
    FQuotes.Initialize(&Db());
    SetUiBridge(&FBridge);
  }
  void TearDown() override {
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
  }
  TQtUiBridge FBridge;
  TSnP500 FIndex;
  TQuotesManager FQuotes;
};

TEST_F(ExportTrendDialogTest, ExportsInsideTheFolderAndRefusesToCloseWhileRunning) {
  orvtest::TTempDir dir;
  TExportTrend dlg(Db(), FQuotes, FIndex, dir.File("debug"));
  QStringList warnings;
  dlg.Warn = [&](const QString& AText) { warnings << AText; };
  // Quotes are loaded through this hook when the export starts, not in SetUp.
  dlg.LoadQuotes = [this] { return FQuotes.Load(); };
  EXPECT_EQ(dlg.windowTitle(), "Export trend as text file");
  EXPECT_EQ(dlg.Watchlist()->currentText(), "W/x");
  EXPECT_EQ(dlg.TrendWeeks()->minimum(), 5);
  EXPECT_EQ(dlg.HoldingPeriod()->minimum(), 1);
  dlg.StartWeek()->setValue(6);
  dlg.TrendWeeks()->setValue(5);
  dlg.HoldingPeriod()->setValue(1);
  Shot(dlg, "trend");
  dlg.ExportClick();
  // The export may already have finished on a fast machine. Only while it still runs does closing
  // the dialog get refused with a warning.
  if (dlg.Running()) {
    dlg.reject();
    EXPECT_EQ(warnings.value(0), "Wait until process has finished!");
  }
  QElapsedTimer t;
  t.start();
  while (dlg.Running() && t.elapsed() < 10000) Pump(5);
  ASSERT_FALSE(dlg.Running());
  EXPECT_TRUE(dlg.ExportButton()->isEnabled());
  // The file is named after the watch list, with '/' replaced by '#', plus "_Trend.txt", inside
  // the folder given to the dialog.
  const std::string path = dir.File("debug/W#x_Trend.txt");
  EXPECT_EQ(dlg.SavedAs()->text().toStdString(), "Saved as " + path);
  // Starting at week 6 with a holding period of 1, the header runs to week 8, the last week of the
  // calendar.
  EXPECT_EQ(orvtest::ReadFileBytes(path).rfind("Symbol\t6\t7\t8\nAAA\t", 0), 0u)
      << orvtest::ReadFileBytes(path);
  EXPECT_EQ(dlg.Progress()->value(), 1);
}

TEST(CompareCurvesWindow, DrawsTheDifferenceByDateAndFollowsThePlan) {
  // Curve 5 every week; the benchmark skips its second week.
  TDateSeries curve5, curve7, bench;
  for (int w = 0; w < 6; ++w) {
    const TTradeDate d = TTradeDate::Date(static_cast<std::uint16_t>(kWeek + w), 1);
    curve5.Add(d, 1000.0 * w);
    curve7.Add(d, 500.0 * w);
    if (w != 1) bench.Add(d, 100.0 * w);
  }
  // Curve numbers 5 and 7 map to the two curves, 11 to the benchmark, and any other number to
  // none.
  auto source = [&](int ACurve) -> const TDateSeries* {
    return ACurve == 5 ? &curve5 : ACurve == 7 ? &curve7 : ACurve == 11 ? &bench : nullptr;
  };
  TFGameplans plan = orvtest::Plan(4, 2);
  plan.Name = "Steady";
  // A refresh only updates an open window, so this call creates none.
  TCompareCurves::Open(false, plan, source);
  EXPECT_EQ(TCompareCurves::Instance(), nullptr) << "a refresh creates no window";
  TCompareCurves::Open(true, plan, source);
  TCompareCurves* w = TCompareCurves::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Steady");
  EXPECT_EQ(w->Benchmark()->text(), "S&P500");
  EXPECT_EQ(w->Curve()->count(), 2);
  const QList<QPointF> points = w->Points();
  // One point per benchmark date: six weeks minus the skipped one gives five.
  ASSERT_EQ(points.size(), 5);
  // The curve is matched to the benchmark by date, so the second point is week 2: 2000 − 200.
  EXPECT_DOUBLE_EQ(points[1].y(), 2000 - 200);  // week 2 with week 2, not with week 3
  EXPECT_DOUBLE_EQ(points[4].y(), 5000 - 500);
  w->Curve()->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(w->Points()[1].y(), 1000 - 200);
  Shot(*w, "compare");

  // A refresh keeps the window open and rebuilds its curve list from the plan, which now offers a
  // third curve.
  plan.Risks.Weighting.IsSelected = true;
  TCompareCurves::Open(false, plan, source);
  EXPECT_EQ(w->Curve()->count(), 3);
  plan.Risks.HoldingInfinite = true;
  TCompareCurves::Open(false, plan, source);
  EXPECT_EQ(TCompareCurves::Instance(), nullptr) << "a Hold plan closes the window";
}

// The comparison window opens beside the window that asked for it, never
// over its menus.
TEST(CompareCurvesWindow, OpensBesideItsOwner) {
  const QRect screen(0, 0, 1600, 900);
  const QSize size(646, 397);
  struct {
    QRect Owner;
    QPoint Expected;
  } cases[] = {
      {{0, 0, 800, 600}, {808, 60}},                   // room on the right
      {{900, 100, 700, 600}, {900 - 8 - 646, 160}},    // room on the left only
      {{20, 10, 1560, 800}, {1600 - 646, 900 - 397}},  // no room: lower right corner
      {{0, 700, 700, 200}, {708, 900 - 397}},          // low owner: the window stays on screen
  };
  for (const auto& c : cases) {
    const QPoint p = TCompareCurves::BesidePosition(c.Owner, size, screen);
    EXPECT_EQ(p, c.Expected) << c.Owner.x() << "," << c.Owner.y();
    EXPECT_TRUE(screen.contains(QRect(p, size)));
    // Only owners narrow enough to leave room beside them are also required not to overlap.
    if (c.Owner.width() < 1000) {
      EXPECT_FALSE(QRect(p, size).intersects(c.Owner));
    }
  }

  TDateSeries curve, bench;
  for (int w = 0; w < 3; ++w) {
    const TTradeDate d = TTradeDate::Date(static_cast<std::uint16_t>(kWeek + w), 1);
    curve.Add(d, 1000.0 * w);
    bench.Add(d, 100.0 * w);
  }
  auto source = [&](int ACurve) -> const TDateSeries* {
    return ACurve == 5 ? &curve : ACurve == 11 ? &bench : nullptr;
  };
  // A real, shown owner checks that Open places the window beside it on screen. Close tears the
  // single instance down, so later tests start without a window.
  QWidget owner;
  owner.setGeometry(0, 0, 100, 100);
  owner.show();
  TCompareCurves::Open(true, orvtest::Plan(4, 2), source, &owner);
  TCompareCurves* w = TCompareCurves::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->frameGeometry().intersects(owner.frameGeometry()));
  EXPECT_NE(w->pos(), QPoint(0, 0));
  TCompareCurves::Close();
}

}  // namespace
