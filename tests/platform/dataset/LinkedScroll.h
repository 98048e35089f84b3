#pragma once
// Where a grid stands sideways, as the user sees it and as its scroll bar says; the two
// grids of a window whose sideways scroll bars go together; and the ways a user moves
// them: a swipe of the touchpad, a click on a bar's arrow or in its track, a drag of its
// thumb, the window made smaller and larger again (also with an edit open).

#include "CellTyping.h"
#include "CurrentCellShown.h"

#include "platform/dataset/DataGrid.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QSize>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace gridview {

// The first column the scrolling part shows (beside the frozen part), counted among the
// columns that can scroll (frozen columns left out): where a bar that moves by whole columns
// stands. -1 when the scrolling part shows no column.
inline int FirstScrolledColumn(const platform::ds::DataGrid &grid)
{
    const std::vector<SeenColumn> seen = SeenColumns(grid);
    const auto first = std::find_if(seen.begin(), seen.end(), [](const SeenColumn &c) { return !c.frozen; });
    if (first == seen.end())
        return -1;
    const QHeaderView *header = grid.horizontalHeader();
    int before = 0;
    for (int v = 0; v < header->visualIndex(first->column); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            ++before;
    return before;
}

// Where the user sees the first column of the scrolling part begin (grid coordinates); -1
// when the scrolling part shows no column.
inline int ScrolledColumnsBeginAt(const platform::ds::DataGrid &grid)
{
    for (const SeenColumn &c : SeenColumns(grid))
        if (!c.frozen)
            return c.shownLeft;
    return -1;
}

// The grid sideways in words: "bar 3 of 0..12 (page 5), first column 3 'Min, kg' at 0".
inline std::string Sideways(const platform::ds::DataGrid &grid)
{
    const QScrollBar *bar = grid.horizontalScrollBar();
    return QStringLiteral("bar %1 of %2..%3 (page %4), first column %5, columns: ")
               .arg(bar->value())
               .arg(bar->minimum())
               .arg(bar->maximum())
               .arg(bar->pageStep())
               .arg(FirstScrolledColumn(grid))
               .toStdString()
           + SeenInWords(grid);
}

// What is wrong with two grids whose bars go together and move by whole columns: empty
// when each bar stands where its grid's view is (its value is the first column shown)
// and both show the same first column at the same place, one above the other.
inline std::string LinkedApart(const platform::ds::DataGrid &a, const platform::ds::DataGrid &b)
{
    const int first = FirstScrolledColumn(a);
    if (first >= 0 && a.horizontalScrollBar()->value() == first && b.horizontalScrollBar()->value() == first
        && FirstScrolledColumn(b) == first && ScrolledColumnsBeginAt(a) == ScrolledColumnsBeginAt(b))
        return std::string();
    return a.objectName().toStdString() + " " + Sideways(a) + "; " + b.objectName().toStdString() + " " + Sideways(b);
}

// The part of a scroll bar the user presses (an arrow, the thumb), in the bar's coordinates.
// What is wrong with two linked grids as the user sees them: apart (LinkedApart) or
// either with a column drawn where it does not belong (ColumnsMisdrawn); empty when nothing.
inline QStringList GridsWrong(const platform::ds::DataGrid &a, const platform::ds::DataGrid &b)
{
    QStringList what;
    if (const std::string apart = LinkedApart(a, b); !apart.empty())
        what << QString::fromStdString(apart);
    for (const platform::ds::DataGrid *grid : {&a, &b})
        if (const std::string misdrawn = ColumnsMisdrawn(*grid); !misdrawn.empty())
            what << QString::fromStdString(misdrawn);
    return what;
}

inline QRect ScrollBarPart(const QScrollBar *bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// A click with the mouse on a bar's right (or left) arrow.
inline void ClickArrow(QScrollBar *bar, bool right = true)
{
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      ScrollBarPart(bar, right ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine).center());
}

// The thumb dragged with the mouse to the right end of the bar.
inline void DragThumbToTheEnd(QScrollBar *bar)
{
    const QPoint from = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint to(ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine).left() - 1, from.y());
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

// A way the user moves two linked grids sideways, or their window.
struct SidewaysMove {
    const char *what;
    std::function<void()> act;
};

// Every way the user moves the grids `a` and `b` sideways: swipes over either, the arrows
// (clicked or triggered as the bar's own action), a click in the track, the thumb dragged or
// set by the bar, and the program's window (`frame`, with the grids' window maximised in it)
// made smaller and larger again.
inline std::vector<SidewaysMove> SidewaysMoves(platform::ds::DataGrid &a, platform::ds::DataGrid &b, QWidget *frame)
{
    auto swipe = [](platform::ds::DataGrid &g, int notches) {
        testsupport::SwipeNotch(g.viewport(), g.viewport()->rect().center(), notches);
    };
    QScrollBar *barA = a.horizontalScrollBar(), *barB = b.horizontalScrollBar();
    return {
        {"a swipe over the upper grid", [&a, swipe] { swipe(a, -1); }},
        {"another swipe over the upper grid", [&a, swipe] { swipe(a, -1); }},
        {"a swipe over the lower grid", [&b, swipe] { swipe(b, -1); }},
        {"a swipe back over the lower grid", [&b, swipe] { swipe(b, 1); }},
        {"the upper bar's arrow action", [barA] { barA->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"the lower bar's arrow action", [barB] { barB->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"a click on the upper bar's right arrow", [barA] { ClickArrow(barA); }},
        {"another click on the upper bar's right arrow", [barA] { ClickArrow(barA); }},
        {"a click in the lower bar's track", [barB] { barB->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"the upper thumb dragged to the end", [barA] { DragThumbToTheEnd(barA); }},
        {"the lower bar set to its end", [barB] { barB->setValue(barB->maximum()); }},
        {"the program's window made smaller", [frame] { frame->resize(1100, 650); }},
        {"the program's window as large as the screen again", [frame] { frame->resize(1366, 768); }},
    };
}

// A text typed into the current cell of `a` (its editor open, the text not written) that
// the grid refuses, held through every move of SidewaysMoves and then dropped with Escape.
// Empty when after each move the user has been told `refusal` once and only once, both
// grids stand as LinkedApart wants and show their columns whole beside each other
// (ColumnsMisdrawn), the cell shows with its editor open on `typed`, and
// `stored` is as before; and when Escape then closes the editor, nothing is stored and a
// notch moves both grids together. Else what went wrong, a line a step.
inline std::string RefusalHeldUntilEscape(platform::ds::DataGrid &a, platform::ds::DataGrid &b, QWidget *frame,
                                          const QString &typed, const QString &refusal,
                                          const std::function<QStringList()> &told,
                                          const std::function<std::string()> &stored)
{
    QWidget *editor = a.CellEditor(a.currentIndex());
    if (!editor)
        return "no editor open";
    const std::string before = stored();
    std::string wrong;
    auto note = [&wrong](const std::string &step, const QStringList &what) {
        if (!what.isEmpty())
            wrong += step + ": " + what.join(QStringLiteral("; ")).toStdString() + "\n";
    };
    auto common = [&] {
        QStringList what;
        if (told() != QStringList{refusal})
            what << QStringLiteral("told [") + told().join(QStringLiteral(" | ")) + QStringLiteral("]");
        what << GridsWrong(a, b);
        if (stored() != before)
            what << QStringLiteral("stored ") + QString::fromStdString(stored());
        return what;
    };
    for (const SidewaysMove &move : SidewaysMoves(a, b, frame)) {
        move.act();
        QApplication::processEvents();
        QStringList what = common();
        if (!CurrentCellShown(a))
            what << QStringLiteral("the cell out of view");
        const bool open = a.CellEditor(a.currentIndex()) == editor;
        if (!open)
            what << QStringLiteral("the editor closed");
        else if (celltyping::EditorText(editor) != typed)
            what << QStringLiteral("the editor shows ") + celltyping::EditorText(editor);
        note(move.what, what);
        if (!open)
            return wrong;
    }
    editor->setFocus();
    testsupport::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    QStringList what = common();
    if (a.HoldsEditInProgress())
        what << QStringLiteral("the editor still open");
    note("Escape", what);
    const int first = FirstScrolledColumn(a);
    testsupport::SwipeNotch(a.viewport(), a.viewport()->rect().center(), first > 0 ? 1 : -1);
    QApplication::processEvents();
    what = common();
    if (FirstScrolledColumn(a) == first)
        what << QStringLiteral("the notch moved nothing");
    note("a notch after Escape", what);
    return wrong;
}

// The scrolling column furthest right that shows whole in `grid`, takes input in `row` and
// holds a number in a field whose name begins with `prefix`; -1 without one.
inline int LastWholeNumberColumn(const platform::ds::DataGrid &grid, int row, const QString &prefix = QString())
{
    const QHeaderView *header = grid.horizontalHeader();
    for (int v = header->count() - 1; v >= 0; --v) {
        const int column = header->logicalIndex(v);
        const platform::ds::Field *field = grid.ColumnField(column);
        if (header->isSectionHidden(column) || !grid.CellTakesInput(row, column) || !field
            || !platform::ds::IsNumericType(field->DataType()) || !field->FieldName().startsWith(prefix))
            continue;
        const int left = grid.columnViewportPosition(column);
        if (left >= 0 && left + grid.columnWidth(column) <= grid.viewport()->width())
            return column;
    }
    return -1;
}

// The sizes a user drags the program's window to with an edit open: smaller, far smaller,
// and as large as the screen again.
inline const std::vector<QSize> &ResizesWithAnOpenEdit()
{
    static const std::vector<QSize> sizes{{1100, 700}, {900, 600}, {520, 450}, {1366, 768}};
    return sizes;
}

// An editor open on `typed` in the current cell of `a`, held through the program's window
// `frame` made each of `sizes`. Empty when after each size nothing has been told, the same
// editor is open on `typed` with the focus over its cell, the cell shows, both grids stand
// as LinkedApart wants and show their columns whole beside each other (ColumnsMisdrawn),
// and `stored` is as before; else what went wrong, a line a size.
inline std::string EditHeldThroughResizes(platform::ds::DataGrid &a, platform::ds::DataGrid &b, QWidget *frame,
                                          const QString &typed, const std::function<QStringList()> &told,
                                          const std::function<std::string()> &stored,
                                          const std::vector<QSize> &sizes = ResizesWithAnOpenEdit())
{
    const QPointer<QWidget> editor = a.CellEditor(a.currentIndex());
    if (!editor)
        return "no editor open";
    const QStringList toldBefore = told();
    const std::string before = stored();
    std::string wrong;
    for (const QSize &size : sizes) {
        frame->resize(size);
        QApplication::processEvents();
        QStringList what;
        if (told() != toldBefore)
            what << QStringLiteral("told [") + told().join(QStringLiteral(" | ")) + QStringLiteral("]");
        if (!editor || a.CellEditor(a.currentIndex()) != editor)
            what << QStringLiteral("the editor closed");
        else if (celltyping::EditorText(editor) != typed)
            what << QStringLiteral("the editor shows ") + celltyping::EditorText(editor);
        else if (QApplication::focusWidget() != editor && !editor->isAncestorOf(QApplication::focusWidget()))
            what << QStringLiteral("the editor lost the keys");
        else if (!a.visualRect(a.currentIndex()).contains(editor->geometry()))
            what << QStringLiteral("the editor lies beside its cell");
        if (!CurrentCellShown(a))
            what << QStringLiteral("the cell out of view");
        what << GridsWrong(a, b);
        if (stored() != before)
            what << QStringLiteral("stored ") + QString::fromStdString(stored());
        if (!what.isEmpty())
            wrong += QStringLiteral("%1 x %2: ").arg(size.width()).arg(size.height()).toStdString()
                     + what.join(QStringLiteral("; ")).toStdString() + "\n";
        if (!editor)
            break;
    }
    return wrong;
}

} // namespace gridview
