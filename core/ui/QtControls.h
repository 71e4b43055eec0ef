// Adapters that let progress threads drive a Qt label and progress bar. They
// hold guarded pointers: a control that is gone is skipped.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "core/UiControls.h"

namespace orv {

class TQtLabel : public IUiLabel {
 public:
  explicit TQtLabel(QLabel* ALabel) : FLabel(ALabel) {}
  void SetText(const std::string& AText) override {
    if (FLabel) FLabel->setText(QString::fromStdString(AText));
  }

 private:
  QPointer<QLabel> FLabel;
};

class TQtProgressBar : public IUiProgressBar {
 public:
  explicit TQtProgressBar(QProgressBar* ABar) : FBar(ABar) {}
  void SetMax(int AMax) override {
    if (FBar) FBar->setMaximum(AMax);
  }
  int Value() const override { return FBar ? FBar->value() : 0; }
  void SetValue(int AValue) override {
    if (FBar) FBar->setValue(AValue);
  }
  void Hide() override {
    if (FBar) FBar->hide();
  }

 private:
  QPointer<QProgressBar> FBar;
};

}  // namespace orv
