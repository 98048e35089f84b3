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
};

} // namespace rationwindowtest
