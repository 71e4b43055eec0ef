// The weighting window on the offscreen platform: its two sizes, the run it
// shows and closes itself after, and the stop question.
#include "engine/ui/FormWeighting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "engine/ui/WeightingInput.h"

using namespace orv;
using namespace orvtest;

namespace {

// SetUp installs the Qt bridge. TearDown waits up to 5 seconds for every worker thread to end
// before removing it. FRun is declared before FInput, so the reference binds to an input that
// already exists.
class FormWeightingTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUiBridge(&FBridge); }
  void TearDown() override {
    EXPECT_TRUE(QTest::qWaitFor([] { return ActiveThreadList().Count() == 0; }, 5000));
    SetUiBridge(nullptr);
  }

  TQtUiBridge FBridge;
  TWeightingInput FRun;
  const TBacktestInput& FInput = FRun.Input;
};

}  // namespace

TEST_F(FormWeightingTest, RunsAndClosesItselfWhenDone) {
  TOWRatios ratios;
  TFormWeighting dialog(ratios, FInput, false);
  EXPECT_EQ(dialog.windowTitle(), "Optimal weighting factors");
  EXPECT_EQ(dialog.size(), QSize(410, 215));
  EXPECT_EQ(dialog.Message()->textFormat(), Qt::PlainText);
  // With no close requested, exec returns Accepted once the run ends by itself.
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Finished());
  EXPECT_EQ(dialog.Message()->text(), "Optimizing.....done");
  EXPECT_TRUE(dialog.Progress()->isHidden());
  ASSERT_EQ(ratios.Count(), 17);
  EXPECT_EQ(ratios[0]->Count(), 3);

  TOWRatios silent;
  // The compact form, run through Execute, also fills all 17 ratios.
  EXPECT_TRUE(TFormWeighting::Execute(silent, FInput, true));
  EXPECT_EQ(silent.Count(), 17);
  TFormWeighting compact(silent, FInput, true);
  EXPECT_EQ(compact.size(), QSize(171, 46));
  EXPECT_TRUE(compact.Message()->isHidden());
  compact.exec();
}

TEST_F(FormWeightingTest, ClosingAsksAndStopsOnYes) {
  // "No" lets the run finish: Accepted, with 17 ratios. "Yes" stops it: Rejected, with no ratios
  // and the message ending "aborted by user".
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    TOWRatios ratios;
    TFormWeighting dialog(ratios, FInput, false);
    QStringList asked;
    dialog.Confirm = [&](const QString& AQuestion) {
      asked << AQuestion;
      return yes;
    };
    // The workers wait on this thread's loop: the close comes first.
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    const int result = dialog.exec();
    EXPECT_EQ(asked, QStringList{"Stop optimal calculations?"});
    EXPECT_EQ(result, yes ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_EQ(dialog.Finished(), !yes);
    EXPECT_EQ(ratios.Count(), yes ? 0 : 17);
    if (yes) {
      EXPECT_TRUE(dialog.Message()->text().endsWith("aborted by user"));
    }
  }
}
