// What the type-ration and young-stock windows share, tried with the mouse in
// each: the list's pop-up menu, the "<" and ">" buttons that hide and show
// the list, the control grid's hint over a parameter, printing an amount
// still being typed and the menu's keys in an amount cell, and how control
// values, amounts and the last calculation read, and a layout that cannot be
// saved as the window closes. Each window opens a converted ration whose alternative
// is missing from the planning period, which keeps its feed rows.

#include "../platform/dataset/CellTyping.h"
#include "../registers/FeedStuffEnv.h"
#include "tests/app/TraceFile.h"

#include "Qlmst/Install.h"
#include "Qlmst/RationWindow.h"
#include "Udf/Install.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "app/KtoBer.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/Install.h"
#include "tests/support/GridCells.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace shell;

namespace {

struct TWindowCase {
    const char *what;
    TCmd open;
    QString window;
    QString editor;       // the caption of the editor "&Inställningar..." opens
    QString feedRows;     // the ration's feed rows
};

class RationWindows : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallQlmst();
        InstallUdf();
        // both rations come from older data: their alternative 7 is not in the planning period
        herd->herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, ANTDFKLVKO, "
                       u"ANTDFKLVFK, KDARKIV, KDAVKMJK) VALUES (1, 'Vinter', 7, 1, 0, 0, 21, 21, 0, 0)"_s);
        herd->herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, VIAVK1) "
                       u"VALUES (1, 1, 1, 1, 1, 30)"_s);
        herd->herdExec(u"INSERT INTO rv_besudf (IDUDFST, BENAMN, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, "
                       u"KDSTALLTYP, VISTVIKT, ANDAGST, VISLVIKT, ANMANSL, KDARKIV) "
                       u"VALUES (1, 'Kvigor', 0, 2, 1, 7, 1, 0, 40, 0, 600, 26, 0)"_s);
        herd->herdExec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR) "
                       u"VALUES (1, 1, 1, 50, 94, 800, 10)"_s);
        for (int r = 1; r <= 4; ++r) {
            const QString feed = u"001-000%1-001"_s.arg(r);
            herd->herdExec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1) VALUES (1, 1, ?, ?, 2)"_s,
                           {r, feed});
            herd->herdExec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1) VALUES (1, ?, ?, 2)"_s, {r, feed});
        }
        herd->herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1) VALUES (1, 1, 1, 'DMI', 20)"_s);
        herd->herdExec(u"INSERT INTO rv_besudffk (IDUDFST, IDRADNR, PARAMID, FKVARDE1) VALUES (1, 1, 'DMI', 6)"_s);
        herd->herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1) VALUES (1, 1, 2, 'NEL_bal', 100)"_s);
        herd->herdExec(u"INSERT INTO rv_besudffk (IDUDFST, IDRADNR, PARAMID, FKVARDE1) VALUES (1, 2, 'NEL_bal', 100)"_s);
    }
    void TearDown() override
    {
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }

    // Each window with its first feed's amount of the first level as stored.
    struct TAmountWindow {
        const char *what;
        TCmd open;
        QString window;
        QString amountSql;
    };
    const QList<TAmountWindow> amountWindows = {
        {"type rations", TCmd::FuncQlmst, wnd::Qlmst,
         u"SELECT VIGIVA1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s},
        {"young stock", TCmd::FuncUdFst, wnd::UdFst, u"SELECT VIGIVA1 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s},
    };
    QString amountSql;     // of the window being tried
    QStringList printed;   // what the print centre found stored each time it opened
    QString storedAmount() { return herd->herdScalar(amountSql).toString(); }
    // The frame shown and active, the data layer's messages shown as the
    // program shows them, and a print centre that notes the stored amount.
    TMainForm &activeFrame()
    {
        RegisterDialog(wnd::PrintCentral, [this](TMainForm &, QVariantMap &) {
            printed << storedAmount();
            return int(QDialog::Rejected);
        });
        InstallDataErrorHandler();
        TMainForm &f = frame();
        f.resize(1366, 768);
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    qlmst::TRationWindow *openAmountWindow(TMainForm &f, const TAmountWindow &c)
    {
        amountSql = c.amountSql;
        printed.clear();
        f.RunCommand(c.open);
        auto *w = qobject_cast<qlmst::TRationWindow *>(f.FindChild(c.window));
        QApplication::processEvents();
        f.UpdateMenuItems();
        return w;
    }

    // Right-clicks the list and works its pop-up menu with `work` while it shows.
    static QStringList workListMenu(qlmst::TRationWindow &w, const std::function<void(QMenu &)> &work)
    {
        QStringList items;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            for (QAction *a : menu->actions())
                items << (a->isSeparator() ? u"-"_s : a->text());
            work(*menu);
        });
        poll.start();
        // a right-click on the first ration: the press selects it, the platform then asks for the menu
        TDBGridNew *list = w.SelectGrid();
        const QPoint at = list->visualRect(list->Model()->index(0, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &request);
        poll.stop();
        return items;
    }
    static void clickItem(QMenu &menu, const QString &text)
    {
        for (QAction *a : menu.actions())
            if (a->text() == text) {
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        menu.close();
    }
    // Moves the mouse over a cell of the control grid's first row where it shows
    // (the label's cell in the grid's frozen columns).
    static void hover(TDBGridNew *grid, const QString &field)
    {
        testsupport::HoverCell(*grid, grid->Model()->index(0, grid->Model()->ColumnOfField(field)));
    }
};

} // namespace

TEST_F(RationWindows, ListMenuListButtonsAndControlHint)
{
    const TWindowCase cases[] = {
        {"type rations", TCmd::FuncQlmst, wnd::Qlmst, u"Quelmirastat - grund"_s,
         u"SELECT COUNT(*) FROM rv_besqlm WHERE IDQLMST = 1"_s},
        {"young stock", TCmd::FuncUdFst, wnd::UdFst, u"Ungdjursfoderstat"_s,
         u"SELECT COUNT(*) FROM rv_besudff WHERE IDUDFST = 1"_s},
    };
    TMainForm &f = frame();
    f.resize(1340, 720);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (const TWindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        f.RunCommand(c.open);
        auto *w = qobject_cast<qlmst::TRationWindow *>(f.FindChild(c.window));
        ASSERT_TRUE(w);
        QApplication::processEvents();

        // the converted ration keeps its four feed rows
        EXPECT_EQ(w->RationCore().FeedRows().RecordCount(), 4);
        EXPECT_EQ(herd->herdScalar(c.feedRows).toInt(), 4);

        // the list's menu: "&Visa arkiverade" shows the archived rations, "&Inställningar..." opens the editor
        EXPECT_FALSE(w->GetShowArchived());
        const QStringList items = workListMenu(*w, [](QMenu &m) { clickItem(m, u"&Visa arkiverade"_s); });
        EXPECT_EQ(items, (QStringList{u"&Inställningar..."_s, u"-"_s, u"&Visa arkiverade"_s}));
        EXPECT_TRUE(w->GetShowArchived());
        EXPECT_EQ(w->ArchivedButton()->text(), u"Visar arkiverade"_s);
        bool checked = false;
        workListMenu(*w, [&](QMenu &m) {
            checked = m.actions().value(2)->isChecked();
            clickItem(m, u"&Visa arkiverade"_s);
        });
        EXPECT_TRUE(checked);   // the item shows the state as the menu opens
        EXPECT_FALSE(w->GetShowArchived());
        dialogs.clear();
        workListMenu(*w, [](QMenu &m) { clickItem(m, u"&Inställningar..."_s); });
        EXPECT_EQ(dialogs, QStringList{c.editor});

        // "<" hides the list and shows ">", which brings it back
        ASSERT_TRUE(w->HideListButton());
        EXPECT_TRUE(w->HideListButton()->isVisible());
        EXPECT_FALSE(w->ShowListButton()->isVisible());
        QTest::mouseClick(w->HideListButton(), Qt::LeftButton);
        EXPECT_FALSE(w->SelectPanel()->isVisible());
        EXPECT_FALSE(w->HideListButton()->isVisible());
        QTest::mouseClick(w->ShowListButton(), Qt::LeftButton);
        EXPECT_TRUE(w->SelectPanel()->isVisible());
        EXPECT_TRUE(w->HideListButton()->isVisible());
        EXPECT_FALSE(w->ShowListButton()->isVisible());

        // the control grid's hint: a parameter's full name and unit over its label, nothing over a value
        TDBGridNew *controls = w->ControlGrid();
        hover(controls, u"FKVARDE1"_s);
        EXPECT_EQ(controls->toolTip(), QString());
        hover(controls, u"ParamLabel"_s);
        EXPECT_EQ(controls->toolTip(), u"Torrsubstansintag, kg TS/dag"_s);
        hover(controls, u"FKVARDE1"_s);
        EXPECT_EQ(controls->toolTip(), QString());
        f.CloseChild(w);
        QApplication::processEvents();
    }
}

TEST_F(RationWindows, PrintAndTheMenusKeysActOnTheAmountAsTypedAndARefusedTextStopsThem)
{
    TMainForm &f = activeFrame();
    for (const TAmountWindow &c : amountWindows) {
        SCOPED_TRACE(c.what);
        qlmst::TRationWindow *w = openAmountWindow(f, c);
        ASSERT_TRUE(w);
        TDBGridNew *grid = w->FeedGrid();
        auto type = [&](const QString &text) {
            QWidget *editor = celltyping::TypeIntoCell(grid, 0, u"VIGIVA1"_s, text);
            EXPECT_TRUE(editor);
            return editor;
        };

        // refused: the print centre does not open, the message names the range and that the
        // print waits, the cell stays in edit
        herd->messages.clear();
        QWidget *editor = type(u"150"_s);
        f.RunCommand(TCmd::FilePrint);
        EXPECT_EQ(printed, QStringList());
        EXPECT_EQ(herd->messages.texts(),
                  QStringList{u"150 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"
                              u"\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s});
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(storedAmount(), u"2"_s);
        QTest::keyClick(editor, Qt::Key_Escape);
        herd->messages.clear();

        // Ctrl+U: printed as typed
        QTest::keyClick(type(u"2,5"_s), Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(printed, QStringList{u"2.5"_s});

        // Ctrl+W opens the groups over the typed amount, which is stored already; Avbryt there keeps it
        QString whenShown;
        steps.push_back([&](QDialog &d) {
            whenShown = storedAmount();
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }));
            if (auto *groups = d.findChild<QAbstractItemView *>())
                groups->setFocus();   // the dialog's grid has the focus, as the user finds it
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->text() == u"Avbryt"_s)
                    QTest::mouseClick(b, Qt::LeftButton);
            f.activateWindow();   // as the platform gives the focus back when a modal dialog closes
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &f; }));
            return d.result();
        });
        QTest::keyClick(type(u"4"_s), Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(dialogs.value(dialogs.size() - 1), u"Grupper"_s);
        EXPECT_EQ(whenShown, u"4"_s);
        EXPECT_EQ(storedAmount(), u"4"_s);

        // Ctrl+Y, which the line edit takes for its redo by the test platform's
        // key scheme: the frame's "Quelmirastat" runs, the amount stored first
        QTest::keyClick(type(u"3,5"_s), Qt::Key_Y, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(storedAmount(), u"3.5"_s);
        EXPECT_EQ(f.ActiveChildClass(), wnd::Qlmst);
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
        for (TShellChild *child : f.Children())
            f.CloseChild(child);
        QApplication::processEvents();
    }
}

TEST_F(RationWindows, ControlValuesAsStoredAmountsWithTwoDecimalsAndTheCalculationLine)
{
    struct Case {
        const char *what;
        TCmd open;
        QString window;
        QString controls;   // the control rows' table
        QString stamp;      // stores the first level's calculation: a date with its time, auto-balanced
    };
    const Case cases[] = {
        {"type rations", TCmd::FuncQlmst, wnd::Qlmst, u"rv_besqlmk"_s,
         u"UPDATE rv_bestypk SET DAOPT1 = '2026-12-15T12:34:00', KDOPTTYP1 = 3, KDOPTSTA1 = 1"_s},
        {"young stock", TCmd::FuncUdFst, wnd::UdFst, u"rv_besudffk"_s,
         u"UPDATE rv_besudf SET DAOPT1 = '2026-12-15T12:34:00', KDOPTTYP1 = 3, KDOPTSTA1 = 1"_s},
    };
    TMainForm &f = frame();
    f.resize(1366, 768);
    f.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        herd->herdExec(c.stamp);
        herd->herdExec(u"UPDATE %1 SET FKVARDE1 = 3.2 WHERE PARAMID = 'DMI'"_s.arg(c.controls));
        herd->herdExec(u"UPDATE %1 SET FKVARDE1 = 307 WHERE PARAMID = 'NEL_bal'"_s.arg(c.controls));
        f.RunCommand(c.open);
        auto *w = qobject_cast<qlmst::TRationWindow *>(f.FindChild(c.window));
        ASSERT_TRUE(w);
        QApplication::processEvents();

        auto shown = [](TDBGridNew *grid, int row, const QString &field) {
            return grid->Model()->index(row, grid->Model()->ColumnOfField(field)).data().toString();
        };
        EXPECT_EQ(shown(w->ControlGrid(), 0, u"FKVARDE1"_s), u"3,2"_s);
        EXPECT_EQ(shown(w->ControlGrid(), 1, u"FKVARDE1"_s), u"307"_s);
        EXPECT_EQ(shown(w->FeedGrid(), 0, u"VIGIVA1"_s), u"2,00"_s);

        // the date and the kind, no time; the text fits its field
        EXPECT_EQ(w->PropertyText(u"Sen beräkning"_s), u"2026-12-15  Aut"_s);
        EXPECT_EQ(w->PropertyHint(u"Sen beräkning"_s), LpStatusText(1));
        QLabel *value = nullptr;
        for (QLabel *l : w->PropertyPanel()->findChildren<QLabel *>())
            if (l->text() == u"2026-12-15  Aut"_s)
                value = l;
        ASSERT_TRUE(value);
        EXPECT_LE(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width());
        f.CloseChild(w);
        QApplication::processEvents();
    }
}

TEST_F(RationWindows, ALayoutThatCannotBeSavedIsTracedAndTheWindowClosesWithoutAMessage)
{
    TMainForm &f = activeFrame();
    testsupport::TraceFile trace;
    for (const TAmountWindow &c : amountWindows) {
        SCOPED_TRACE(c.what);
        qlmst::TRationWindow *w = openAmountWindow(f, c);
        ASSERT_TRUE(w);
        const QString title = w->windowTitle();
        herd->failWrites(u"rv_besvar"_s);   // the table of the window settings
        f.CloseChild(w);
        QApplication::processEvents();
        EXPECT_FALSE(f.FindChild(c.window));
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
        const QStringList traced = trace.lines().filter(u"Window layout not saved ("_s + title + u"): "_s);
        ASSERT_EQ(traced.size(), 1) << trace.lines().join(u"\n"_s).toStdString();
        EXPECT_TRUE(traced.first().contains(u"database or disk is full"_s)) << traced.first().toStdString();
        herd->allowWrites(u"rv_besvar"_s);
    }
}
