// TKovoSelectRange: the editor of one screening rule - a switch, the minimum,
// a button choosing which bounds apply, the maximum, and an optional limit to
// the top or bottom count of the ordered values.
#pragma once

#include <QWidget>
#include <functional>

#include "engine/SelectValues.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace orv {

enum TKovoValueType { kvInteger, kvReal };

class TKovoSelectRange : public QWidget {
  Q_OBJECT
 public:
  static constexpr int RowHeight = 22;

  // Both value boxes take AValueType and the limits ARangeMin .. ARangeMax.
  TKovoSelectRange(QWidget* AOwner, TKovoValueType AValueType, double ARangeMin, double ARangeMax);

  // Reads the controls. A box still showing the rounded form of the value it
  // was given answers that value: a rounding alone is no change.
  TKovoSelectValues Values() const;
  // Writes the controls without raising the change notifications.
  void SetValues(const TKovoSelectValues& AValues);

  int DecimalDigits() const;
  void SetDecimalDigits(int ADigits);
  double VertIncrement() const;
  void SetVertIncrement(double AStep);
  double Min() const;
  double Max() const;
  bool IsSelected() const;
  // Switches the rule off (raising the notifications as a click would).
  void UnSelect();
  void SetSelected(bool AOn);

  // Every switch, range and order click.
  std::function<void()> OnSelectChange;
  // Switch and range clicks and edits of the two value boxes.
  std::function<void()> OnMinMaxChange;

  QCheckBox* Switch() const { return FSelect; }
  QDoubleSpinBox* MinEdit() const { return FMinEdit; }
  QDoubleSpinBox* MaxEdit() const { return FMaxEdit; }
  QSpinBox* OrderEdit() const { return FOrderEdit; }
  QPushButton* RangeButton() const { return FRange; }
  QPushButton* OrderButton() const { return FOrderBy; }
  QWidget* Panel() const { return FSelectLayout; }

  void RangeClick();
  void OrderClick();

 private:
  void Refresh();
  void SelectChanged();
  void MinMaxChanged();

  QWidget* FSelectLayout;
  TKovoSelectValues FValues;
  QDoubleSpinBox* FMinEdit;
  QDoubleSpinBox* FMaxEdit;
  QSpinBox* FOrderEdit;
  QCheckBox* FSelect;
  QPushButton* FRange;
  QPushButton* FOrderBy;
  bool FWriting = false;
};

}  // namespace orv
