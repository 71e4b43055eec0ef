/*
 * Converts between trade dates (day counts from a fixed origin) and year, month and day through
 * QDate, and runs a frameless picker made of three combo boxes. The boxes refill in a chain: a new
 * year refills the months, a new month refills the days, and each refill clamps the choice into
 * the limits and writes it into the edit. FFilling suppresses the combo signals during a refill,
 * so clear and addItem do not feed back partial choices. Cancel restores the text the edit held
 * when the picker opened.
 */
#include "editors/DatePicker.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace orv {

namespace {

const QDate Origin(1961, 12, 18);  // day 0 of a trade date

}  // namespace

TTradeDate TDatePicker::FromYMD(int AYear, int AMonth, int ADay) {
  // Counts days from Origin, negative before it; the day after Origin gives 1.
  return TTradeDate(static_cast<int>(Origin.daysTo(QDate(AYear, AMonth, ADay))));
}

void TDatePicker::ToYMD(TTradeDate ADate, int& AYear, int& AMonth, int& ADay) {
  const QDate d = Origin.addDays(ADate.Days);
  AYear = d.year();
  AMonth = d.month();
  ADay = d.day();
}

bool TDatePicker::Execute(QLineEdit* AEdit, TTradeDate AMinDate, TTradeDate AMaxDate) {
  TDatePicker picker(AEdit, AMinDate, AMaxDate);
  return picker.exec() == QDialog::Accepted;
}

TDatePicker::TDatePicker(QLineEdit* AEdit, TTradeDate AMinDate, TTradeDate AMaxDate)
    : QDialog(AEdit ? AEdit->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      Fedit(AEdit) {
  setObjectName("DatePicker");
  if (AMaxDate < AMinDate) std::swap(AMinDate, AMaxDate);
  FDateMin = AMinDate;
  FDateMax = AMaxDate;
  TTradeDate initial = TTradeDate::DateStringToDate(AEdit->text().toStdString(), ' ');
  // std::clamp needs FDateMin <= FDateMax, which the swap above ensures.
  initial = std::clamp(initial, FDateMin, FDateMax);
  // The unclamped text is kept for reject, so Cancel puts back exactly what was shown.
  FDateSave = TTradeDate::DateStringToDate(AEdit->text().toStdString(), ' ');

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  FDay = new QComboBox;
  FMonth = new QComboBox;
  FYear = new QComboBox;
  FDay->setObjectName("Day");
  FMonth->setObjectName("Month");
  FYear->setObjectName("Year");
  FOk = new QPushButton("OK");
  FCancel = new QPushButton("CANCEL");
  grid->addWidget(FDay, 0, 0);
  grid->addWidget(FMonth, 0, 1);
  grid->addWidget(FYear, 0, 2);
  grid->addWidget(FOk, 1, 1);
  grid->addWidget(FCancel, 1, 2);

  int y = 0, m = 0, d = 0;
  ToYMD(FDateMin, FFirstYear, FFirstMonth, FFirstDay);
  ToYMD(FDateMax, FLastYear, FLastMonth, FLastDay);
  ToYMD(initial, y, m, d);
  FYearSel = y;
  FMonthSel = m;
  FDaySel = d;
  FFilling = true;
  for (int year = FFirstYear; year <= FLastYear; ++year)
    FYear->addItem(QString::number(year), year);
  // Years are consecutive from FFirstYear, so the index is the offset from the first year.
  FYear->setCurrentIndex(FYearSel - FFirstYear);
  FFilling = false;
  FillMonths();

  connect(FYear, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    if (FFilling || AIndex < 0) return;
    FYearSel = FYear->itemData(AIndex).toInt();
    FillMonths();
  });
  connect(FMonth, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    if (FFilling || AIndex < 0) return;
    FMonthSel = FMonth->itemData(AIndex).toInt();
    FillDays();
  });
  connect(FDay, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    if (FFilling || AIndex < 0) return;
    FDaySel = FDay->itemData(AIndex).toInt();
    WriteEdit();
  });
  connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(FCancel, &QPushButton::clicked, this, &TDatePicker::reject);

  adjustSize();
  if (AEdit) move(AEdit->mapToGlobal(QPoint(0, AEdit->height())));
}

void TDatePicker::FillMonths() {
  // Only the boundary years are cut: with limits 2019-03-10 to 2021-07-05, 2019 offers March to
  // December, 2020 every month and 2021 January to July.
  const int first = FYearSel == FFirstYear ? FFirstMonth : 1;
  const int last = FYearSel == FLastYear ? FLastMonth : 12;
  // A month outside the new year's range moves to the nearest allowed one, so November becomes
  // July in 2021.
  FMonthSel = std::clamp(FMonthSel, first, last);
  FFilling = true;
  FMonth->clear();
  for (int m = first; m <= last; ++m) FMonth->addItem(MonthNames[m - 1], m);
  FMonth->setCurrentIndex(FMonthSel - first);
  FFilling = false;
  FillDays();
}

void TDatePicker::FillDays() {
  const bool firstMonth = FYearSel == FFirstYear && FMonthSel == FFirstMonth;
  const bool lastMonth = FYearSel == FLastYear && FMonthSel == FLastMonth;
  const int first = firstMonth ? FFirstDay : 1;
  // daysInMonth covers month lengths and leap years: February 2020 gives 29.
  const int last = lastMonth ? FLastDay : QDate(FYearSel, FMonthSel, 1).daysInMonth();
  // Keeps the day valid after a month change: day 31 becomes 28 when February 2021 is chosen.
  FDaySel = std::clamp(FDaySel, first, last);
  FFilling = true;
  FDay->clear();
  for (int d = first; d <= last; ++d) FDay->addItem(QString::number(d), d);
  FDay->setCurrentIndex(FDaySel - first);
  FFilling = false;
  // Every refill writes the date, so the edit follows each change even before OK.
  WriteEdit();
}

TTradeDate TDatePicker::Date() const { return FromYMD(FYearSel, FMonthSel, FDaySel); }

void TDatePicker::WriteEdit() { Fedit->setText(QString::fromStdString(Date().AsDateString())); }

void TDatePicker::reject() {
  // "CANCEL" (and Escape) put the date back that the edit showed before.
  Fedit->setText(FDateSave.IsValid() ? QString::fromStdString(FDateSave.AsDateString())
                                     : QString());
  QDialog::reject();
}

}  // namespace orv
