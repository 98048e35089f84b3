// Which control takes the keys in the herd feedstuff table once it has been
// used: after a name was typed in the frozen "Namn" column, a click on a cell
// of the scrolling part or of the frozen columns gives the grid the focus
// from the filter box or a check box, also after the window was made smaller
// and back, hidden and shown, or left for another window and come back to by
// its tab; the digits typed then land in that cell, not in the "Grp" filter
// box (which would empty the table). A press on a border between two titles
// leaves the grid taking the keys.
#include "HerdTableWindow.h"
#include "../platform/dataset/CellTyping.h"
#include "tests/app/QStringPrint.h"
#include "tests/support/GridCells.h"
#include "tests/support/TypeKeys.h"

#include "registers/FeedMixtureForm.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QScrollBar>
#include <QTabBar>

#include <functional>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class HerdTableFocus : public regtest::HerdTableWindow {
protected:
    // The window's tab in the frame, clicked as the user does.
    void clickTab(const QString &title)
    {
        QTabBar *tabs = frame().TabSet();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no tab " << title.toStdString();
    }
    // A name typed in the frozen "Namn" column and dropped with Escape: the table as the
    // adviser has it after a first use.
    void nameTypedAndDropped()
    {
        platform::ds::DataGrid &g = *form->Grid();
        const QString name = listed(barley, u"Name"_s).toString();
        testsupport::ClickCell(g, cellOf(barley, u"Name"_s));
        testsupport::TypeKeys(u"X"_s);
        ASSERT_TRUE(g.HoldsEditInProgress());
        testsupport::PressKey(Qt::Key_Escape);
        ASSERT_FALSE(g.HoldsEditInProgress());
        ASSERT_EQ(listed(barley, u"Name"_s).toString(), name);
    }
    // The barley's farm price beside the frozen columns, the scrolling part scrolled sideways.
    QModelIndex scrolledPrice()
    {
        platform::ds::DataGrid &g = *form->Grid();
        g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
        const QModelIndex price = cellOf(barley, u"PriceActual_Kg"_s);
        static_cast<QAbstractItemView &>(g).scrollTo(price);
        QApplication::processEvents();
        return price;
    }
    // "175" typed as keys go: the text of the cell's editor ("" when none opened there).
    QString digitsTypedLandIn(const QModelIndex &cell)
    {
        testsupport::TypeKeys(u"175"_s);
        QApplication::processEvents();
        return celltyping::EditorText(form->Grid()->CellEditor(cell));
    }
    // After a case: an open editor dropped, the filter box emptied (the table shows every feed).
    void putBack()
    {
        if (form->Grid()->HoldsEditInProgress())
            form->Grid()->CancelEditing();
        form->edtFeedGroup->clear();
        QApplication::processEvents();
    }
};

TEST_F(HerdTableFocus, AClickOnAScrolledOrAFrozenCellGivesTheGridTheKeysFromAnyControl)
{
    platform::ds::DataGrid *shown = showTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    THerdFeedStuffForm &f = *form;
    const int feeds = data->cdsHerdFeedStuffs.RecordCount();
    ASSERT_EQ(feeds, 2);
    ASSERT_GT(g.horizontalScrollBar()->maximum(), 0);
    nameTypedAndDropped();
    if (HasFatalFailure())
        return;
    auto *mixtures = new TFeedMixtureForm(frame(), *data);
    frame().AddChild(mixtures);
    clickTab(f.windowTitle());
    ASSERT_EQ(frame().MdiArea()->activeSubWindow(), f.SubWindow());

    struct Before {
        const char *what;
        std::function<void()> act;
    };
    const Before befores[] = {
        {"nothing", [] {}},
        {"the window made smaller and back",
         [&] {
             frame().resize(900, 560);
             QApplication::processEvents();
             frame().resize(1340, 720);
             QApplication::processEvents();
         }},
        {"the window hidden and shown",
         [&] {
             frame().hide();
             QApplication::processEvents();
             frame().show();
             // the window system gives the shown window the activation back
             QApplication::setActiveWindow(&frame());
             ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
         }},
        {"another window active, then the table's tab",
         [&] {
             clickTab(mixtures->windowTitle());
             ASSERT_EQ(frame().MdiArea()->activeSubWindow(), mixtures->SubWindow());
             clickTab(f.windowTitle());
             ASSERT_EQ(frame().MdiArea()->activeSubWindow(), f.SubWindow());
         }},
    };
    struct From {
        const char *what;
        QWidget *control;
    };
    const From froms[] = {{"the Grp filter box", f.edtFeedGroup}, {"the Kraftfoder check box", f.chkConcentrates}};
    for (const Before &before : befores)
        for (const From &from : froms)
            for (const QString &field : {u"PriceActual_Kg"_s, u"Name"_s}) {
                SCOPED_TRACE(std::string(before.what) + ", from " + from.what + ", a click on the barley's "
                             + field.toStdString());
                before.act();
                // the filter box clicked into, the check box tabbed to (a click would tick it)
                if (from.control == f.edtFeedGroup)
                    QTest::mouseClick(f.edtFeedGroup, Qt::LeftButton);
                else
                    f.chkConcentrates->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), from.control);
                const QModelIndex cell = field == u"Name"_s ? cellOf(barley, field) : scrolledPrice();
                testsupport::ClickCell(g, cell);
                EXPECT_EQ(g.currentIndex(), cell);
                EXPECT_EQ(digitsTypedLandIn(cell), u"175"_s);
                EXPECT_EQ(f.edtFeedGroup->text(), QString());
                EXPECT_TRUE(f.chkConcentrates->isChecked());
                EXPECT_EQ(data->cdsHerdFeedStuffs.RecordCount(), feeds);
                putBack();
            }
}

// A press on the border between two titles (the scrolling part's and the frozen columns'),
// from the filter box: the grid takes the keys that follow, on its current cell.
TEST_F(HerdTableFocus, APressOnATitleBorderLeavesTheGridTakingTheKeys)
{
    platform::ds::DataGrid *shown = showTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    THerdFeedStuffForm &f = *form;
    nameTypedAndDropped();
    if (HasFatalFailure())
        return;
    auto *frozen = g.findChild<QTableView *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(frozen);
    struct Border {
        QHeaderView *titles;
        QString left;   // the field whose title ends at the border
    };
    const Border borders[] = {{g.horizontalHeader(), u"PriceActual_Kg"_s}, {frozen->horizontalHeader(), u"Name"_s}};
    for (const Border &border : borders) {
        SCOPED_TRACE("the border after " + border.left.toStdString());
        const QModelIndex cell = scrolledPrice();
        testsupport::ClickCell(g, cell);
        QTest::mouseClick(f.edtFeedGroup, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), f.edtFeedGroup);
        const int section = g.Model()->ColumnOfField(border.left);
        const QPoint at(border.titles->sectionViewportPosition(section) + border.titles->sectionSize(section) - 1,
                        border.titles->height() - 4);
        ASSERT_GE(at.x(), 0);
        QTest::mousePress(border.titles->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(border.titles->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(digitsTypedLandIn(g.currentIndex()), u"175"_s);
        EXPECT_EQ(f.edtFeedGroup->text(), QString());
        putBack();
    }
}

} // namespace
