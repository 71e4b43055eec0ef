// The game plan tab's sections: their captions, ranges, steps and defaults,
// and how each fills and reads its part of the plan.
#include "editors/GameplanPanels.h"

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
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "editors/CheckedListboxItems.h"
#include "editors/Expander.h"
#include "editors/KovoSelectRange.h"
#include "store/Broker.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// Integer spin box factory. Keyboard tracking is off, so valueChanged fires when editing finishes
// or on arrow steps, not on every typed digit.
QSpinBox* IntBox(int AMin, int AMax, int AValue, int AStep, int AWidth = 70) {
  auto* box = new QSpinBox;
  box->setRange(AMin, AMax);
  box->setSingleStep(AStep);
  box->setValue(AValue);
  box->setKeyboardTracking(false);
  box->setMinimumWidth(AWidth);
  return box;
}

// Builds a display-only counter from 0 to 100000, with no arrows and no focus, so it can be
// neither edited nor tabbed into. Larger values are clamped to the top of the range.
QSpinBox* ReadOnlyInt(int AWidth = 70) {
  QSpinBox* box = IntBox(0, 100000, 0, 1, AWidth);
  box->setReadOnly(true);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// The decimals are set before the range and value because QDoubleSpinBox rounds both to its
// current decimals. A value of 0.125 set under the default two decimals would become 0.13.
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

// Turns an existing spin box into a display field in the same way as ReadOnlyInt, keeping its
// range and decimals.
template <class T>
T* ReadOnly(T* ABox) {
  ABox->setReadOnly(true);
  ABox->setButtonSymbols(QAbstractSpinBox::NoButtons);
  ABox->setFocusPolicy(Qt::NoFocus);
  return ABox;
}

QLineEdit* ReadOnlyEdit(int AWidth) {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  edit->setFixedWidth(AWidth);
  return edit;
}

// Red bold message label that starts hidden until a caller shows it. Plain text keeps the
// message's characters from being read as markup.
QLabel* WarningLabel(const QString& AText) {
  auto* label = new QLabel(AText);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet("color: red; font-weight: bold;");
  label->hide();
  return label;
}

QLabel* Plain(const QString& AText) {
  auto* label = new QLabel(AText);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A row of widgets in a widget of its own, so that it shows and hides as one.
QWidget* Row(std::initializer_list<QWidget*> AWidgets, bool AStretch = true) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : AWidgets) layout->addWidget(w);
  // The trailing stretch packs the widgets to the left; pass false to let them share the full
  // width.
  if (AStretch) layout->addStretch();
  return row;
}

// The caption gets a fixed width, 190 by default, so the controls of successive rows line up in
// one column.
QWidget* LabeledRow(const QString& ACaption, QWidget* AControl, int ALabelWidth = 190) {
  QLabel* label = Plain(ACaption);
  label->setFixedWidth(ALabelWidth);
  return Row({label, AControl});
}

void FillCriteria(QComboBox* AList) {
  // Entries follow OptimizeCriterionLongText in order; SetControls and GetControls use the combo
  // index as the stored criterion value in both directions.
  for (const char* text : OptimizeCriterionLongText) AList->addItem(text);
  AList->setCurrentIndex(0);
}

QString DateText(TTradeDate ADate) {
  // An invalid date shows as an empty field.
  return ADate.IsValid() ? QString::fromStdString(ADate.AsDateString()) : QString();
}

TTradeDate ParseDate(const QLineEdit* AEdit) {
  // Reverses DateText. Dates shown in the read-only fields are parsed back from their text, so the
  // fields themselves hold these dates between SetControls and GetControls.
  return TTradeDate::DateStringToDate(AEdit->text().toStdString(), ' ');
}

// "1,234" whatever the user's locale.
QString Money(double AValue) {
  // Rounded to whole units with US group separators, so 48000.6 shows as "48,001".
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(AValue, 'f', 0);
}

// A combo box with no selection reports -1; clamping to 0 maps that to the first enum value
// instead of casting -1.
template <class T>
T Index(const QComboBox* AList) {
  return static_cast<T>(std::max(0, AList->currentIndex()));
}

}  // namespace

// ---------------------------------------------------------------- watch list

TGPWatchlistPanel::TGPWatchlistPanel(TPMDatabase& ADb) : FDb(ADb) {
  // These header widgets are created here, but AddHeaderTo places them in a layout that belongs to
  // the caller.
  FC.edWatchlist = ReadOnlyEdit(180);
  FC.nbWLSizeFiltered = ReadOnlyInt(60);
  FC.rrFilterWarning = new QLabel;
  FC.rrFilterWarning->setFixedSize(12, 12);
  // A 12-pixel orange dot (radius 6) that stays hidden until ShowSize finds the screener switched
  // on.
  FC.rrFilterWarning->setStyleSheet("background: orange; border-radius: 6px;");
  FC.rrFilterWarning->hide();

  FC.expWL = new TExpander("Watchlist details");
  {
    QVBoxLayout* l = FC.expWL->ContentLayout();
    FC.rbWL = new QRadioButton;
    FC.cbSelect = new QComboBox;
    FC.cbSelect->setObjectName("WatchlistSelect");
    FC.cbSelect->setMinimumWidth(200);
    FC.btnWLEdit = new QPushButton("edit");
    l->addWidget(Row({FC.rbWL, FC.cbSelect, FC.btnWLEdit}));
    FC.rbGWL = new QRadioButton(" General watchlist");
    l->addWidget(FC.rbGWL);
    // The group is parented to the expander so it lives as long as the section. It makes the
    // specific-list and general-list buttons exclusive.
    auto* group = new QButtonGroup(FC.expWL);
    group->addButton(FC.rbWL);
    group->addButton(FC.rbGWL);
    FC.rbWL->setChecked(true);
    FC.cbNotActive = new QCheckBox("Include inactive stocks");
    l->addWidget(FC.cbNotActive);
    auto* summary = new QGroupBox("Summary");
    auto* form = new QFormLayout(summary);
    FC.nbWLSize = ReadOnlyInt();
    FC.nbActive = ReadOnlyInt();
    FC.nbNotActive = ReadOnlyInt();
    FC.nbNoData = ReadOnlyInt();
    form->addRow(Plain("Size:"), FC.nbWLSize);
    form->addRow(Plain("Active"), FC.nbActive);
    form->addRow(Plain("Not active"), FC.nbNotActive);
    form->addRow(Plain("No data"), FC.nbNoData);
    l->addWidget(summary);
  }

  FC.expWLFilter = new TExpander("Watchlist screener");
  {
    FC.cbFilters = new QCheckBox;
    FC.cbFilters->setObjectName("ScreenerSwitch");
    FC.expWLFilter->SetHeaderWidget(FC.cbFilters);
    QVBoxLayout* l = FC.expWLFilter->ContentLayout();
    // Each call appends a caption and a list box at least 90 pixels high, so sectors, exchanges
    // and securities appear in call order.
    auto list = [l](const QString& ACaption) {
      l->addWidget(Plain(ACaption));
      auto* box = new QListWidget;
      box->setMinimumHeight(90);
      l->addWidget(box);
      return box;
    };
    FC.lbGWLSectors = list("Sectors:");
    FC.lbGWLExchanges = list("Exchanges:");
    FC.lbGWLSecurities = list("Securities:");
  }

  // The item helpers need their list boxes to exist first. They are reparented to the screener
  // section so Qt deletes them together with it.
  FExchangeItems = new TExchangeListboxItems(FDb, FC.lbGWLExchanges);
  FSectorItems = new TSectorListboxItems(FDb, FC.lbGWLSectors);
  FSecurityItems = new TSecurityListboxItems(FDb, FC.lbGWLSecurities);
  for (TCheckedListboxItems* items : {FExchangeItems, FSectorItems, FSecurityItems}) {
    items->setParent(FC.expWLFilter);
    // Initialize fills each box; OnChange only forwards to OnFilterChange, which may be unset and
    // is checked before the call.
    items->Initialize();
    items->OnChange = [this] {
      if (OnFilterChange) OnFilterChange();
    };
  }
  // Toggling inactive stocks or the screener switch also counts as a filter change. The expander
  // is the connection context, so these links end with the section.
  for (QCheckBox* box : {FC.cbNotActive, FC.cbFilters})
    QObject::connect(box, &QCheckBox::toggled, FC.expWLFilter, [this] {
      if (OnFilterChange) OnFilterChange();
    });
}

void TGPWatchlistPanel::AddHeaderTo(QHBoxLayout* AHeader) const {
  AHeader->addWidget(Plain("Watchlist"));
  AHeader->addWidget(FC.edWatchlist);
  AHeader->addWidget(FC.nbWLSizeFiltered);
  AHeader->addWidget(FC.rrFilterWarning);
}

void TGPWatchlistPanel::FillList() {
  TStringNumberList items;
  FDb.GetNames(items, TDBTables::dtWatchLists, "Name");
  FC.cbSelect->clear();
  for (int i = 0; i < items.Count(); ++i)
    FC.cbSelect->addItem(QString::fromStdString(items.Strings(i)), items.Numbers(i));
  // After a refill nothing is selected; SetControls picks the entry afterwards.
  FC.cbSelect->setCurrentIndex(-1);
}

void TGPWatchlistPanel::SetControls(const TGPWatchlist& AWatchlist) {
  // findData returns -1 when the stored id is not in the list, which clears the selection instead
  // of leaving the previous one.
  FC.cbSelect->setCurrentIndex(FC.cbSelect->findData(AWatchlist.id));
  FSectorItems->SetSelection(AWatchlist.Filters.Sectors);
  FExchangeItems->SetSelection(AWatchlist.Filters.Exchanges);
  FSecurityItems->SetSelection(AWatchlist.Filters.Securities);
  FC.cbFilters->setChecked(AWatchlist.FiltersSelected);
  FC.cbNotActive->setChecked(AWatchlist.IncludeNotActive);
  FC.rbWL->setChecked(!AWatchlist.GWLSelected);
  FC.rbGWL->setChecked(AWatchlist.GWLSelected);
  // The combo box is enabled only when the plan uses a specific watch list rather than the general
  // one.
  FC.cbSelect->setEnabled(!AWatchlist.GWLSelected);
}

void TGPWatchlistPanel::GetControls(TFGameplans& APlan) const {
  TGPWatchlist& wl = APlan.Watchlist;
  // With no selection the id is 0, and an id of 0 also leaves WatchlistName empty below.
  wl.id = FC.cbSelect->currentIndex() >= 0 ? FC.cbSelect->currentData().toInt() : 0;
  // Sector and exchange selections are cast to 16 bits for the filter fields, so any higher bits
  // are dropped; securities are stored as returned.
  wl.Filters.Sectors = static_cast<std::uint16_t>(FSectorItems->GetSelection());
  wl.Filters.Exchanges = static_cast<std::uint16_t>(FExchangeItems->GetSelection());
  wl.Filters.Securities = FSecurityItems->GetSelection();
  wl.FiltersSelected = FC.cbFilters->isChecked();
  wl.IncludeNotActive = FC.cbNotActive->isChecked();
  wl.GWLSelected = FC.rbGWL->isChecked();
  APlan.WatchlistName = wl.id > 0 ? FC.cbSelect->currentText().toStdString() : std::string();
}

void TGPWatchlistPanel::ShowSize(int ASize) {
  FC.nbWLSizeFiltered->setValue(ASize);
  // The dot follows only the screener switch, whatever the size shown.
  FC.rrFilterWarning->setVisible(FC.cbFilters->isChecked());
}

void TGPWatchlistPanel::ShowSummary(const QString& AName, const TWatchlistSummary& ASummary) {
  // The name goes to the header field, while the counts fill the Summary group inside the details
  // section.
  FC.edWatchlist->setText(AName);
  FC.nbWLSize->setValue(ASummary[wsSize]);
  FC.nbActive->setValue(ASummary[wsActive]);
  FC.nbNotActive->setValue(ASummary[wsNotActive]);
  FC.nbNoData->setValue(ASummary[wsNoData]);
}

void TGPWatchlistPanel::ClearFilters() {
  // Only sectors and exchanges are cleared; the securities list keeps its selection.
  FExchangeItems->Clear();
  FSectorItems->Clear();
}

void TGPWatchlistPanel::InitializeFilters() {
  // Unlike ClearFilters, this refills all three lists, securities included.
  for (TCheckedListboxItems* items : {FExchangeItems, FSectorItems, FSecurityItems})
    items->Initialize();
}

// ---------------------------------------------------------------- rules and ranking

TGPRulesPanel::TGPRulesPanel() {
  FExpander = new TExpander("Screening rules and ranking");
  QVBoxLayout* l = FExpander->ContentLayout();
  // The range controls are created without a parent and are adopted by the rows added below.
  // Liquidity and prices range from 0 to 1000000; MAR runs from -10 to 10 with one decimal in
  // steps of 0.1; trend takes integers from -100 to 100.
  FC.ADTL = new TKovoSelectRange(nullptr, kvReal, 0, 1000000);
  FC.USP = new TKovoSelectRange(nullptr, kvReal, 0, 1000000);
  FC.ASP = new TKovoSelectRange(nullptr, kvReal, 0, 1000000);
  FC.MAR = new TKovoSelectRange(nullptr, kvReal, -10, 10);
  FC.MAR->SetDecimalDigits(1);
  FC.MAR->SetVertIncrement(0.1);
  FC.Trend = new TKovoSelectRange(nullptr, kvInteger, -100, 100);
  l->addWidget(LabeledRow("Trading liquidity [M$]:", FC.ADTL));
  l->addWidget(LabeledRow("Historical share price [$]:", FC.USP));
  l->addWidget(LabeledRow("Adjusted share price:", FC.ASP));
  l->addWidget(LabeledRow("Reward/risk (MAR):", FC.MAR));
  l->addWidget(LabeledRow("Trend [%]:", FC.Trend));
  // Weeks in trend, 1 to 1000 in steps of 5, is hidden until the trend range is selected.
  FC.WeeksInTrend = IntBox(1, 1000, 1, 5);
  FC.WeeksInTrendRow = LabeledRow("Weeks in trend:", FC.WeeksInTrend);
  FC.WeeksInTrendRow->hide();
  l->addWidget(FC.WeeksInTrendRow);

  TRankingControls& r = FC.Ranking;
  r.Select = new QCheckBox;
  r.Select->setObjectName("RankingSwitch");
  // SwitchLayout gathers the ranking options so SetControls can enable or disable them together
  // according to the ranking flag.
  r.SwitchLayout = new QWidget;
  auto* rl = new QVBoxLayout(r.SwitchLayout);
  rl->setContentsMargins(0, 0, 0, 0);
  r.SelectFallOrClimb = new QComboBox;
  // Index 0 is trend-reversion and stands for Fallers; SetControls and GetControls both depend on
  // this order.
  r.SelectFallOrClimb->addItems({"Trend-reversion", "Trend-following"});
  r.AdaptiveStockCounting = new QCheckBox("Adaptive stock counting");
  rl->addWidget(Row({r.SelectFallOrClimb, r.AdaptiveStockCounting}));
  r.Short = IntBox(1, 1000, 1, 5);
  rl->addWidget(LabeledRow("Short correlation time", r.Short, 170));
  r.SelectLong = new QCheckBox("Long correlation time");
  r.SelectLong->setFixedWidth(170);
  // The long correlation time has a minimum of 2 and stays hidden until its check box is ticked.
  r.Long = IntBox(2, 1000, 2, 5);
  r.Long->hide();
  rl->addWidget(Row({r.SelectLong, r.Long}));
  l->addWidget(LabeledRow("Ranking:", r.Select));
  l->addWidget(r.SwitchLayout);

  // These links handle user changes; SetControls sets the same visibility directly from the stored
  // flags.
  FC.Trend->OnSelectChange = [this] { FC.WeeksInTrendRow->setVisible(FC.Trend->IsSelected()); };
  QObject::connect(r.SelectLong, &QCheckBox::toggled, r.Long,
                   [this](bool AOn) { FC.Ranking.Long->setVisible(AOn); });
}

void TGPRulesPanel::SetControls(const TGPRules& ARules) {
  FC.ADTL->SetValues(ARules.ADTL);
  FC.USP->SetValues(ARules.USP);
  FC.ASP->SetValues(ARules.ASP);
  FC.MAR->SetValues(ARules.MAR);
  FC.Trend->SetValues(ARules.TREND);
  FC.WeeksInTrendRow->setVisible(ARules.TREND.IsSelected);
  FC.WeeksInTrend->setValue(ARules.WeeksInTrend);
  const TSurvivalTurns& ranking = ARules.SurvivalTurns;
  TRankingControls& r = FC.Ranking;
  r.AdaptiveStockCounting->setChecked(ranking.AdaptiveStockCounting);
  // Fallers maps to index 0, the reverse of GetControls.
  r.SelectFallOrClimb->setCurrentIndex(ranking.Fallers ? 0 : 1);
  r.Select->setChecked(ranking.IsSelected);
  // The ranking options are greyed out while ranking is off.
  r.SwitchLayout->setEnabled(ranking.IsSelected);
  r.Short->setValue(ranking.Short);
  r.Long->setValue(ranking.Long);
  r.SelectLong->setChecked(ranking.LongSelected);
  r.Long->setVisible(ranking.LongSelected);
}

void TGPRulesPanel::GetControls(TGPRules& ARules) const {
  ARules.ADTL = FC.ADTL->Values();
  ARules.USP = FC.USP->Values();
  ARules.ASP = FC.ASP->Values();
  ARules.MAR = FC.MAR->Values();
  ARules.TREND = FC.Trend->Values();
  ARules.WeeksInTrend = FC.WeeksInTrend->value();
  TSurvivalTurns& ranking = ARules.SurvivalTurns;
  const TRankingControls& r = FC.Ranking;
  ranking.IsSelected = r.Select->isChecked();
  ranking.Fallers = r.SelectFallOrClimb->currentIndex() == 0;
  ranking.AdaptiveStockCounting = r.AdaptiveStockCounting->isChecked();
  ranking.Short = r.Short->value();
  ranking.LongSelected = r.SelectLong->isChecked();
  ranking.Long = r.Long->value();
}

void TGPRulesPanel::RefuseMAR() {
  // With the switch's signals blocked no toggled handler runs, so the panel is disabled here
  // directly to match the unchecked switch.
  const QSignalBlocker block(FC.MAR->Switch());
  FC.MAR->Switch()->setChecked(false);
  FC.MAR->Panel()->setEnabled(false);
}

void TGPRulesPanel::KeepRanking() {
  // The switch is forced back on without emitting toggled, so no handler reacts to the forced
  // value.
  const QSignalBlocker block(FC.Ranking.Select);
  FC.Ranking.Select->setChecked(true);
}

// ---------------------------------------------------------------- risks

TGPRisksPanel::TGPRisksPanel() {
  FExpander = new TExpander("Risk reduction");
  QVBoxLayout* l = FExpander->ContentLayout();
  // Portfolio size runs from 1 to 100000 in steps of 5, with 9 picks by default.
  FC.PFSize = IntBox(1, 100000, 9, 5);
  l->addWidget(LabeledRow("Sizing (# of picks]:", FC.PFSize));
  FC.HoldingFinite = new QRadioButton("Holding period:");
  FC.HoldingFinite->setFixedWidth(190);
  FC.HoldingPeriod = IntBox(1, 5000, 1, 1);
  FC.HoldingInfinite = new QRadioButton("Hold");
  // Finite and infinite holding are exclusive; the group belongs to the expander.
  auto* hpGroup = new QButtonGroup(FExpander);
  hpGroup->addButton(FC.HoldingFinite);
  hpGroup->addButton(FC.HoldingInfinite);
  FC.HoldingFinite->setChecked(true);
  l->addWidget(Row({FC.HoldingFinite, FC.HoldingPeriod, Plain("weeks"), FC.HoldingInfinite}));
  FC.Longevity.Select = new QCheckBox;
  // Longevity in weeks, 52 by default. Its enabled state follows the check box, through the
  // connection at the end of the constructor and through SetControls.
  FC.Longevity.Weeks = IntBox(0, 10000, 52, 5);
  auto* longevityLabel = Plain("Longevity:");
  longevityLabel->setFixedWidth(190);
  l->addWidget(Row({longevityLabel, FC.Longevity.Select, FC.Longevity.Weeks, Plain("weeks")}));
  FC.Trade = new QComboBox;
  // Entries follow TradeText, so the combo index is the TTrade value that Trade() returns.
  for (const char* t : TradeText) FC.Trade->addItem(t);
  FC.Trade->setCurrentIndex(0);
  l->addWidget(LabeledRow("Trade:", FC.Trade));
  // Hedge ratio in percent, 0 to 200 with three decimals and read-only here; HedgeRatio() returns
  // it as a fraction, so 10 gives 0.1.
  FC.HedgeRatio = ReadOnly(RealBox(0, 200, 3, 1, 10));
  FC.loHedged = LabeledRow("short/long ratio [%]:", FC.HedgeRatio);
  l->addWidget(FC.loHedged);
  FC.cbPriceWeighting = new QComboBox;
  for (const char* t : PriceWeightingText) FC.cbPriceWeighting->addItem(t);
  l->addWidget(LabeledRow("Price weighting:", FC.cbPriceWeighting));

  TGPWeightingControls& w = FC.Weighting;
  w.swSwitch = new QCheckBox;
  w.swSwitch->setObjectName("WeightingSwitch");
  l->addWidget(LabeledRow("Optimal weighting:", w.swSwitch));
  w.SwitchLayout = new QWidget;
  auto* wl = new QVBoxLayout(w.SwitchLayout);
  wl->setContentsMargins(16, 0, 0, 0);
  w.cbCriterion = new QComboBox;
  FillCriteria(w.cbCriterion);
  wl->addWidget(w.cbCriterion);
  // The low limit is shown as a fraction from 0 to 1, while the plan stores hundredths: 0.3 here
  // is stored as 30.
  w.nbLimit = RealBox(0, 1, 2, 0.05, 0.3);
  wl->addWidget(LabeledRow("low limit:", w.nbLimit, 170));
  // Setup period of 1 to 520, counted in holding periods.
  w.nbSetup = IntBox(1, 520, 1, 5);
  wl->addWidget(LabeledRow("Setup period [in hp]:", w.nbSetup, 170));
  w.edStartDate = ReadOnlyEdit(100);
  w.edStartDate->setObjectName("WeightingStartDate");
  w.btnAutoSelect = new QPushButton("|<");
  w.btnAutoSelect->setFixedWidth(30);
  auto* startLabel = Plain("Start date:");
  startLabel->setFixedWidth(170);
  wl->addWidget(Row({startLabel, w.edStartDate, w.btnAutoSelect}));
  w.lbEndDate = Plain("");
  auto* endLabel = Plain("End date:");
  endLabel->setFixedWidth(170);
  wl->addWidget(Row({endLabel, w.lbEndDate}));
  // The estimation technique row is a widget of its own so ShowTrade can show it only for
  // long-short trading.
  w.loTechnique = new QWidget;
  auto* tl = new QHBoxLayout(w.loTechnique);
  tl->setContentsMargins(0, 0, 0, 0);
  w.rbLongThenShort = new QRadioButton("First long then short");
  w.rbRankByRank = new QRadioButton("Rank by rank");
  auto* techGroup = new QButtonGroup(FExpander);
  techGroup->addButton(w.rbLongThenShort);
  techGroup->addButton(w.rbRankByRank);
  w.rbLongThenShort->setChecked(true);
  tl->addWidget(Plain("Estimation technique:"));
  tl->addWidget(w.rbLongThenShort);
  tl->addWidget(w.rbRankByRank);
  tl->addStretch();
  wl->addWidget(w.loTechnique);
  l->addWidget(w.SwitchLayout);

  QObject::connect(FC.Longevity.Select, &QCheckBox::toggled, FC.Longevity.Weeks,
                   [this](bool AOn) { FC.Longevity.Weeks->setEnabled(AOn); });
}

void TGPRisksPanel::SetControls(const TGPRisks& ARisks) {
  FC.PFSize->setValue(ARisks.PFSize);
  FC.HoldingPeriod->setValue(ARisks.HoldingPeriodWeeks);
  FC.HoldingFinite->setChecked(!ARisks.HoldingInfinite);
  FC.HoldingInfinite->setChecked(ARisks.HoldingInfinite);
  // The period box is disabled when holding is infinite; both radio buttons are set explicitly.
  FC.HoldingPeriod->setEnabled(!ARisks.HoldingInfinite);
  FC.Longevity.Select->setChecked(ARisks.Longevity.IsSelected);
  FC.Longevity.Weeks->setValue(ARisks.Longevity.Weeks);
  FC.Longevity.Weeks->setEnabled(ARisks.Longevity.IsSelected);
  FC.Trade->setCurrentIndex(ARisks.Trade);
  FC.HedgeRatio->setValue(ARisks.HedgeRatio);
  FC.cbPriceWeighting->setCurrentIndex(ARisks.PriceWeighting);
  const TGPWeighting& w = ARisks.Weighting;
  TGPWeightingControls& cw = FC.Weighting;
  // A stored threshold of 30 shows as 0.30.
  cw.nbLimit->setValue(w.Threshold / 100.0);
  cw.cbCriterion->setCurrentIndex(w.Criterion);
  cw.rbLongThenShort->setChecked(w.LongThenShort);
  cw.rbRankByRank->setChecked(!w.LongThenShort);
  cw.edStartDate->setText(DateText(w.StartDate));
  // Without a start date there is no set-up period to end.
  cw.lbEndDate->setText(w.StartDate.IsValid() ? DateText(ARisks.WeightingEndDate()) : QString());
  cw.nbSetup->setValue(w.LearningPeriodHPs);
  cw.swSwitch->setChecked(w.IsSelected);
  cw.SwitchLayout->setEnabled(w.IsSelected);
}

void TGPRisksPanel::GetControls(TGPRisks& ARisks) const {
  ARisks.PFSize = FC.PFSize->value();
  ARisks.HoldingPeriodWeeks = FC.HoldingPeriod->value();
  ARisks.HoldingInfinite = FC.HoldingInfinite->isChecked();
  ARisks.Longevity.IsSelected = FC.Longevity.Select->isChecked();
  ARisks.Longevity.Weeks = FC.Longevity.Weeks->value();
  ARisks.Trade = Trade();
  // Rounded to whole percent for storage, so the decimals shown are not kept: 12.6 is stored as
  // 13.
  ARisks.HedgeRatio = static_cast<std::int32_t>(std::lround(FC.HedgeRatio->value()));
  ARisks.PriceWeighting = Index<TPriceWeighting>(FC.cbPriceWeighting);
  TGPWeighting& w = ARisks.Weighting;
  const TGPWeightingControls& cw = FC.Weighting;
  w.IsSelected = cw.swSwitch->isChecked();
  // Rounding rather than truncating keeps 0.3 * 100, which is slightly below 30 in floating point,
  // from being stored as 29.
  w.Threshold = static_cast<std::int32_t>(std::lround(cw.nbLimit->value() * 100));
  w.Criterion = Index<TOptimizeCriterion>(cw.cbCriterion);
  w.LongThenShort = cw.rbLongThenShort->isChecked();
  w.LearningPeriodHPs = cw.nbSetup->value();
}

TTrade TGPRisksPanel::Trade() const { return Index<TTrade>(FC.Trade); }

double TGPRisksPanel::HedgeRatio() const { return FC.HedgeRatio->value() / 100.0; }

void TGPRisksPanel::ShowTrade(TTrade ATrade) {
  // Only long-short trading shows the hedge ratio and the estimation technique.
  const bool hedged = ATrade == ttLongShort;
  FC.loHedged->setVisible(hedged);
  FC.Weighting.loTechnique->setVisible(hedged);
}

void TGPRisksPanel::ShowWeightingEndDate(TTradeDate ADate) {
  FC.Weighting.lbEndDate->setText(DateText(ADate));
}

void TGPRisksPanel::SetTradeQuietly(int ATrade) {
  // The trade is changed without emitting currentIndexChanged, so no connected handler treats it
  // as a user edit.
  const QSignalBlocker block(FC.Trade);
  FC.Trade->setCurrentIndex(ATrade);
}

void TGPRisksPanel::KeepFiniteHolding() {
  // Both buttons are blocked because checking one unchecks the other through the group, which
  // would otherwise emit toggled on both.
  const QSignalBlocker b1(FC.HoldingFinite), b2(FC.HoldingInfinite);
  FC.HoldingFinite->setChecked(true);
}

void TGPRisksPanel::RefuseWeighting() {
  // Unchecked silently; unlike RefuseMAR, the options panel's enabled state is left as it is.
  const QSignalBlocker block(FC.Weighting.swSwitch);
  FC.Weighting.swSwitch->setChecked(false);
}

// ---------------------------------------------------------------- back test

TGPBacktestPanel::TGPBacktestPanel() {
  // The period widgets are built here but placed in the caller's header by AddPeriodTo; the
  // start-date warning starts hidden.
  FC.StartDate = ReadOnlyEdit(100);
  FC.StartDate->setObjectName("BacktestStartDate");
  FC.SelectStartDate = new QPushButton("|<");
  FC.SelectStartDate->setFixedWidth(30);
  FC.EndDate = ReadOnlyEdit(100);
  FC.EndDate->setObjectName("BacktestEndDate");
  FC.SelectEndDate = new QPushButton(">|");
  FC.SelectEndDate->setFixedWidth(30);
  FC.StartDateError = WarningLabel("Warning: overlap setup and validiation period");

  FExpander = new TExpander("Back test");
  QVBoxLayout* l = FExpander->ContentLayout();
  // The stored investment is a 32-bit integer: the box cannot go beyond it.
  FC.InitialCapital = RealBox(0, std::numeric_limits<std::int32_t>::max(), 0, 5, 48000, 110);
  // No decimals, but group separators, for whole-dollar amounts up to the 32-bit limit.
  FC.InitialCapital->setGroupSeparatorShown(true);
  l->addWidget(LabeledRow("Investment [$]:", FC.InitialCapital, 150));
  FC.cbBenchMark = new QComboBox;
  // The combo index is the stored TBenchMark value: 0 for S&P500, 1 for DJIA.
  FC.cbBenchMark->addItems({"S&P500", "DJIA"});
  l->addWidget(LabeledRow("Benchmark:", FC.cbBenchMark, 150));
  FC.LongPos = ReadOnlyEdit(110);
  FC.ShortPos = ReadOnlyEdit(110);
  FC.MarginPos = ReadOnlyEdit(110);
  l->addWidget(LabeledRow("Long position:", FC.LongPos, 150));
  l->addWidget(LabeledRow("Short position:", FC.ShortPos, 150));
  l->addWidget(LabeledRow("Margin account:", FC.MarginPos, 150));
  FC.InitialInvestmentWarning = WarningLabel("Selected minimum trading liquidity is low");
  l->addWidget(FC.InitialInvestmentWarning);

  // The worst-run controls live in a widget of their own, exposed through gbWorstrun, so the whole
  // block can be handled as one.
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
  FCWorstRun.lbWarning = WarningLabel("Ignored: a minimum of 5 holding periods required");
  wl->addWidget(FCWorstRun.lbWarning);
  l->addWidget(worst);

  FC.BrokerBox = new QGroupBox("Broker && tax");
  auto* bl = new QVBoxLayout(FC.BrokerBox);
  // Broker values are display-only and are filled by ShowBroker.
  FC.TransactionCosts = ReadOnly(RealBox(0, 1000000, 2, 1, 0));
  FC.DividendTax = ReadOnly(IntBox(0, 100, 0, 1));
  FC.InitialMargin = ReadOnly(IntBox(0, 1000, 100, 1));
  FC.BorrowCosts = ReadOnly(RealBox(0, 100, 2, 1, 0));
  FC.CollateralRatio = ReadOnly(IntBox(0, 1000, 100, 1));
  bl->addWidget(LabeledRow("Commission costs [$]:", FC.TransactionCosts, 200));
  bl->addWidget(LabeledRow("Dividend tax [%]:", FC.DividendTax, 200));
  FC.InitialMarginRow = LabeledRow("Initial Margin Requirement [%]:", FC.InitialMargin, 200);
  FC.BorrowCostsRow = LabeledRow("Stock borrowing costs [%]:", FC.BorrowCosts, 200);
  FC.CollateralRatioRow = LabeledRow("Share collateral ratio [%]:", FC.CollateralRatio, 200);
  // These three rows are kept as members so ShowTrade can hide the ones that do not apply to the
  // trade type.
  bl->addWidget(FC.InitialMarginRow);
  bl->addWidget(FC.BorrowCostsRow);
  bl->addWidget(FC.CollateralRatioRow);
  l->addWidget(FC.BrokerBox);
}

QVBoxLayout* TGPBacktestPanel::Content() const { return FExpander->ContentLayout(); }

void TGPBacktestPanel::AddPeriodTo(QHBoxLayout* AHeader) const {
  AHeader->addWidget(Plain("From"));
  AHeader->addWidget(FC.StartDate);
  AHeader->addWidget(FC.SelectStartDate);
  AHeader->addWidget(Plain("to"));
  AHeader->addWidget(FC.EndDate);
  AHeader->addWidget(FC.SelectEndDate);
  AHeader->addWidget(FC.StartDateError);
}

void TGPBacktestPanel::SetControls(const TGPBacktest& ABacktest) {
  // The dates go through the read-only fields, which StartDate and EndDate later parse back.
  ShowStartDate(ABacktest.Start_Date);
  ShowEndDate(ABacktest.End_Date);
  FC.InitialCapital->setValue(ABacktest.InitialCapital);
  FC.cbBenchMark->setCurrentIndex(ABacktest.Benchmark);
}

void TGPBacktestPanel::GetControls(TGPBacktest& ABacktest) const {
  ABacktest.InitialCapital = InitialCapital();
  ABacktest.Start_Date = StartDate();
  ABacktest.End_Date = EndDate();
  ABacktest.Benchmark = Index<TBenchMark>(FC.cbBenchMark);
}

void TGPBacktestPanel::SetWorstRun(const TGPWorstRun& AWorstRun) {
  FCWorstRun.swSelect->setChecked(AWorstRun.IsSelected);
  FCWorstRun.cbCriterion->setCurrentIndex(AWorstRun.Criterion);
  // The criterion box is enabled only while timing is switched on.
  FCWorstRun.cbCriterion->setEnabled(AWorstRun.IsSelected);
}

void TGPBacktestPanel::GetWorstRun(TGPWorstRun& AWorstRun) const {
  AWorstRun.IsSelected = FCWorstRun.swSelect->isChecked();
  AWorstRun.Criterion = Index<TOptimizeCriterion>(FCWorstRun.cbCriterion);
}

TTradeDate TGPBacktestPanel::StartDate() const { return ParseDate(FC.StartDate); }

TTradeDate TGPBacktestPanel::EndDate() const { return ParseDate(FC.EndDate); }

void TGPBacktestPanel::ShowStartDate(TTradeDate ADate) { FC.StartDate->setText(DateText(ADate)); }

void TGPBacktestPanel::ShowEndDate(TTradeDate ADate) { FC.EndDate->setText(DateText(ADate)); }

std::int32_t TGPBacktestPanel::InitialCapital() const {
  // Rounded to the nearest whole dollar; because the box's maximum is the 32-bit limit, the cast
  // stays in range.
  return static_cast<std::int32_t>(std::llround(FC.InitialCapital->value()));
}

void TGPBacktestPanel::ShowBroker(const TFBroker& ABroker) {
  // Ampersands in the broker name are doubled so the group box title shows them literally instead
  // of as mnemonic markers.
  FC.BrokerBox->setTitle(QString::fromStdString("Broker: " + ABroker.Name).replace("&", "&&"));
  FC.InitialMargin->setValue(ABroker.InitialMarginRequirement);
  FC.TransactionCosts->setValue(ABroker.TransactionCosts);
  FC.BorrowCosts->setValue(ABroker.StockBorrowingCosts);
  FC.DividendTax->setValue(ABroker.DividendTax);
  FC.CollateralRatio->setValue(ABroker.ShareCollateralRatio);
}

void TGPBacktestPanel::ShowTrade(TTrade ATrade) {
  // The collateral ratio applies only to long-short; margin and borrowing costs show for every
  // trade except long-only.
  FC.CollateralRatioRow->setVisible(ATrade == ttLongShort);
  FC.InitialMarginRow->setVisible(ATrade != ttLong);
  FC.BorrowCostsRow->setVisible(ATrade != ttLong);
}

void TGPBacktestPanel::ShowPositions(double ALong, double AShort, double AMargin) {
  FC.LongPos->setText(Money(ALong));
  FC.ShortPos->setText(Money(AShort));
  FC.MarginPos->setText(Money(AMargin));
}

void TGPBacktestPanel::ShowWorstRunWarning(const std::string& AWarning) {
  FCWorstRun.lbWarning->setText(QString::fromStdString(AWarning));
  // An empty warning hides the label.
  FCWorstRun.lbWarning->setVisible(!AWarning.empty());
}

// ---------------------------------------------------------------- stocks summary

TGPStocksSummaryPanel::TGPStocksSummaryPanel() {
  FExpander = new TExpander("Stocks summary");
  // The form is created without a parent and handed to the expander's content layout, which takes
  // ownership of it.
  auto* form = new QFormLayout;
  FC.Listed = ReadOnlyInt();
  FC.Active = ReadOnlyInt();
  FC.ADR = ReadOnlyInt();
  FC.Inactive = ReadOnlyInt();
  FC.NoData = ReadOnlyInt();
  FC.TimeOuts = ReadOnlyInt();
  form->addRow(Plain("Listed stocks:"), FC.Listed);
  form->addRow(Plain("Active:"), FC.Active);
  form->addRow(Plain("ADR (American Depositary Receipt):"), FC.ADR);
  form->addRow(Plain("Inactive:"), FC.Inactive);
  form->addRow(Plain("No historical data:"), FC.NoData);
  form->addRow(Plain("Update error (timeout):"), FC.TimeOuts);
  FExpander->ContentLayout()->addLayout(form);
}

void TGPStocksSummaryPanel::Show(const TWatchlistSummary& ASummary) {
  FC.Listed->setValue(ASummary[wsSize]);
  FC.Active->setValue(ASummary[wsActive]);
  FC.ADR->setValue(ASummary[wsADR]);
  // The summary's not-active count is shown as Inactive.
  FC.Inactive->setValue(ASummary[wsNotActive]);
  FC.NoData->setValue(ASummary[wsNoData]);
  FC.TimeOuts->setValue(ASummary[wsTimeOuts]);
}

}  // namespace orv
