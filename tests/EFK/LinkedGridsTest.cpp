// The one-day check window at 1366 x 768: a refused category amount stays in its editor as
// typed, and its two grids, whose sideways scroll bars go together, stay where they are
// through every way of scrolling and a resize, told once, until Escape.

#include "tests/platform/dataset/CellTyping.h"
#include "tests/platform/dataset/LinkedScroll.h"
#include "tests/registers/FeedStuffEnv.h"

#include "EFK/EfkForm.h"
#include "EFK/Install.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/FormGeometry.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace efklinked {

class EfkLinkedGrids : public regtest::FeedStuffEnv {
protected:
    testsupport::FixedToday today{QDate(2027, 1, 20)};

    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        platform::ui::SetScreenArea({0, 0, 1366, 768});
        herd->g().IdPnr = 202612;
        InstallEfk();
        const QStringList feeds = {u"010-0001"_s, u"001-0002"_s, u"013-0001"_s};
        add(feeds);
        herd->herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (1, 'Lösdrift')"_s);
        herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 1, 'Vinter', 1)"_s);
        herd->herdExec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, KDRAS, "
                       u"IDDJGRP, KDDJTYP, VIPRODMJK, PCFETT, PCPROT, VIMEJLEV, ANDAGLEV, PRORELEVKG) "
                       u"VALUES (1, 'Vinter', 0, 0, '2027-01-19', '2027-01-19', 1, 1, 1, 1, 32, 4.2, 3.4, 30, 1, 400)"_s);
        for (int n = 1; n <= 5; ++n)
            herd->herdExec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV, ANDRDAG) "
                           u"VALUES (1, ?, 10, 650, 150, 60)"_s,
                           {n});
        for (int i = 0; i < feeds.size(); ++i) {
            herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, ?, ?)"_s,
                           {i + 1, feeds[i] + u"-001"_s});
            herd->herdExec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG, VIKONS1) VALUES (1, ?, ?, ?, 1, ?)"_s,
                           {i + 1, feeds[i] + u"-001"_s, 100.0 * (i + 1), 32.0 + 16 * i});
        }
    }
    void TearDown() override
    {
        platform::ui::SetScreenArea({});
        shell::UnregisterWindow(shell::wnd::Efk);
        shell::UnregisterWindow(shell::wnd::EfkEdit);
        FeedStuffEnv::TearDown();
    }
    // The frame at 1366 x 768 and the window opened on the check "Vinter", active.
    efk::TEfkForm *openAtScreenSize()
    {
        shell::TMainForm &f = frame();
        f.resize(1366, 768);
        f.show();
        shell::InstallDataErrorHandler();
        f.FuncEfkItemClick();
        auto *w = qobject_cast<efk::TEfkForm *>(f.FindChild(shell::wnd::Efk));
        f.activateWindow();
        if (!w || !QTest::qWaitForWindowActive(&f))
            return nullptr;
        QApplication::processEvents();
        return w;
    }
    // The category amounts of every feed, as stored.
    std::string stored()
    {
        return herd->herdScalar(u"SELECT group_concat(ifnull(VIKONS1, '-') || '/' || ifnull(VIKONS2, '-') || '/' || "
                                u"ifnull(KDLAAS1, '-'), ' ') FROM rv_besefkf WHERE IDEFK = 1"_s)
            .toString()
            .toStdString();
    }
    // "-5" typed over 64 in the protein concentrate's "Kons, kg" of "Äldre kor"; its editor.
    QWidget *typeRefusedAmount(TDBGridNew *feed)
    {
        const int protein = 2;
        const QModelIndex cell = feed->Model()->index(protein, feed->Model()->ColumnOfField(u"VIKONS1"_s));
        if (!feed->Model()->index(protein, feed->Model()->ColumnOfField(u"FeedDesc"_s)).data().toString().contains(u"RP"_s)
            || cell.data().toString() != u"64,0"_s)
            return nullptr;
        feed->setFocus();
        feed->setCurrentIndex(cell);
        testsupport::TypeKeys(u"-5"_s);
        return feed->CellEditor(cell);
    }
    const QString refusal = u"-5 är inte ett giltigt värde för fältet 'Kons, kg'. Tillåtna värden är mellan 0 och 999999,9"_s;
};

// Enter, Tab or Shift+Tab on a refused amount: told once, and the editor keeps the text as
// typed (never the stored 64) until Escape; nothing is stored.
TEST_F(EfkLinkedGrids, ARefusedAmountStaysInItsEditorAsTyped)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid();
    const std::string before = stored();
    testsupport::FocusTakingMessages boxes;
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Enter", Qt::Key_Return, {}}, {"Tab", Qt::Key_Tab, {}}, {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto &[what, key, modifiers] : keys) {
        SCOPED_TRACE(what);
        herd->messages.clear();
        QWidget *editor = typeRefusedAmount(feed);
        ASSERT_TRUE(editor);
        testsupport::PressKey(key, modifiers);
        QApplication::processEvents();
        EXPECT_EQ(herd->messages.texts().join(u" | "_s).toStdString(), refusal.toStdString());
        ASSERT_EQ(feed->CellEditor(feed->currentIndex()), editor);
        EXPECT_EQ(celltyping::EditorText(editor).toStdString(), "-5");
        EXPECT_EQ(stored(), before);
        testsupport::PressKey(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(feed->HoldsEditInProgress());
        EXPECT_EQ(stored(), before);
    }
}

// The refused amount, then every way of scrolling sideways and a resize: told once, both
// grids stay where they were (the results' captions under their groups), each bar where its
// grid is, the refused text stays in its editor and nothing is stored; Escape stores nothing,
// and then a notch moves both grids again.
TEST_F(EfkLinkedGrids, ARefusedAmountHoldsBothGridsUntilEscape)
{
    efk::TEfkForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *feed = w->FeedGrid(), *result = w->ResultGrid();
    ASSERT_GT(feed->horizontalScrollBar()->maximum(), 0) << "the categories do not fit: the grids scroll sideways";
    testsupport::FocusTakingMessages boxes;
    ASSERT_TRUE(typeRefusedAmount(feed));
    EXPECT_EQ(gridview::RefusalHeldUntilEscape(*feed, *result, &frame(), u"-5"_s, refusal,
                                               [this] { return herd->messages.texts(); }, [this] { return stored(); }),
              "");
}

} // namespace efklinked
