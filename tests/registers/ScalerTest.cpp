// The form scaler's arithmetic: load-time fit and percentage, the limits and
// the question, grid and notebook corrections, the run-time rescale; and the
// scaling of a widget tree.
#include "registers/Scaler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace {

TScalerDesign curveWindow()
{
    TScalerDesign d;
    d.Xdevelop = 800;
    d.Ydevelop = 600;
    d.ClientWidth = 670;
    d.ClientHeight = 362;
    d.FormFontWidth = 6;
    d.FormFontHeight = 13;
    return d;
}

TScalerScreen screen(int w, int h, int charHeight = 13) { return TScalerScreen{w, h, 8, 30, charHeight}; }

} // namespace

TEST(Scaler, LoadFitsPercentLimitsAndTheQuestion)
{
    TScalerOptions o;
    o.LimitScale = TScalerLimitScaling::NoDownScale;
    // 1024 / 800 with the design font
    TScalerLoadResult r = ScalerLoad(curveWindow(), o, screen(1024, 768));
    EXPECT_FALSE(r.Cancelled);
    EXPECT_TRUE(r.Scaled);
    EXPECT_EQ(r.TargetWidth, 1024);
    EXPECT_EQ(r.ScaleNumerator, 1024);
    EXPECT_EQ(r.ScaleDenominator, 800);
    EXPECT_EQ(r.Width, 866);    // trunc(670 x 1.28 + 0.95 + 8)
    EXPECT_EQ(r.Height, 494);   // trunc(362 x 1.28 + 0.95 + 30)
    EXPECT_DOUBLE_EQ(r.FontFactor, 800.0 / 1024 - 1);
    // half way
    o.ScalePercent = 50;
    EXPECT_EQ(ScalerLoad(curveWindow(), o, screen(1024, 768)).TargetWidth, 912);
    o.ScalePercent = 100;
    // a low screen: the target shrinks one pixel at a time until the form fits
    r = ScalerLoad(curveWindow(), o, screen(1024, 400));
    EXPECT_EQ(r.TargetWidth, 817);
    EXPECT_LE(r.Height, 400);
    // the design width and font: nothing
    r = ScalerLoad(curveWindow(), o, screen(800, 600));
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Scaled);
    // a taller font at the design width: the controls by 800 : Round(800 x r), the window at its design size
    r = ScalerLoad(curveWindow(), o, screen(800, 600, 16));
    EXPECT_TRUE(r.Scaled);
    EXPECT_EQ(r.ScaleNumerator, 800);
    EXPECT_EQ(r.ScaleDenominator, 985);
    EXPECT_EQ(r.Width, 670 + 8);
    // a smaller screen and NoDownScale: cancelled, one pixel less and no more
    r = ScalerLoad(curveWindow(), o, screen(640, 480));
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.TargetWidth, 799);
    // the question may cancel an upward scaling
    bool asked = false;
    o.OnScale = [&](bool upwards, bool &cancel) {
        asked = upwards;
        cancel = true;
    };
    r = ScalerLoad(curveWindow(), o, screen(1024, 768));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(r.Scaled);
    EXPECT_EQ(r.TargetWidth, 800);
    EXPECT_DOUBLE_EQ(r.FontFactor, 0.0);
}

TEST(Scaler, GridNotebookAndRuntimeCorrections)
{
    TScalerOptions o;
    const TScalerDesign d = curveWindow();
    EXPECT_EQ(ScaleGridBounds(QRect(10, 10, 300, 200), 6, 13, 0, d, o, 16, 16), QRect(10, 10, 300, 200));
    EXPECT_EQ(ScaleGridBounds(QRect(10, 10, 300, 200), 6, 13, 0.25, d, o, 16, 16), QRect(10, 10, 362, 245));
    // the hook moves the correction to the left and the top
    const QRect moved = ScaleGridBounds(QRect(100, 100, 300, 200), 6, 13, 0.25, d, o, 16, 16, [](TGridScaleInfo &g) {
        g.HCorrect = THcorrection::CorrectAtLeft;
        g.VCorrect = TVcorrection::DontVCorrect;
    });
    EXPECT_EQ(moved, QRect(38, 100, 362, 200));

    int tab = 0;
    EXPECT_EQ(ScaleNoteBookBounds(QRect(0, 50, 200, 100), -13, 0.25, TVcorrection::CorrectAtTop, &tab),
              QRect(0, 46, 200, 104));
    EXPECT_EQ(tab, -10);
    EXPECT_EQ(ScaleNoteBookBounds(QRect(0, 50, 200, 100), 13, 0.25, TVcorrection::DontVCorrect),
              QRect(0, 50, 200, 100));

    const TRuntimeRescale rr = RuntimeRescale(700, 400, 800, 8, 30);
    EXPECT_TRUE(rr.Applies);
    EXPECT_EQ(rr.ScaleNumerator, 792);
    EXPECT_EQ(rr.ScaleDenominator, 692);
    EXPECT_EQ(rr.Height, 453);
    EXPECT_FALSE(RuntimeRescale(700, 400, 700, 8, 30).Applies);
}

TEST(Scaler, AppliesToTheWidgetTree)
{
    QWidget form;
    form.resize(670, 362);
    auto *label = new QLabel(QStringLiteral("Mjölk kg"), &form);
    label->setGeometry(100, 50, 80, 20);
    TScaler scaler(&form, curveWindow());
    const TScalerLoadResult r = scaler.Load(screen(1024, 768));
    ASSERT_TRUE(r.Scaled);
    EXPECT_EQ(label->geometry(), QRect(128, 64, 102, 26));
    EXPECT_EQ(form.size(), QSize(866 - 8, 494 - 30));
}

TEST(Scaler, RuntimeRescaleFollowsTheUsersWidth)
{
    QWidget form;
    form.resize(670, 362);
    auto *label = new QLabel(QStringLiteral("Fett %"), &form);
    label->setGeometry(100, 50, 80, 20);
    TScaler scaler(&form, curveWindow());
    scaler.Options.ScaleRuntime = true;
    scaler.Load(screen(800, 600));   // the design screen: nothing at load
    EXPECT_EQ(label->geometry(), QRect(100, 50, 80, 20));
    form.show();
    form.resize(1340, 362);
    QApplication::processEvents();
    EXPECT_EQ(label->geometry(), QRect(200, 100, 160, 40));
    EXPECT_EQ(form.size(), QSize(1340, 724));
}
