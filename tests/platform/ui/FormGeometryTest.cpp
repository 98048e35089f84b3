// Designed geometry into pixels: the ratio of the running font to the design
// font, forms placed by coordinates, windows kept on the screen, and stored
// splitter sizes that only count when they fit.
#include "platform/ui/FormGeometry.h"

#include "tests/support/PrintGeometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using namespace platform::ui;

namespace {

struct Screen {
    explicit Screen(const QRect &area) { SetScreenArea(area); }
    ~Screen() { SetScreenArea({}); }
};

} // namespace

TEST(FormGeometry, TheRatioFollowsTheFontAndNeverShrinks)
{
    QFont small;
    small.setPixelSize(8);
    EXPECT_DOUBLE_EQ(DesignRatioOf(small).X, 1.0);
    EXPECT_DOUBLE_EQ(DesignRatioOf(small).Y, 1.0);
    QFont large;
    large.setPixelSize(26);
    const DesignRatio r = DesignRatioOf(large);
    EXPECT_GT(r.X, 1.5);
    EXPECT_GT(r.Y, 1.5);
    // a designed rectangle keeps its edges on the scaled grid
    EXPECT_EQ(ScaleDesigned(QRect(10, 20, 30, 40), DesignRatio{1.5, 2.0}), QRect(15, 40, 45, 80));
    EXPECT_EQ(ScaleDesigned(QSize(800, 600), DesignRatio{1.5, 2.0}), QSize(1200, 1200));
    // a grid character is as wide as a digit
    const QFontMetrics fm(large);
    EXPECT_GE(GridCharWidth(fm), fm.horizontalAdvance(QLatin1Char('0')));
}

TEST(FormGeometry, AFormPlacedByCoordinatesGrowsWithTheFontAndStaysOnTheScreen)
{
    Screen screen(QRect(0, 0, 1366, 768));
    // DejaVu Sans at 16 pixels: base units of 10 x 19 pixels against the design font's 6 x 13
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    const DesignRatio r = DesignRatioOf(font);
    ASSERT_DOUBLE_EQ(r.X, 10.0 / 6);
    ASSERT_DOUBLE_EQ(r.Y, 19.0 / 13);

    // a dialog designed in the design font's pixels: every edge on the scaled grid
    QDialog dialog;
    dialog.setFont(font);
    dialog.resize(400, 200);
    auto *box = new QGroupBox(QStringLiteral("Urval"), &dialog);
    box->setGeometry(8, 8, 200, 100);
    auto *label = new QLabel(QStringLiteral("Namn:"), box);
    label->setGeometry(10, 20, 60, 16);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(300, 160, 75, 25);
    dialog.show();
    QApplication::processEvents();
    ApplyDesignedGeometry(&dialog);
    EXPECT_EQ(dialog.size(), QSize(667, 292));
    EXPECT_EQ(box->geometry(), QRect(13, 12, 334, 146));   // edges 13..347 and 12..158, not 333 x 146 from the size
    EXPECT_EQ(label->geometry(), QRect(17, 29, 100, 24));
    EXPECT_EQ(ok->geometry(), QRect(500, 234, 125, 36));
    // once only
    ApplyDesignedGeometry(&dialog);
    EXPECT_EQ(ok->geometry(), QRect(500, 234, 125, 36));

    // a window designed larger than the screen (1967 x 935 scaled) is reduced
    // to it with room for its frame; its layout lays out the controls within
    QDialog large;
    large.setFont(font);
    auto *layout = new QVBoxLayout(&large);
    layout->addWidget(new QTableView(&large));
    large.resize(1180, 640);
    large.move(300, 200);
    large.show();
    QApplication::processEvents();
    ApplyDesignedGeometry(&large);
    EXPECT_EQ(large.size(), QSize(1356, 730));
    EXPECT_GE(large.x(), 0);
    EXPECT_LE(large.x() + large.width(), 1366);
    EXPECT_LE(large.y() + large.height(), 768);

    // a form that scales itself is left alone
    QDialog own;
    own.setFont(font);
    own.setProperty(kOwnScalingProperty, true);
    own.resize(300, 100);
    ApplyDesignedGeometry(&own);
    EXPECT_EQ(own.size(), QSize(300, 100));

    // bounds the settings kept (the window's as it closed) are pixels: its size
    // is not scaled again, its controls placed by coordinates still are
    QDialog kept;
    kept.setFont(font);
    auto *keptOk = new QPushButton(QStringLiteral("OK"), &kept);
    keptOk->setGeometry(300, 160, 75, 25);
    SetKeptGeometry(&kept, QRect(40, 50, 667, 292));
    ApplyDesignedGeometry(&kept);
    EXPECT_EQ(kept.geometry(), QRect(40, 50, 667, 292));
    EXPECT_EQ(keptOk->geometry(), QRect(500, 234, 125, 36));
}

TEST(FormGeometry, StoredSplitterSizesCountOnlyWhenTheyFit)
{
    QSplitter splitter(Qt::Vertical);
    auto *top = new QTableView;
    auto *bottom = new QTableView;
    top->setMinimumHeight(100);
    splitter.addWidget(top);
    splitter.addWidget(bottom);
    splitter.resize(300, 500);
    splitter.show();
    QApplication::processEvents();
    struct Case {
        QList<int> sizes;
        bool fits;
    };
    const Case cases[] = {
        {{250, 244}, true},    // the panes share the splitter
        {{60, 434}, false},    // a grid squeezed into a strip
        {{434, 60}, false},    // the other one
        {{90, 404}, false},    // below the pane's own minimum
        {{600, 400}, false},   // from a taller screen
        {{250}, false},        // not one size per pane
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitterSizesFit(&splitter, c.sizes, 80), c.fits) << c.sizes.value(0) << " " << c.sizes.value(1);
}
