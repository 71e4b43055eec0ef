/*
 * Builds one screening row: a switch, a min box and a max box, a button that cycles the range
 * mode, a button that cycles the sort order, and an order count box. The two buttons keep their
 * state in the dynamic properties "mode" and "order", and Refresh turns those into captions and
 * enables the boxes to match. Values() rebuilds the record from the controls, keeping the stored
 * min and max while the boxes still show them. SetValues writes a record back with signals
 * blocked, and user edits reach the owner through OnSelectChange and OnMinMaxChange.
 */
#include "editors/KovoSelectRange.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cmath>

namespace orv {

namespace {

constexpr const char* RangeCaption(int AMode) {
  // Below zero, zero and above zero each get a caption; Refresh leaves only the max editable below
  // zero, only the min above zero, and both at zero.
  return AMode < 0 ? " <" : AMode == 0 ? "><" : "> ";
}
constexpr const char* OrderCaption(int AOrder) {
  return AOrder == ASC ? "BOT" : AOrder == DESC ? "TOP" : "NA";
}

// The value a box shows for AValue, rounded as the box rounds.
double Shown(const QDoubleSpinBox* ABox, double AValue) {
  return ABox->valueFromText(ABox->textFromValue(AValue));
}

// The stored value while the box still shows it, else the box's value.
float Kept(const QDoubleSpinBox* ABox, float AStored) {
  const double shown = Shown(ABox, AStored);
  // Example with 2 decimals: a stored 1.2345 shows as 1.23, so a box still at 1.23 returns 1.2345,
  // while a typed 1.24 returns 1.24; the stored precision survives a round trip through the box.
  return std::abs(ABox->value() - shown) < 1e-12 ? AStored : static_cast<float>(ABox->value());
}

QDoubleSpinBox* ValueBox(TKovoValueType AType, double AMin, double AMax, int AWidth) {
  auto* box = new QDoubleSpinBox;
  // Non-real types get no decimals. With keyboard tracking off, valueChanged fires when an edit is
  // committed rather than on each keystroke, so MinMaxChanged runs once per edit.
  box->setDecimals(AType == kvReal ? 2 : 0);
  box->setRange(AMin, AMax);
  box->setSingleStep(1);
  box->setKeyboardTracking(false);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  box->setMinimumWidth(AWidth);
  box->setFixedHeight(TKovoSelectRange::RowHeight);
  return box;
}

}  // namespace

TKovoSelectRange::TKovoSelectRange(QWidget* AOwner, TKovoValueType AValueType, double ARangeMin,
                                   double ARangeMax)
    : QWidget(AOwner) {
  // A default record gives the controls something to show; the SetValues call at the end of the
  // constructor writes it into them.
  FValues = TKovoSelectValues::Create(false, 1, 100, srAboveMin, soNONE, 100);
  setFixedHeight(RowHeight + 4);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  FSelect = new QCheckBox;
  FSelect->setFixedWidth(44);
  row->addWidget(FSelect);
  FSelectLayout = new QWidget;
  auto* panel = new QHBoxLayout(FSelectLayout);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(7);
  // The boxes are wider than the bare sizes so that a number with its
  // decimals stays readable; the proportions are kept.
  FMinEdit = ValueBox(AValueType, ARangeMin, ARangeMax, 80);
  FRange = new QPushButton;
  FRange->setFixedSize(25, RowHeight);
  FMaxEdit = ValueBox(AValueType, ARangeMin, ARangeMax, 100);
  FOrderBy = new QPushButton;
  FOrderBy->setFixedSize(37, RowHeight);
  FOrderEdit = new QSpinBox;
  FOrderEdit->setRange(0, 9999);
  FOrderEdit->setKeyboardTracking(false);
  FOrderEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
  FOrderEdit->setMinimumWidth(48);
  panel->addWidget(FMinEdit);
  panel->addWidget(FRange);
  panel->addWidget(FMaxEdit);
  panel->addSpacing(7);  // 14 px before the order button
  panel->addWidget(FOrderBy);
  panel->addWidget(FOrderEdit);
  panel->addStretch();
  row->addWidget(FSelectLayout, 1);

  connect(FSelect, &QCheckBox::toggled, this, [this] {
    // FWriting skips this handler while SetValues fills the row; Refresh runs before the callbacks
    // so listeners see the enabling already updated.
    if (FWriting) return;
    Refresh();
    SelectChanged();
    MinMaxChanged();
  });
  connect(FRange, &QPushButton::clicked, this, [this] { RangeClick(); });
  connect(FOrderBy, &QPushButton::clicked, this, [this] { OrderClick(); });
  for (QDoubleSpinBox* box : {FMinEdit, FMaxEdit})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
      if (!FWriting) MinMaxChanged();
    });
  SetValues(FValues);
}

void TKovoSelectRange::RangeClick() {
  // 1 -> -1 -> 0 -> 1 ...
  const int mode = FRange->property("mode").toInt();
  FRange->setProperty("mode", mode == 1 ? -1 : mode == -1 ? 0 : 1);
  // The mode decides which bounds apply, so both the selection listener and the min/max listener
  // hear of it.
  Refresh();
  SelectChanged();
  MinMaxChanged();
}

void TKovoSelectRange::OrderClick() {
  const int order = FOrderBy->property("order").toInt();
  // Steps through 0, 1, 2 and back to 0; unlike the range button, it notifies only the selection
  // listener.
  FOrderBy->setProperty("order", (order + 1) % 3);
  Refresh();
  SelectChanged();
}

void TKovoSelectRange::Refresh() {
  const int mode = FRange->property("mode").toInt();
  const int order = FOrderBy->property("order").toInt();
  FRange->setText(RangeCaption(mode));
  FOrderBy->setText(OrderCaption(order));
  FMinEdit->setEnabled(mode != -1);
  FMaxEdit->setEnabled(mode != 1);
  FOrderEdit->setEnabled(order != soNONE);
  // Disabling the panel disables every box and button in it while the switch is off, whatever the
  // mode and order say.
  FSelectLayout->setEnabled(FSelect->isChecked());
}

void TKovoSelectRange::SelectChanged() {
  if (OnSelectChange) OnSelectChange();
}

void TKovoSelectRange::MinMaxChanged() {
  if (OnMinMaxChange) OnMinMaxChange();
}

TKovoSelectValues TKovoSelectRange::Values() const {
  return TKovoSelectValues::Create(
      FSelect->isChecked(), Kept(FMinEdit, FValues.FMin), Kept(FMaxEdit, FValues.FMax),
      static_cast<std::int8_t>(FRange->property("mode").toInt()),
      static_cast<TSortOrder>(FOrderBy->property("order").toInt()), FOrderEdit->value());
}

void TKovoSelectRange::SetValues(const TKovoSelectValues& AValues) {
  // FValues is replaced first so that Values() compares the boxes against the new stored numbers.
  // The button properties emit no signals, and Refresh runs after unblocking to bring captions and
  // enabling in line.
  FValues = AValues;
  FWriting = true;
  const QSignalBlocker b1(FMinEdit), b2(FMaxEdit), b3(FSelect), b4(FOrderEdit);
  FMinEdit->setValue(AValues.FMin);
  FMaxEdit->setValue(AValues.FMax);
  FOrderEdit->setValue(AValues.OrderCount);
  FSelect->setChecked(AValues.IsSelected);
  FRange->setProperty("mode", static_cast<int>(AValues.Range));
  FOrderBy->setProperty("order", static_cast<int>(AValues.Order));
  FWriting = false;
  Refresh();
}

// Read from the min box only; SetDecimalDigits and SetVertIncrement change both boxes, which keeps
// them equal as long as these setters are used.
int TKovoSelectRange::DecimalDigits() const { return FMinEdit->decimals(); }

void TKovoSelectRange::SetDecimalDigits(int ADigits) {
  FMinEdit->setDecimals(ADigits);
  FMaxEdit->setDecimals(ADigits);
}

double TKovoSelectRange::VertIncrement() const { return FMinEdit->singleStep(); }

void TKovoSelectRange::SetVertIncrement(double AStep) {
  FMinEdit->setSingleStep(AStep);
  FMaxEdit->setSingleStep(AStep);
}

double TKovoSelectRange::Min() const { return FMinEdit->value(); }
double TKovoSelectRange::Max() const { return FMaxEdit->value(); }
bool TKovoSelectRange::IsSelected() const { return FSelect->isChecked(); }
// These setChecked calls are not blocked: a real change of state runs the toggled handler, with
// Refresh and both callbacks.
void TKovoSelectRange::UnSelect() { FSelect->setChecked(false); }
void TKovoSelectRange::SetSelected(bool AOn) { FSelect->setChecked(AOn); }

}  // namespace orv
