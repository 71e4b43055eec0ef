// The day / month / year picker: limits, clamping, refills and cancel.
#include "editors/DatePicker.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace orv;

namespace {

TTradeDate D(int y, int m, int d) { return TDatePicker::FromYMD(y, m, d); }

QStringList Items(const QComboBox* ABox) {
  QStringList out;
  for (int i = 0; i < ABox->count(); ++i) out << ABox->itemText(i);
  return out;
}

}  // namespace

TEST(DatePicker, ListsFollowTheLimitsAndSwappedLimitsAreExchanged) {
  QLineEdit edit("15 Jun 1990");
  TDatePicker picker(&edit, D(1991, 3, 20), D(1989, 10, 5));  // swapped
  EXPECT_EQ(picker.DateMin(), D(1989, 10, 5));
  EXPECT_EQ(picker.DateMax(), D(1991, 3, 20));
  EXPECT_EQ(Items(picker.Years()), QStringList({"1989", "1990", "1991"}));
  EXPECT_EQ(picker.Months()->count(), 12);
  EXPECT_EQ(picker.Months()->currentText(), "June");
  EXPECT_EQ(picker.Days()->count(), 30);
  EXPECT_EQ(picker.Date(), D(1990, 6, 15));

  // The first year offers October on; its first month starts on the 5th.
  picker.Years()->setCurrentIndex(0);
  EXPECT_EQ(picker.Months()->itemText(0), "October");
  EXPECT_EQ(picker.Months()->currentText(), "October");  // June clamped to the first entry
  EXPECT_EQ(picker.Days()->itemText(0), "5");
  EXPECT_EQ(picker.Date(), D(1989, 10, 15));
  EXPECT_EQ(edit.text(), "15 Oct 1989");  // every change is written at once

  // The last year ends in March on the 20th: the 31st of a month clamps.
  picker.Months()->setCurrentIndex(picker.Months()->findText("December"));
  picker.Days()->setCurrentIndex(picker.Days()->findText("31"));
  picker.Years()->setCurrentIndex(2);
  EXPECT_EQ(Items(picker.Months()), QStringList({"January", "February", "March"}));
  EXPECT_EQ(picker.Months()->currentText(), "March");
  EXPECT_EQ(picker.Days()->count(), 20);
  EXPECT_EQ(picker.Date(), D(1991, 3, 20));
  EXPECT_EQ(edit.text(), "20 Mar 1991");

  // February follows the leap years.
  picker.Years()->setCurrentIndex(1);
  picker.Months()->setCurrentIndex(picker.Months()->findText("February"));
  EXPECT_EQ(picker.Days()->count(), 28);
}

TEST(DatePicker, InitialDateIsClampedAndCancelRestoresTheEdit) {
  QLineEdit edit("1 Jan 1980");
  TDatePicker picker(&edit, D(1985, 2, 1), D(1986, 1, 1));
  EXPECT_EQ(picker.Date(), D(1985, 2, 1));
  picker.Years()->setCurrentIndex(1);
  EXPECT_EQ(edit.text(), "1 Jan 1986");
  picker.CancelButton()->click();
  EXPECT_EQ(edit.text(), "1 Jan 1980");

  QLineEdit ok("3 Mar 1985");
  TDatePicker second(&ok, D(1985, 2, 1), D(1986, 1, 1));
  second.Days()->setCurrentIndex(second.Days()->findText("9"));
  second.OkButton()->click();
  EXPECT_EQ(second.result(), QDialog::Accepted);
  EXPECT_EQ(ok.text(), "9 Mar 1985");
}
