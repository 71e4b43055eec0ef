// TDatePicker: a small borderless day / month / year picker that opens below
// a read-only date edit and writes every choice into it at once.
#pragma once

#include <QDialog>

#include "core/TradeDate.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv {

class TDatePicker : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* MonthNames[12] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

  // Runs the picker modally; true on "OK" (the edit then holds the choice).
  static bool Execute(QLineEdit* AEdit, TTradeDate AMinDate, TTradeDate AMaxDate);

  // The initial date is the edit's text, clamped into the limits; swapped
  // limits are exchanged.
  TDatePicker(QLineEdit* AEdit, TTradeDate AMinDate, TTradeDate AMaxDate);

  TTradeDate Date() const;
  TTradeDate DateMin() const { return FDateMin; }
  TTradeDate DateMax() const { return FDateMax; }
  QComboBox* Days() const { return FDay; }
  QComboBox* Months() const { return FMonth; }
  QComboBox* Years() const { return FYear; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }

  void reject() override;

  static TTradeDate FromYMD(int AYear, int AMonth, int ADay);
  static void ToYMD(TTradeDate ADate, int& AYear, int& AMonth, int& ADay);

 private:
  void FillMonths();
  void FillDays();
  void WriteEdit();

  QLineEdit* Fedit;
  TTradeDate FDateMax, FDateMin, FDateSave;
  int FFirstYear = 0, FLastYear = 0, FFirstMonth = 1, FLastMonth = 12, FFirstDay = 1, FLastDay = 31;
  int FYearSel = 0, FMonthSel = 1, FDaySel = 1;  // the chosen date
  QComboBox* FDay;
  QComboBox* FMonth;
  QComboBox* FYear;
  QPushButton* FOk;
  QPushButton* FCancel;
  bool FFilling = false;
};

}  // namespace orv
