// The wheel across a grid and a refused text held under the user's presses. Beside frozen
// columns a swipe over the cells, a swipe or a notch over the sideways bar and a notch with Alt
// held each move one column; without frozen columns a swipe moves a line's worth of pixels; a
// wheel set to the natural direction moves as its delta says, as the rows and Qt's own bars
// do. A refused amount
// keeps the grid still under a scroll arrow held down (its repeat included) and is told once; a
// refused text changed to another wrong one is told again at the next click, quoting the new
// text.
#include <gtest/gtest.h>

#include "CellTyping.h"
#include "LinkedScroll.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

using namespace platform::ds;

// (the folder's tests are compiled together: the names here are this file's own)
namespace wheel_and_hold {
namespace {

constexpr int kV1 = 2;

// The scripted messages, each staying on the screen a while as a box does (its own event loop
// runs), with a look at the window while it shows.
struct BoxesOnScreen : platform::ui::ScriptedMessages {
    std::function<void()> whileShown;
    int present(const platform::ui::MessageRequest &request) override
    {
        const int result = ScriptedMessages::present(request);
        QTest::qWait(150);
        if (whileShown)
            whileShown();
        return result;
    }
};

// A feed list: number and name, then eight amounts of at most 100, in a window too narrow
// for all of them; a refusal is told through the scripted messages.
struct FeedWindow {
    ClientDataSet cds;
    DataSource src{&cds};
    QWidget window;
    DataGrid *grid = new DataGrid(&window);
    BoxesOnScreen messages;

    explicit FeedWindow(int frozen)
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        for (int c = 1; c <= 8; ++c)
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float).SetMaxValue(100);
        cds.CreateDataSet();
        for (int r = 1; r <= 12; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0});
        cds.First();
        grid->SetDataSource(&src);
        QStringList lines{"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tT\t"};
        for (int c = 1; c <= 8; ++c)
            lines << QStringLiteral("V%1\t8\tNivå %1\tF\t").arg(c);
        grid->SetSelected(lines);
        grid->SetFixedCols(frozen);
        (new QVBoxLayout(&window))->addWidget(grid);
        SetDataErrorHandler([](const QString &m) { platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly); });
        window.resize(grid->CharWidth() * 44 + 80, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }
    ~FeedWindow() { SetDataErrorHandler(nullptr); }
    QScrollBar *across() const { return grid->horizontalScrollBar(); }
    // The stored amount of a row's level.
    double stored(int row, int level) { return cds.BufferValue(row, cds.FieldByName(QStringLiteral("V%1").arg(level))).toDouble(); }
};

// A turn of the wheel by `angle` over the middle of `target`, as the window system delivers
// it, with the modifiers held and the direction the user set (natural scrolling: `inverted`).
void Turn(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool inverted = false)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      inverted);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
    QApplication::processEvents();
}

// The right arrow of a sideways bar, in the bar's coordinates.
QPoint RightArrow(const QScrollBar *bar) { return gridview::ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine).center(); }

} // namespace

// Beside frozen columns every kind of wheel moves one column a notch; without them a swipe
// moves a line's worth of pixels; the natural direction moves as the delta says.
TEST(WheelAndHold, EachWheelMovesOneColumnBesideFrozenColumnsAndALineWithoutThem)
{
    const struct {
        const char *name;
        bool overBar;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        bool inverted;
        int moved;   // columns, towards the right-hand ones
    } wheels[] = {
        {"a swipe over the cells", false, QPoint(-120, 0), Qt::NoModifier, false, 1},
        {"a swipe over the sideways bar", true, QPoint(-120, 0), Qt::NoModifier, false, 1},
        {"a notch over the sideways bar", true, QPoint(0, -120), Qt::NoModifier, false, 1},
        {"a notch over the cells with Alt held", false, QPoint(0, -120), Qt::AltModifier, false, 1},
        {"a notch back over the cells with Alt held", false, QPoint(0, 120), Qt::AltModifier, false, -1},
        // the system turns the delta for natural scrolling and says so: the grid moves as the
        // delta says, as its rows and Qt's own bars do, never back against the user's setting
        {"a natural swipe over the cells", false, QPoint(-120, 0), Qt::NoModifier, true, 1},
        {"a natural swipe back over the cells", false, QPoint(120, 0), Qt::NoModifier, true, -1},
        {"a natural swipe over the sideways bar", true, QPoint(-120, 0), Qt::NoModifier, true, 1},
        {"a natural notch with Alt held", false, QPoint(0, -120), Qt::AltModifier, true, 1},
    };
    for (const auto &wheel : wheels) {
        SCOPED_TRACE(wheel.name);
        FeedWindow w(2);
        ASSERT_GT(w.across()->maximum(), 3);
        w.across()->setValue(2);
        Turn(wheel.overBar ? static_cast<QWidget *>(w.across()) : w.grid->viewport(), wheel.angle, wheel.modifiers,
             wheel.inverted);
        EXPECT_EQ(w.across()->value(), 2 + wheel.moved);
        EXPECT_EQ(w.grid->columnAt(0), kV1 + 2 + wheel.moved) << "the view stands where the bar says";
        EXPECT_EQ(w.grid->verticalScrollBar()->value(), 0) << "the rows stay";
    }

    // without frozen columns: a line's worth of pixels a notch, whichever the direction set
    FeedWindow w(0);
    w.window.resize(w.window.width() / 2, w.window.height());
    QApplication::processEvents();
    QScrollBar *bar = w.across();
    const int line = bar->singleStep() * QApplication::wheelScrollLines();
    ASSERT_GT(bar->singleStep(), 1);
    ASSERT_GT(bar->maximum(), 2 * line);
    Turn(w.grid->viewport(), QPoint(-120, 0));
    EXPECT_EQ(bar->value(), line) << "a line's worth of pixels";
    Turn(w.grid->viewport(), QPoint(-120, 0), Qt::NoModifier, true);
    EXPECT_EQ(bar->value(), 2 * line) << "the natural direction as its delta says";
    Turn(w.grid->viewport(), QPoint(120, 0));
    EXPECT_EQ(bar->value(), line);
}

// "500" typed in an amount (refused by Enter already, or not yet), then the sideways bar's right
// arrow held down long enough for its repeat to run and let go: nothing scrolls, not even the
// bar for a moment, the refusal is told once, the text stays. In the window in front the press
// first takes the keyboard from the amount (to the grid below the bar), which is that leave's
// refusal; pressed in a window behind another one, it reaches the bar with the amount still
// holding the keyboard of its window, and the bar refuses to move by itself.
TEST(WheelAndHold, AnArrowHeldDownOverARefusedTextScrollsNothing)
{
    for (const bool inFront : {true, false})
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "refused by Enter first" : "refused by the press on the arrow");
        SCOPED_TRACE(inFront ? "the window in front" : "the window behind another one");
        FeedWindow w(2);
        QScrollBar *bar = w.across();
        w.grid->setCurrentIndex(w.grid->Model()->index(2, kV1));
        testsupport::TypeKeys(enter ? "500\n" : "500");
        QApplication::processEvents();
        QWidget *editor = w.grid->CellEditor(w.grid->currentIndex());
        ASSERT_TRUE(editor);
        QWidget other;
        if (!inFront) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        const int firstShown = w.grid->columnAt(0);
        QList<int> barUnderTheBox, barMoves;
        w.messages.whileShown = [&] { barUnderTheBox << bar->value(); };
        QObject::connect(bar, &QAbstractSlider::valueChanged, bar, [&](int value) { barMoves << value; });
        QTest::mousePress(bar, Qt::LeftButton, {}, RightArrow(bar));
        QTest::qWait(600);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, RightArrow(bar));
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(barMoves, QList<int>());
        EXPECT_EQ(w.grid->columnAt(0), firstShown);
        EXPECT_EQ(w.messages.count(), 1) << w.messages.texts().join(u'|').toStdString();
        EXPECT_EQ(barUnderTheBox, enter ? QList<int>() : QList<int>{0}) << "the bar moved under the message";
        EXPECT_EQ(w.grid->CellEditor(w.grid->currentIndex()), editor);
        EXPECT_EQ(celltyping::EditorText(editor), "500");
        EXPECT_EQ(w.stored(2, 1), 1.0);
        // the arrow moves the grid again once the text is dropped
        w.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        editor->setFocus();
        testsupport::PressKey(Qt::Key_Escape);
        QTest::mouseClick(bar, Qt::LeftButton, {}, RightArrow(bar));
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), 1);
    }
}

// "500" refused, then changed to "700", another wrong text: a click on another cell of the grid
// tells the refusal again, quoting "700", and the editor keeps it; the same click again says
// nothing more.
TEST(WheelAndHold, ARefusedTextChangedToAnotherWrongOneIsToldAgainAtTheNextClick)
{
    FeedWindow w(2);
    w.grid->setCurrentIndex(w.grid->Model()->index(2, kV1));
    testsupport::TypeKeys("500\n");
    QApplication::processEvents();
    ASSERT_EQ(w.messages.count(), 1);
    QWidget *editor = w.grid->CellEditor(w.grid->currentIndex());
    ASSERT_TRUE(editor);
    testsupport::PressKey(Qt::Key_A, Qt::ControlModifier);
    testsupport::TypeKeys("700");
    ASSERT_EQ(celltyping::EditorText(editor), "700");
    const QPoint other = w.grid->visualRect(w.grid->Model()->index(5, kV1 + 1)).center();
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, other);
        QApplication::processEvents();
        ASSERT_EQ(w.messages.count(), 2) << w.messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(w.messages.texts().at(1).contains(QStringLiteral("700"))) << w.messages.texts().at(1).toStdString();
        EXPECT_EQ(w.grid->CellEditor(w.grid->currentIndex()), editor);
        EXPECT_EQ(w.grid->currentIndex(), w.grid->Model()->index(2, kV1));
        EXPECT_EQ(celltyping::EditorText(editor), "700");
        EXPECT_EQ(w.stored(2, 1), 1.0);
    }
}

} // namespace wheel_and_hold
