// The controls of the game plan tab: header, the six sections and their
// captions, ranges, steps and defaults.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "editors/Expander.h"
#include "editors/KovoSelectRange.h"
#include "editors/TabGameplan.h"

namespace orv {

namespace {

// Builds an unparented spin box; Qt takes ownership once a caller adds it to a layout on a widget,
// so every box made here must be placed. The range is set before the value because a QSpinBox
// clamps to its current range: with the default 0..99, a start of 100 would end up as 99. Keyboard
// tracking is off, so a value change is signalled only when typing ends (Enter or focus loss), not
// once per keystroke, so a handler does not first see 5 and then 52.
QSpinBox* IntBox(int AMin, int AMax, int AValue, int AStep, int AWidth = 70) {
  auto* box = new QSpinBox;
  box->setRange(AMin, AMax);
  box->setSingleStep(AStep);
  box->setValue(AValue);
  box->setKeyboardTracking(false);
  box->setMinimumWidth(AWidth);
  return box;
}

// A display-only count: no buttons, no focus, no typing. The range is 0..100000, so a count above
// 100000 shows as 100000.
QSpinBox* ReadOnlyInt(int AWidth = 70) {
  QSpinBox* box = IntBox(0, 100000, 0, 1, AWidth);
  box->setReadOnly(true);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// Decimals are set first because QDoubleSpinBox rounds both the range and the value to them. The
// range comes before the value because the default maximum is 99.99, so the investment's 48000
// would be clamped if set earlier.
QDoubleSpinBox* RealBox(double AMin, double AMax, int ADecimals, double AStep, double AValue,
                        int AWidth = 80) {
  auto* box = new QDoubleSpinBox;
  box->setDecimals(ADecimals);
  box->setRange(AMin, AMax);
  box->setSingleStep(AStep);
  box->setValue(AValue);
  box->setKeyboardTracking(false);
  box->setMinimumWidth(AWidth);
  return box;
}

// The same read-only treatment as ReadOnlyInt, for any spin box type; it is used on both QSpinBox
// and QDoubleSpinBox results of the builders above.
template <class T>
T* ReadOnly(T* ABox) {
  ABox->setReadOnly(true);
  ABox->setButtonSymbols(QAbstractSpinBox::NoButtons);
  ABox->setFocusPolicy(Qt::NoFocus);
  return ABox;
}

// A fixed-width field the user cannot type into; the dates and positions it shows are set only by
// code.
QLineEdit* ReadOnlyEdit(int AWidth) {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  edit->setFixedWidth(AWidth);
  return edit;
}

// Starts hidden, so the warning stays out of sight until a handler shows it. Plain text keeps a
// caption from being read as rich text.
QLabel* WarningLabel(const QString& AText) {
  auto* label = new QLabel(AText);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet("color: red; font-weight: bold;");
  label->hide();
  return label;
}

// Plain text, so a character such as "<" in a caption shows as written and is not taken as markup.
QLabel* Plain(const QString& AText) {
  auto* label = new QLabel(AText);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A row of widgets in a widget of its own, so that it shows and hides as one.
QWidget* Row(std::initializer_list<QWidget*> AWidgets, bool AStretch = true) {
  // Zero margins keep a nested row aligned with the section's other rows. The trailing stretch
  // pushes the widgets to the left instead of spreading them across the width.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : AWidgets) layout->addWidget(w);
  if (AStretch) layout->addStretch();
  return row;
}

// A fixed label width makes the controls of one section start in the same column. The default is
// 190; sections pass 150, 170 or 200 so that all their rows match.
QWidget* LabeledRow(const QString& ACaption, QWidget* AControl, int ALabelWidth = 190) {
  QLabel* label = Plain(ACaption);
  label->setFixedWidth(ALabelWidth);
  return Row({label, AControl});
}

// Items follow the order of OptimizeCriterionLongText, so a list's index is the index into that
// array. The weighting and worst-run criterion lists are both filled here, so they hold the same
// entries.
void FillCriteria(QComboBox* AList) {
  for (const char* text : OptimizeCriterionLongText) AList->addItem(text);
  AList->setCurrentIndex(0);
}

}  // namespace

void TTABGameplan::CreateControls() {
  // The outer layout is installed on the tab itself: the header on top, then the scroll area
  // holding the three columns.
  auto* outer = new QVBoxLayout(this);

  // ---- header
  auto* header = new QHBoxLayout;
  header->addWidget(Plain("Game plan:"));
  FPlanSelect = new QComboBox;
  // The object name lets findChild look this control up; the other setObjectName calls serve the
  // same purpose.
  FPlanSelect->setObjectName("PlanSelect");
  FPlanSelect->setMinimumWidth(260);
  header->addWidget(FPlanSelect);
  SaveButton = new QPushButton("Save");
  DeleteButton = new QPushButton("Delete");
  RunButton = new QPushButton("Run");
  // The button is made and added to the header but hidden, so it takes no room.
  URLButton = new QPushButton("make URL");
  URLButton->hide();
  for (QPushButton* b : {SaveButton, DeleteButton, RunButton, URLButton}) header->addWidget(b);
  header->addSpacing(16);
  header->addWidget(Plain("From"));
  // The period dates are read-only edits, so they change only through code, such as the buttons
  // beside them.
  FCBacktest.StartDate = ReadOnlyEdit(100);
  FCBacktest.StartDate->setObjectName("BacktestStartDate");
  FCBacktest.SelectStartDate = new QPushButton("|<");
  FCBacktest.SelectStartDate->setFixedWidth(30);
  header->addWidget(FCBacktest.StartDate);
  header->addWidget(FCBacktest.SelectStartDate);
  header->addWidget(Plain("to"));
  FCBacktest.EndDate = ReadOnlyEdit(100);
  FCBacktest.EndDate->setObjectName("BacktestEndDate");
  FCBacktest.SelectEndDate = new QPushButton(">|");
  FCBacktest.SelectEndDate->setFixedWidth(30);
  header->addWidget(FCBacktest.EndDate);
  header->addWidget(FCBacktest.SelectEndDate);
  // Hidden until the period check shows it.
  FCBacktest.StartDateError = WarningLabel("Warning: overlap setup and validiation period");
  header->addWidget(FCBacktest.StartDateError);
  header->addStretch();
  header->addWidget(Plain("Watchlist"));
  FCWatchlist.edWatchlist = ReadOnlyEdit(180);
  header->addWidget(FCWatchlist.edWatchlist);
  FCWatchlist.nbWLSizeFiltered = ReadOnlyInt(60);
  header->addWidget(FCWatchlist.nbWLSizeFiltered);
  FCWatchlist.rrFilterWarning = new QLabel;
  FCWatchlist.rrFilterWarning->setFixedSize(12, 12);
  // A 12×12 label with a 6-pixel radius, half its side, is drawn as an orange dot; it starts
  // hidden.
  FCWatchlist.rrFilterWarning->setStyleSheet("background: orange; border-radius: 6px;");
  FCWatchlist.rrFilterWarning->hide();
  header->addWidget(FCWatchlist.rrFilterWarning);
  outer->addLayout(header);

  auto* scroll = new QScrollArea;
  // A resizable widget lets the body stretch to the viewport's width, and scroll bars appear only
  // when the content is larger.
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* columns = new QHBoxLayout(body);
  auto* col1 = new QVBoxLayout;
  auto* col2 = new QVBoxLayout;
  auto* col3 = new QVBoxLayout;
  // Stretch factors 3, 4 and 3 share the width's extra space between the columns in the ratio
  // 3:4:3, which gives the middle column 40 %.
  columns->addLayout(col1, 3);
  columns->addLayout(col2, 4);
  columns->addLayout(col3, 3);
  scroll->setWidget(body);
  // A stretch of 1 gives the scroll area all the extra height, while the header keeps its natural
  // height.
  outer->addWidget(scroll, 1);

  // ---- "Watchlist details"
  FCWatchlist.expWL = new TExpander("Watchlist details");
  {
    QVBoxLayout* l = FCWatchlist.expWL->ContentLayout();
    // No caption: the watch-list combo beside it serves as the button's label.
    FCWatchlist.rbWL = new QRadioButton;
    FCWatchlist.cbSelect = new QComboBox;
    FCWatchlist.cbSelect->setObjectName("WatchlistSelect");
    FCWatchlist.cbSelect->setMinimumWidth(200);
    FCWatchlist.btnWLEdit = new QPushButton("edit");
    l->addWidget(Row({FCWatchlist.rbWL, FCWatchlist.cbSelect, FCWatchlist.btnWLEdit}));
    FCWatchlist.rbGWL = new QRadioButton(" General watchlist");
    l->addWidget(FCWatchlist.rbGWL);
    // The group is exclusive by default, so only one of the two sources can be checked; the tab
    // owns it, since a QButtonGroup is not a widget. Checking rbWL at the start means one source
    // is always selected.
    auto* group = new QButtonGroup(this);
    group->addButton(FCWatchlist.rbWL);
    group->addButton(FCWatchlist.rbGWL);
    FCWatchlist.rbWL->setChecked(true);
    FCWatchlist.cbNotActive = new QCheckBox("Include inactive stocks");
    l->addWidget(FCWatchlist.cbNotActive);
    auto* summary = new QGroupBox("Summary");
    auto* form = new QFormLayout(summary);
    FCWatchlist.nbWLSize = ReadOnlyInt();
    FCWatchlist.nbActive = ReadOnlyInt();
    FCWatchlist.nbNotActive = ReadOnlyInt();
    FCWatchlist.nbNoData = ReadOnlyInt();
    form->addRow(Plain("Size:"), FCWatchlist.nbWLSize);
    form->addRow(Plain("Active"), FCWatchlist.nbActive);
    form->addRow(Plain("Not active"), FCWatchlist.nbNotActive);
    form->addRow(Plain("No data"), FCWatchlist.nbNoData);
    l->addWidget(summary);
  }
  col1->addWidget(FCWatchlist.expWL);

  // ---- "Watchlist screener"
  FCWatchlist.expWLFilter = new TExpander("Watchlist screener");
  {
    // This switch is placed in the expander's header, not in its content.
    FCWatchlist.cbFilters = new QCheckBox;
    FCWatchlist.cbFilters->setObjectName("ScreenerSwitch");
    FCWatchlist.expWLFilter->SetHeaderWidget(FCWatchlist.cbFilters);
    QVBoxLayout* l = FCWatchlist.expWLFilter->ContentLayout();
    // Each call adds a caption and then a list of at least 90 pixels height, in that order, to the
    // screener's content.
    auto list = [l](const QString& ACaption) {
      l->addWidget(Plain(ACaption));
      auto* box = new QListWidget;
      box->setMinimumHeight(90);
      l->addWidget(box);
      return box;
    };
    FCWatchlist.lbGWLSectors = list("Sectors:");
    FCWatchlist.lbGWLExchanges = list("Exchanges:");
    FCWatchlist.lbGWLSecurities = list("Securities:");
  }
  col1->addWidget(FCWatchlist.expWLFilter);
  col1->addStretch();

  // ---- "Screening rules and ranking"
  FExpRules = new TExpander("Screening rules and ranking");
  {
    QVBoxLayout* l = FExpRules->ContentLayout();
    // Liquidity and both price ranges share the real range 0..1000000; MAR below uses −10..10 with
    // one decimal and a 0.1 step, and Trend uses whole numbers from −100 to 100.
    FCRules.ADTL = new TKovoSelectRange(nullptr, kvReal, 0, 1000000);
    FCRules.USP = new TKovoSelectRange(nullptr, kvReal, 0, 1000000);
    FCRules.ASP = new TKovoSelectRange(nullptr, kvReal, 0, 1000000);
    FCRules.MAR = new TKovoSelectRange(nullptr, kvReal, -10, 10);
    FCRules.MAR->SetDecimalDigits(1);
    FCRules.MAR->SetVertIncrement(0.1);
    FCRules.Trend = new TKovoSelectRange(nullptr, kvInteger, -100, 100);
    l->addWidget(LabeledRow("Trading liquidity [M$]:", FCRules.ADTL));
    l->addWidget(LabeledRow("Historical share price [$]:", FCRules.USP));
    l->addWidget(LabeledRow("Adjusted share price:", FCRules.ASP));
    l->addWidget(LabeledRow("Reward/risk (MAR):", FCRules.MAR));
    l->addWidget(LabeledRow("Trend [%]:", FCRules.Trend));
    FCRules.WeeksInTrend = IntBox(1, 1000, 1, 5);
    // The box is kept inside a row widget, so hiding the row hides its caption too; it starts
    // hidden.
    FCRules.WeeksInTrendRow = LabeledRow("Weeks in trend:", FCRules.WeeksInTrend);
    FCRules.WeeksInTrendRow->hide();
    l->addWidget(FCRules.WeeksInTrendRow);

    TRankingControls& r = FCRules.Ranking;
    r.Select = new QCheckBox;
    r.Select->setObjectName("RankingSwitch");
    // A plain widget holding every ranking option, so all of them can be shown or hidden at once.
    r.SwitchLayout = new QWidget;
    auto* rl = new QVBoxLayout(r.SwitchLayout);
    rl->setContentsMargins(0, 0, 0, 0);
    r.SelectFallOrClimb = new QComboBox;
    r.SelectFallOrClimb->addItems({"Trend-reversion", "Trend-following"});
    r.AdaptiveStockCounting = new QCheckBox("Adaptive stock counting");
    rl->addWidget(Row({r.SelectFallOrClimb, r.AdaptiveStockCounting}));
    // The short time starts at 1, while the long time below has a minimum of 2.
    r.Short = IntBox(1, 1000, 1, 5);
    rl->addWidget(LabeledRow("Short correlation time", r.Short, 170));
    r.SelectLong = new QCheckBox("Long correlation time");
    // 170 pixels, the same width as the ranking labels, so the long box lines up with the short
    // box above it. The long box starts hidden.
    r.SelectLong->setFixedWidth(170);
    r.Long = IntBox(2, 1000, 2, 5);
    r.Long->hide();
    rl->addWidget(Row({r.SelectLong, r.Long}));
    l->addWidget(LabeledRow("Ranking:", r.Select));
    l->addWidget(r.SwitchLayout);
  }
  col2->addWidget(FExpRules);

  // ---- "Risk reduction"
  FExpRisks = new TExpander("Risk reduction");
  {
    QVBoxLayout* l = FExpRisks->ContentLayout();
    // Portfolio size: 1..100000 picks, starting at 9, step 5.
    FCRisks.PFSize = IntBox(1, 100000, 9, 5);
    l->addWidget(LabeledRow("Sizing (# of picks]:", FCRisks.PFSize));
    FCRisks.HoldingFinite = new QRadioButton("Holding period:");
    FCRisks.HoldingFinite->setFixedWidth(190);
    FCRisks.HoldingPeriod = IntBox(1, 5000, 1, 1);
    FCRisks.HoldingInfinite = new QRadioButton("Hold");
    // An exclusive pair: finite holding (1..5000 weeks) or "Hold". Finite starts checked, so
    // exactly one mode is always set.
    auto* hpGroup = new QButtonGroup(this);
    hpGroup->addButton(FCRisks.HoldingFinite);
    hpGroup->addButton(FCRisks.HoldingInfinite);
    FCRisks.HoldingFinite->setChecked(true);
    l->addWidget(Row(
        {FCRisks.HoldingFinite, FCRisks.HoldingPeriod, Plain("weeks"), FCRisks.HoldingInfinite}));
    FCRisks.Longevity.Select = new QCheckBox;
    // Longevity weeks run from 0 to 10000 and start at 52; the checkbox before them sits in the
    // fixed 190-pixel caption column.
    FCRisks.Longevity.Weeks = IntBox(0, 10000, 52, 5);
    auto* longevityLabel = Plain("Longevity:");
    longevityLabel->setFixedWidth(190);
    l->addWidget(
        Row({longevityLabel, FCRisks.Longevity.Select, FCRisks.Longevity.Weeks, Plain("weeks")}));
    FCRisks.Trade = new QComboBox;
    for (const char* t : TradeText) FCRisks.Trade->addItem(t);
    FCRisks.Trade->setCurrentIndex(0);
    l->addWidget(LabeledRow("Trade:", FCRisks.Trade));
    // A display-only ratio from 0 to 200 with three decimals, starting at 10. Its row widget is
    // kept so the whole line can be shown or hidden.
    FCRisks.HedgeRatio = ReadOnly(RealBox(0, 200, 3, 1, 10));
    FCRisks.loHedged = LabeledRow("short/long ratio [%]:", FCRisks.HedgeRatio);
    l->addWidget(FCRisks.loHedged);
    FCRisks.cbPriceWeighting = new QComboBox;
    for (const char* t : PriceWeightingText) FCRisks.cbPriceWeighting->addItem(t);
    l->addWidget(LabeledRow("Price weighting:", FCRisks.cbPriceWeighting));

    TGPWeightingControls& w = FCRisks.Weighting;
    w.swSwitch = new QCheckBox;
    w.swSwitch->setObjectName("WeightingSwitch");
    l->addWidget(LabeledRow("Optimal weighting:", w.swSwitch));
    // The weighting options share one widget, so they can be toggled together; the left margin of
    // 16 indents them under the switch.
    w.SwitchLayout = new QWidget;
    auto* wl = new QVBoxLayout(w.SwitchLayout);
    wl->setContentsMargins(16, 0, 0, 0);
    w.cbCriterion = new QComboBox;
    FillCriteria(w.cbCriterion);
    wl->addWidget(w.cbCriterion);
    // The low limit is a fraction from 0 to 1 in steps of 0.05, starting at 0.3.
    w.nbLimit = RealBox(0, 1, 2, 0.05, 0.3);
    wl->addWidget(LabeledRow("low limit:", w.nbLimit, 170));
    // The setup period is counted in holding periods, from 1 to 520.
    w.nbSetup = IntBox(1, 520, 1, 5);
    wl->addWidget(LabeledRow("Setup period [in hp]:", w.nbSetup, 170));
    w.edStartDate = ReadOnlyEdit(100);
    w.edStartDate->setObjectName("WeightingStartDate");
    w.btnAutoSelect = new QPushButton("|<");
    w.btnAutoSelect->setFixedWidth(30);
    auto* startLabel = Plain("Start date:");
    startLabel->setFixedWidth(170);
    wl->addWidget(Row({startLabel, w.edStartDate, w.btnAutoSelect}));
    // Starts empty; only code fills in the end date.
    w.lbEndDate = Plain("");
    auto* endLabel = Plain("End date:");
    endLabel->setFixedWidth(170);
    wl->addWidget(Row({endLabel, w.lbEndDate}));
    w.loTechnique = new QWidget;
    auto* tl = new QHBoxLayout(w.loTechnique);
    tl->setContentsMargins(0, 0, 0, 0);
    w.rbLongThenShort = new QRadioButton("First long then short");
    w.rbRankByRank = new QRadioButton("Rank by rank");
    // Exclusive, with "First long then short" checked at the start, so a technique is always
    // chosen.
    auto* techGroup = new QButtonGroup(this);
    techGroup->addButton(w.rbLongThenShort);
    techGroup->addButton(w.rbRankByRank);
    w.rbLongThenShort->setChecked(true);
    tl->addWidget(Plain("Estimation technique:"));
    tl->addWidget(w.rbLongThenShort);
    tl->addWidget(w.rbRankByRank);
    tl->addStretch();
    wl->addWidget(w.loTechnique);
    l->addWidget(w.SwitchLayout);
  }
  col2->addWidget(FExpRisks);
  col2->addStretch();

  // ---- "Back test"
  FExpBacktest = new TExpander("Back test");
  {
    QVBoxLayout* l = FExpBacktest->ContentLayout();
    // The stored investment is a 32-bit integer: the box cannot go beyond it.
    FCBacktest.InitialCapital =
        RealBox(0, std::numeric_limits<std::int32_t>::max(), 0, 5, 48000, 110);
    // The group separator shows 48000 as, for example, 48,000 in the locale's style; with zero
    // decimals the amount stays a whole number.
    FCBacktest.InitialCapital->setGroupSeparatorShown(true);
    l->addWidget(LabeledRow("Investment [$]:", FCBacktest.InitialCapital, 150));
    FCBacktest.cbBenchMark = new QComboBox;
    FCBacktest.cbBenchMark->addItems({"S&P500", "DJIA"});
    l->addWidget(LabeledRow("Benchmark:", FCBacktest.cbBenchMark, 150));
    FCBacktest.LongPos = ReadOnlyEdit(110);
    FCBacktest.ShortPos = ReadOnlyEdit(110);
    FCBacktest.MarginPos = ReadOnlyEdit(110);
    l->addWidget(LabeledRow("Long position:", FCBacktest.LongPos, 150));
    l->addWidget(LabeledRow("Short position:", FCBacktest.ShortPos, 150));
    l->addWidget(LabeledRow("Margin account:", FCBacktest.MarginPos, 150));
    FCBacktest.InitialInvestmentWarning = WarningLabel("Selected minimum trading liquidity is low");
    l->addWidget(FCBacktest.InitialInvestmentWarning);

    // A plain widget holding the timing rows, so the group can be shown or hidden as one; it is
    // stored as gbWorstrun.
    auto* worst = new QWidget;
    FCWorstRun.gbWorstrun = worst;
    auto* wl = new QVBoxLayout(worst);
    wl->setContentsMargins(0, 0, 0, 0);
    FCWorstRun.swSelect = new QCheckBox;
    FCWorstRun.swSelect->setObjectName("WorstRunSwitch");
    wl->addWidget(LabeledRow("Timing:", FCWorstRun.swSelect, 150));
    FCWorstRun.cbCriterion = new QComboBox;
    FillCriteria(FCWorstRun.cbCriterion);
    wl->addWidget(LabeledRow("Investment objective:", FCWorstRun.cbCriterion, 150));
    // Hidden until the worst-run check shows it.
    FCWorstRun.lbWarning = WarningLabel("Ignored: a minimum of 5 holding periods required");
    wl->addWidget(FCWorstRun.lbWarning);
    l->addWidget(worst);

    // In a group box title "&" marks a shortcut key, so "&&" is needed to show a single "&".
    FCBacktest.BrokerBox = new QGroupBox("Broker && tax");
    auto* bl = new QVBoxLayout(FCBacktest.BrokerBox);
    // Every broker and tax field is display-only. The values are set by code, not typed here.
    FCBacktest.TransactionCosts = ReadOnly(RealBox(0, 1000000, 2, 1, 0));
    FCBacktest.DividendTax = ReadOnly(IntBox(0, 100, 0, 1));
    FCBacktest.InitialMargin = ReadOnly(IntBox(0, 1000, 100, 1));
    FCBacktest.BorrowCosts = ReadOnly(RealBox(0, 100, 2, 1, 0));
    FCBacktest.CollateralRatio = ReadOnly(IntBox(0, 1000, 100, 1));
    bl->addWidget(LabeledRow("Commission costs [$]:", FCBacktest.TransactionCosts, 200));
    bl->addWidget(LabeledRow("Dividend tax [%]:", FCBacktest.DividendTax, 200));
    // Margin, borrowing and collateral are kept as whole rows, so each can be shown or hidden with
    // its caption.
    FCBacktest.InitialMarginRow =
        LabeledRow("Initial Margin Requirement [%]:", FCBacktest.InitialMargin, 200);
    FCBacktest.BorrowCostsRow =
        LabeledRow("Stock borrowing costs [%]:", FCBacktest.BorrowCosts, 200);
    FCBacktest.CollateralRatioRow =
        LabeledRow("Share collateral ratio [%]:", FCBacktest.CollateralRatio, 200);
    bl->addWidget(FCBacktest.InitialMarginRow);
    bl->addWidget(FCBacktest.BorrowCostsRow);
    bl->addWidget(FCBacktest.CollateralRatioRow);
    l->addWidget(FCBacktest.BrokerBox);
  }
  col3->addWidget(FExpBacktest);

  // ---- "Stocks summary"
  FExpSummary = new TExpander("Stocks summary");
  {
    // The form goes straight into the expander's content layout, with no group box around it,
    // unlike the watch-list summary.
    auto* form = new QFormLayout;
    FCSummary.Listed = ReadOnlyInt();
    FCSummary.Active = ReadOnlyInt();
    FCSummary.ADR = ReadOnlyInt();
    FCSummary.Inactive = ReadOnlyInt();
    FCSummary.NoData = ReadOnlyInt();
    FCSummary.TimeOuts = ReadOnlyInt();
    form->addRow(Plain("Listed stocks:"), FCSummary.Listed);
    form->addRow(Plain("Active:"), FCSummary.Active);
    form->addRow(Plain("ADR (American Depositary Receipt):"), FCSummary.ADR);
    form->addRow(Plain("Inactive:"), FCSummary.Inactive);
    form->addRow(Plain("No historical data:"), FCSummary.NoData);
    form->addRow(Plain("Update error (timeout):"), FCSummary.TimeOuts);
    FExpSummary->ContentLayout()->addLayout(form);
  }
  col3->addWidget(FExpSummary);
  col3->addStretch();
}

}  // namespace orv
