/*
 * Builds a collapsible section: a header row with a bold, checkable tool button and any extra
 * header widgets, above a framed content area with its own vertical layout. The button's checked
 * state drives the arrow, the content's visibility and the OnExpandedChange callback. SetExpanded
 * sets the same three things directly.
 */
#include "editors/Expander.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

TExpander::TExpander(const QString& ACaption, QWidget* AParent) : QWidget(AParent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);
  FHeader = new QWidget;
  auto* header = new QHBoxLayout(FHeader);
  header->setContentsMargins(0, 0, 0, 0);
  FButton = new QToolButton;
  FButton->setText(ACaption);
  FButton->setCheckable(true);
  FButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FButton->setAutoRaise(true);
  QFont f = FButton->font();
  f.setBold(true);
  FButton->setFont(f);
  header->addWidget(FButton);
  header->addStretch();
  outer->addWidget(FHeader);
  FContent = new QFrame;
  static_cast<QFrame*>(FContent)->setFrameShape(QFrame::StyledPanel);
  FLayout = new QVBoxLayout(FContent);
  FLayout->setContentsMargins(8, 4, 8, 4);
  FLayout->setSpacing(3);
  outer->addWidget(FContent);
  connect(FButton, &QToolButton::toggled, this, [this](bool AOn) {
    FButton->setArrowType(AOn ? Qt::DownArrow : Qt::RightArrow);
    FContent->setVisible(AOn);
    if (OnExpandedChange) OnExpandedChange(AOn);
  });
  // The button starts unchecked, so this emits toggled and runs the handler above.
  // OnExpandedChange is still empty at this point, because callers can only assign it after
  // construction.
  FButton->setChecked(true);
  FButton->setArrowType(Qt::DownArrow);
}

void TExpander::SetHeaderWidget(QWidget* AWidget) {
  // Index 1 places the widget after the caption button and before the stretch, so each later call
  // inserts in front of the earlier ones.
  static_cast<QHBoxLayout*>(FHeader->layout())->insertWidget(1, AWidget);
}

bool TExpander::IsExpanded() const { return FButton->isChecked(); }

void TExpander::SetExpanded(bool AExpanded) {
  // toggled is emitted only on a real change, so the two lines below keep the arrow and visibility
  // right even when the state is unchanged.
  FButton->setChecked(AExpanded);
  FContent->setVisible(AExpanded);
  FButton->setArrowType(AExpanded ? Qt::DownArrow : Qt::RightArrow);
}

}  // namespace orv
