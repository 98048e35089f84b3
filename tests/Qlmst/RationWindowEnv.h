#pragma once
// The ration windows through the frame on a screen of 1366 x 768, on the NorFor data
// module of our component: four herd feedstuffs, the alternative of the planning period
// with all four, the type-ration window's folders installed, and a window opened on a
// ration of its own, active and maximised in the frame as large as the screen.

#include "BaseFeedGroup.h"
#include "../platform/dataset/LinkedScroll.h"
#include "../registers/FeedStuffEnv.h"

#include "Qlmst/Install.h"
#include "Qlmst/RationWindow.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "platform/ui/FormGeometry.h"
#include "registers/Install.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QTest>

namespace rationwindowtest {

class RationWindowEnv : public regtest::FeedStuffEnv {
protected:
    static constexpr int kPlan = 202701;
    // The herd's feedstuffs, in the alternative's order.
    QStringList feeds;

    void SetUp() override
    {
        using namespace Qt::Literals::StringLiterals;
        FeedStuffEnv::SetUp();
        platform::ui::SetScreenArea({0, 0, 1366, 768});
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallQlmst();
        add({u"010-0001"_s, u"001-0020"_s, u"004-0001"_s, u"013-0001"_s});
        for (data->cdsHerdFeedStuffs.First(); !data->cdsHerdFeedStuffs.Eof(); data->cdsHerdFeedStuffs.Next())
            feeds << data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString();
        qlmsttest::AddBaseFeedGroup(*herd, kPlan, feeds);
    }
    void TearDown() override
    {
        platform::ds::SetDataErrorHandler(nullptr);
        platform::ui::SetScreenArea({});
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    // Type ration 1, "Vinter", with one active column.
    void addWinterRation() { qlmsttest::AddWinterRation(*herd); }
    // The frame at 1366 x 768, the window of `command` opened on `ration` and active.
    template <class TWindow>
    TWindow *openAtScreenSize(shell::TCmd command, const QString &windowClass, int ration)
    {
        shell::TMainForm &f = frame();
        f.resize(1366, 768);
        f.show();
        shell::InstallDataErrorHandler();
        f.RunCommand(command);
        auto *w = qobject_cast<TWindow *>(f.FindChild(windowClass));
        if (!w || !w->RationCore().LocateRation(ration))
            return nullptr;
        f.activateWindow();
        if (!QTest::qWaitForWindowActive(&f))
            return nullptr;
        QApplication::processEvents();
        return w;
    }
    // The amounts and bounds of levels 1 to `levels` of the feed rows of `table` where
    // `where` holds, as stored.
    std::string storedAmounts(const QString &table, const QString &where, int levels)
    {
        using namespace Qt::Literals::StringLiterals;
        QStringList each;
        for (int n = 1; n <= levels; ++n)
            each << u"ifnull(VIGIVA%1, '-') || '/' || ifnull(VIMINGIV%1, '-') || '/' || ifnull(VIMAXGIV%1, '-')"_s.arg(n);
        return herd->herdScalar(u"SELECT group_concat("_s + each.join(u" || ' ' || "_s) + u", ' | ') FROM "_s + table +
                                u" WHERE "_s + where)
            .toString()
            .toStdString();
    }
    // "-5" typed in the level-1 "Min, kg" of the feed grid's `row`, held through every way of
    // scrolling sideways and then dropped with Escape, each box taking the focus and giving it
    // back as the real one does (gridview::RefusalHeldUntilEscape); `stored` reads what the
    // window stores.
    std::string refusedMinimumHeldUntilEscape(qlmst::TRationWindow *w, int row, const std::function<std::string()> &stored)
    {
        using namespace Qt::Literals::StringLiterals;
        testsupport::FocusTakingMessages boxes;
        platform::ds::DataGrid *feed = w->FeedGrid();
        feed->setFocus();
        feed->setCurrentIndex(feed->Model()->index(row, feed->Model()->ColumnOfField(u"VIMINGIV1"_s)));
        testsupport::TypeKeys(u"-5"_s);
        return gridview::RefusalHeldUntilEscape(
            *feed, *w->ControlGrid(), &frame(), u"-5"_s,
            u"-5 är inte ett giltigt värde för fältet 'Min, kg'. Tillåtna värden är mellan 0 och 99,99"_s,
            [this] { return herd->messages.texts(); }, stored);
    }
    // `typed` in the feed grid's `row`, in the amount ("Giva, kg") column furthest right that shows whole
    // at 1366 x 768 with the grids scrolled halfway, held through the resizes of gridview::EditHeldThroughResizes (each box
    // taking the focus as the real one does), then `more` typed and Enter. A refused text
    // (`refused`) is told by Enter once, stays in its editor, and Escape then stores nothing;
    // a valid one is stored whole by Enter, as the grid shows it (`shown`), without a word.
    // Empty when all went so; else what went wrong, a line a step.
    std::string amountTypedThroughResizes(qlmst::TRationWindow *w, int row, const QString &typed, const QString &more,
                                          bool refused, const QString &shown,
                                          const std::function<std::string()> &stored)
    {
        using namespace Qt::Literals::StringLiterals;
        testsupport::FocusTakingMessages boxes;
        herd->messages.clear();
        platform::ds::DataGrid *feed = w->FeedGrid();
        // the grids scrolled halfway: the control grid laid out after the feed grid must still
        // reach the column the feed grid goes to
        feed->horizontalScrollBar()->setValue(feed->horizontalScrollBar()->maximum() / 2);
        const int column = gridview::LastWholeNumberColumn(*feed, row, u"VIGIVA"_s);
        if (column < 0)
            return "no amount column shows whole";
        const QString field = feed->ColumnField(column)->FieldName();
        if (!celltyping::TypeIntoCell(feed, row, field, typed))
            return "no editor opens in " + field.toStdString();
        const std::string before = stored();
        std::string wrong = gridview::EditHeldThroughResizes(
            *feed, *w->ControlGrid(), &frame(), typed, [this] { return herd->messages.texts(); }, stored);
        testsupport::TypeKeys(more + u"\n"_s);
        QApplication::processEvents();
        const QModelIndex cell = feed->Model()->index(row, column);
        QWidget *editor = feed->CellEditor(cell);
        const QStringList told = herd->messages.texts();
        if (refused) {
            if (told.size() != 1)
                wrong += "Enter told [" + told.join(u" | "_s).toStdString() + "]\n";
            if (!editor || celltyping::EditorText(editor) != typed + more)
                wrong += "Enter closed the editor or changed its text\n";
            testsupport::PressKey(Qt::Key_Escape);
            QApplication::processEvents();
            if (feed->HoldsEditInProgress())
                wrong += "Escape left the editor open\n";
            if (stored() != before)
                wrong += "stored " + stored() + "\n";
        } else {
            if (!told.isEmpty())
                wrong += "Enter told [" + told.join(u" | "_s).toStdString() + "]\n";
            if (editor)
                wrong += "Enter left the editor open on " + celltyping::EditorText(editor).toStdString() + "\n";
            if (cell.data().toString() != shown)
                wrong += "the cell shows " + cell.data().toString().toStdString() + "\n";
            if (stored() == before)
                wrong += "nothing stored\n";
        }
        return wrong;
    }
    // amountTypedThroughResizes with a refused "-5" and with "7", then "5" after the resizes
    // (stored as 75), each from the window as large as the screen.
    std::string amountsTypedThroughResizes(qlmst::TRationWindow *w, int row, const std::function<std::string()> &stored)
    {
        using namespace Qt::Literals::StringLiterals;
        const struct {
            QString typed, more;
            bool refused;
            QString shown;
        } cases[] = {{u"-5"_s, {}, true, {}}, {u"7"_s, u"5"_s, false, u"75,00"_s}};
        std::string wrong;
        for (const auto &c : cases) {
            frame().resize(1366, 768);
            QApplication::processEvents();
            if (const std::string went = amountTypedThroughResizes(w, row, c.typed, c.more, c.refused, c.shown, stored);
                !went.empty())
                wrong += "\"" + c.typed.toStdString() + "\":\n" + went;
        }
        return wrong;
    }
};

} // namespace rationwindowtest
