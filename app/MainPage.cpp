/*
 * Builds the first page: a logo painted from scratch above a hidden plain-text label. The label is
 * filled either from a ".notice" file beside the database or from a failure text.
 * ShowDatabaseNotice hides the label when the file cannot be opened or holds only whitespace.
 * ShowFailure overwrites the label and shows it. The logo scales its drawing to the widget's
 * current size on every paint.
 */
#include "app/MainPage.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace orv {

TLogo::TLogo(int APointSize, QWidget* AParent) : QWidget(AParent), FPointSize(APointSize) {
  // The minimum size grows with the point size: at 48 points the logo asks for at least 672 by 288
  // pixels.
  setMinimumSize(APointSize * 14, APointSize * 6);
}

void TLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // The drawing width is the smallest of 70% of the width, 1.6 times the height and 900 pixels; an
  // 800x400 widget gives min(560, 640, 900) = 560.
  const double w = std::min({r.width() * 0.7, r.height() * 1.6, 900.0});
  // The box is w wide and w/1.6 high, centred on the widget, since w/3.2 is half its height.
  const QRectF box(r.center().x() - w / 2, r.center().y() - w / 3.2, w, w / 1.6);
  QPainterPath curve;
  const double ys[] = {0.85, 0.7, 0.78, 0.55, 0.62, 0.4, 0.48, 0.25, 0.3, 0.1};
  for (int i = 0; i < 10; ++i) {
    // Ten points are spread evenly across the box width, and each height fraction is scaled into
    // the upper 60% of the box. The lowest point is 0.6 × 0.85 = 51% down, which keeps the curve
    // above the text.
    const QPointF pt(box.left() + box.width() * i / 9.0, box.top() + box.height() * 0.6 * ys[i]);
    // The first point starts the path and each later one extends it.
    i ? curve.lineTo(pt) : curve.moveTo(pt);
  }
  // The pen widens with the drawing but never goes below 2 pixels: w = 560 gives 4.67.
  p.setPen(QPen(QColor(30, 110, 200), std::max(2.0, w / 120)));
  p.drawPath(curve);
  QFont font = p.font();
  font.setPointSize(FPointSize);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(40, 40, 60));
  // The name is drawn from 62% down the box, below the lowest point of the curve.
  p.drawText(box.adjusted(0, box.height() * 0.62, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
             "Orvandel");
}

TMainPage::TMainPage(QWidget* AParent) : QWidget(AParent), FNotice(new QLabel) {
  auto* layout = new QVBoxLayout(this);
  // Stretch 1 gives the logo all spare height, so the notice keeps its natural height at the
  // bottom.
  layout->addWidget(new TLogo(48), 1);
  FNotice->setObjectName("DatabaseNotice");
  // Plain text, so the notice file's content is never read as markup.
  FNotice->setTextFormat(Qt::PlainText);
  FNotice->setWordWrap(true);
  FNotice->setAlignment(Qt::AlignCenter);
  FNotice->setStyleSheet("color: #8a4b00; font-size: 14pt; padding: 12px;");
  FNotice->hide();
  layout->addWidget(FNotice);
}

void TMainPage::ShowDatabaseNotice(const std::string& ADatabasePath) {
  // Plain text, kept short.
  QFile file(QString::fromStdString(ADatabasePath + ".notice"));
  // With no readable file the label is hidden, so a notice from an earlier database does not stay
  // on screen.
  if (!file.open(QIODevice::ReadOnly)) {
    FNotice->hide();
    return;
  }
  // At most 2000 bytes are read, decoded as UTF-8 and trimmed.
  FNotice->setText(QString::fromUtf8(file.read(2000)).trimmed());
  // A file of only whitespace leaves the label hidden.
  FNotice->setVisible(!FNotice->text().isEmpty());
}

void TMainPage::ShowFailure(const QString& AText) {
  // Shown even when AText is empty, unlike the notice path.
  FNotice->setText(AText);
  FNotice->show();
}

}  // namespace orv
