// TExpander: a collapsible section with a caption button, an optional widget
// in its header (the screener's check box) and a content area.
#pragma once

#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace orv {

class TExpander : public QWidget {
  Q_OBJECT
 public:
  explicit TExpander(const QString& ACaption, QWidget* AParent = nullptr);

  QWidget* Content() const { return FContent; }
  QVBoxLayout* ContentLayout() const { return FLayout; }
  // A widget shown in the header after the caption.
  void SetHeaderWidget(QWidget* AWidget);
  bool IsExpanded() const;
  void SetExpanded(bool AExpanded);
  // Raised on every change of the expanded state.
  std::function<void(bool)> OnExpandedChange;

 private:
  QToolButton* FButton;
  QWidget* FHeader;
  QWidget* FContent;
  QVBoxLayout* FLayout;
};

}  // namespace orv
