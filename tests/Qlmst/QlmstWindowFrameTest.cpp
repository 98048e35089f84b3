// The type-ration window as a new user meets it, offscreen through the frame,
// on the NorFor data module of our component: the editor opens on a herd
// without rations; then the user walks the columns, steps an amount, runs F11
// and F12, fills in feed amounts, makes a feed mixture of a level, has a bound
// refused, looks at an archived ration and finds the layout again after
// reopening; scrolled sideways, the current amount is always shown beside the
// frozen feed names. With QUELMIRA_SCREENSHOTS set to a folder the window and the
// feed-amount dialog are saved there as pictures.

#include "BaseFeedGroup.h"
#include "../platform/dataset/CellTyping.h"
#include "../platform/dataset/CurrentCellShown.h"
#include "../registers/FeedStuffEnv.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/Install.h"
#include "Qlmst/QlmsmDlg.h"
#include "tests/support/GridCells.h"
#include "tests/support/TableImage.h"
#include "tests/support/CloseButton.h"
#include "tests/support/WheelNotch.h"
#include "Qlmst/QlmstForm.h"
#include "Qlmst/QlmstLevelGrid.h"
#include "app/NewCtrls.h"
#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/SpinCellEditor.h"
#include "norfor/FoderstatNF.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/Install.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/TypeKeys.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QComboBox>
#include <QSplitter>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace shell;

namespace {

// Types each character into whatever has the focus, as a keyboard does.
void typeIntoFocus(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

// A click on a cell of a grid; the cell.
QModelIndex clickGridCell(TDBGridNew *grid, int row, const QString &field)
{
    const QModelIndex index = grid->Model()->index(row, grid->Model()->ColumnOfField(field));
    testsupport::ClickCell(*grid, index);
    return index;
}

void snapshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

class QlmstWindow : public regtest::FeedStuffEnv {
protected:
    static constexpr int kPlan = 202701;
    QStringList feeds;
    QStringList lists;   // the calculation's message lists

    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallQlmst();
        SetFoderstatListPresenter([this](const QString &caption, const QStringList &lines, int) {
            lists << caption + u": "_s + lines.join(u" | "_s);
        });
        add({u"010-0001"_s, u"001-0020"_s, u"004-0001"_s, u"013-0001"_s});
        QList<qint64> ids;
        for (data->cdsHerdFeedStuffs.First(); !data->cdsHerdFeedStuffs.Eof(); data->cdsHerdFeedStuffs.Next()) {
            feeds << data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString();
            ids << data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt();
        }
        // the feeds' prices, which an optimisation needs
        // (written into the component's database: the module's value edit refuses the
        // negative values some of these feeds carry)
        const double prices[] = {60, 250, 300, 900};
        for (int i = 0; i < feeds.size(); ++i) {
            QSqlQuery q(data->NorForConnection());
            q.prepare(u"INSERT OR REPLACE INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) "
                      u"VALUES (?, 'Price_Kg', 'ENT', ?)"_s);
            q.addBindValue(ids[i]);
            q.addBindValue(prices[i]);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(data->LoadHerdFeedStuffs(herd->g().HerdKey()));
        qlmsttest::AddBaseFeedGroup(*herd, kPlan, feeds);
    }
    void TearDown() override
    {
        platform::ds::SetDataErrorHandler(nullptr);
        qlmst::SetNewMixtureAsker({});
        SetFoderstatListPresenter({});
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    void addRation(int id, const QString &name)
    {
        herd->herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, "
                       u"VILVIKTSFK, ANTDFKLVKO, ANTDFKLVFK, KDARKIV, KDAVKMJK, KDUFSYSKRF) "
                       u"VALUES (?, ?, 1, 1, 0, 0, 650, 560, 21, 30, 0, 0, 0)"_s,
                       {id, name});
        herd->herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT, VIAVK1, "
                       u"VIAVK2, VIAVK3, VIAVK21, PCFETT, PCPROT, VILEVVIKT, ANDAGEKLV, ANDRDAG, ANDJUR) "
                       u"VALUES (?, 1, 1, 1, 1, 120, 25, 30, 35, 30, 4.2, 3.4, 650, 60, 20, 40)"_s,
                       {id});
        herd->herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP) VALUES (?, 2, 1, 4)"_s, {id});
    }
    // The window opened through the frame at ration 1, the data layer's messages shown as the program shows them.
    qlmst::TQlmstForm *openWindow()
    {
        InstallDataErrorHandler();
        frame().RunCommand(TCmd::FuncQlmst);
        auto *w = qobject_cast<qlmst::TQlmstForm *>(frame().FindChild(wnd::Qlmst));
        return w && w->Core().LocateRation(1) ? w : nullptr;
    }
    // The frame shown within a 1366 x 768 screen and the window opened on ration 1, "Vinter".
    qlmst::TQlmstForm *openShownWindow()
    {
        frame().resize(1340, 720);
        frame().show();
        addRation(1, u"Vinter"_s);
        return openWindow();
    }
    // The frame at 1366 x 768, the window opened on "Vinter" and active.
    qlmst::TQlmstForm *openAtScreenSize()
    {
        frame().resize(1366, 768);
        frame().show();
        addRation(1, u"Vinter"_s);
        qlmst::TQlmstForm *w = openWindow();
        frame().activateWindow();
        return w && QTest::qWaitForWindowActive(&frame()) ? w : nullptr;
    }
    // The first feed's amount on a level of "Vinter"'s first column, as stored.
    QVariant levelAmount(int level)
    {
        return scalar(u"SELECT VIGIVA%1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s.arg(level));
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return herd->herdScalar(sql, values); }
    QVariant column(int k, const QString &field, int ration = 1)
    {
        return scalar(u"SELECT "_s + field + u" FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, {ration, k});
    }
    // Types into a cell of a grid the way the grid writes it.
    static void typeCell(TDBGridNew *grid, const QString &field, const QVariant &value)
    {
        TDataSet &ds = *grid->GetDataSet();
        ds.Edit();
        TField &f = ds.FieldByName(field);
        f.SetValue(value);
        try {
            grid->OnFieldChanged(*grid, &f);
        } catch (const platform::EAbort &) {
            return;
        }
        ds.CheckBrowseMode();
    }
};

} // namespace

TEST_F(QlmstWindow, ANewUserWorksATypeRation)
{
    TMainForm &f = frame();
    f.resize(1280, 800);
    f.show();
    f.UpdateMenuItems();
    ASSERT_TRUE(f.Action(TCmd::FuncQlmst)->isEnabled());

    // no ration yet: the editor opens with the window
    steps.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Quelmirastat - grund"_s);
        d.reject();
        return int(QDialog::Rejected);
    });
    f.RunCommand(TCmd::FuncQlmst);
    auto *w = qobject_cast<qlmst::TQlmstForm *>(f.FindChild(wnd::Qlmst));
    ASSERT_TRUE(w);
    EXPECT_EQ(dialogs, QStringList{u"Quelmirastat - grund"_s});
    EXPECT_EQ(w->windowTitle(), u"Quelmirastat"_s);
    const std::uint16_t typeRationCaps = cap::Fsm | cap::Calc | cap::CalcMany | cap::CreateFeedMix;
    EXPECT_EQ(f.ChildButtons & typeRationCaps, typeRationCaps);

    // the rations the user then makes in the editor
    herd->herdExec(u"DELETE FROM rv_bestyp"_s);
    herd->herdExec(u"DELETE FROM rv_bestypk"_s);
    addRation(1, u"Vinter"_s);
    addRation(2, u"Sommar"_s);
    f.RefreshActiveData();
    qlmst::TQlmstFormCore &core = w->Core();
    ASSERT_TRUE(core.LocateRation(1));
    EXPECT_EQ(core.IdQlmstK(), 1);
    EXPECT_EQ(core.BesQlm.RecordCount(), 4);   // the alternative's feeds, synchronised on entry
    EXPECT_EQ(w->FeedGrid()->Selected().size(), 1 + 4 * 5);
    EXPECT_EQ(w->PropertyText(u"Aktuell vikt kg"_s), u"650"_s);
    EXPECT_TRUE(core.BesQlm.FieldByName(u"FeedDesc"_s).AsString().contains(u' '));

    // walk the columns
    w->NextColumnButton()->click();
    EXPECT_EQ(core.IdQlmstK(), 2);
    EXPECT_EQ(w->PropertyText(u"Dräktighetsdagar"_s), u"220"_s);
    EXPECT_EQ(w->FeedGrid()->Selected().size(), 1 + 2 * 5);   // older cows and first-calvers
    w->PriorColumnButton()->click();
    EXPECT_EQ(core.IdQlmstK(), 1);

    // step an amount of level 2: stored and consequence-calculated at once
    w->EnterColumn(true, u"VIGIVA2"_s);
    EXPECT_EQ(core.CurrentLevel, 2);
    core.BesQlm.First();
    typeCell(w->FeedGrid(), u"VIGIVA2"_s, 35.5);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s)
                         .toDouble(),
                     35.5);
    EXPECT_EQ(column(1, u"KDOPTTYP2"_s).toInt(), 1) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_GT(scalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND FKVARDE2 IS NOT NULL"_s)
                  .toInt(),
              0);
    EXPECT_TRUE(w->PropertyText(u"Sen beräkning"_s).contains(u"Kons"_s));

    // three steps of the spin editor (step 0.5 from the herd's settings): three calculations
    w->EnterColumn(true, u"VIGIVA3"_s);
    core.BesQlm.First();
    const double before = core.BesQlm.FieldByName(u"VIGIVA3"_s).AsFloat();
    std::unique_ptr<QWidget> editor(w->FeedGrid()->createCellEditor(u"VIGIVA3"_s, w));
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor.get());
    ASSERT_TRUE(spin);
    EXPECT_DOUBLE_EQ(spin->singleStep(), 0.5);
    spin->setValue(before);
    for (int i = 0; i < 3; ++i)
        spin->stepUp();
    EXPECT_NEAR(scalar(u"SELECT VIGIVA3 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s).toDouble(),
                before + 1.5, 1e-9);
    EXPECT_EQ(column(1, u"KDOPTTYP3"_s).toInt(), 1);
    editor.reset();
    w->EnterColumn(true, u"VIGIVA2"_s);

    // F11: the current level optimised
    f.UpdateMenuItems();
    ASSERT_TRUE(f.Action(TCmd::EditCalc)->isEnabled());
    f.RunCommand(TCmd::EditCalc);
    EXPECT_EQ(column(1, u"KDOPTTYP2"_s).toInt(), 2) << herd->messages.texts().join(u" | "_s).toStdString() << dialogs.join(u","_s).toStdString();
    // F12: "Alla foderstater för samtliga avkastningsnivåer", auto-balanced
    RegisterDialog(wnd::FstBerVal, [](TMainForm &, QVariantMap &io) {
        io[u"Choice"_s] = 99;
        io[u"Kind"_s] = 2;
        return int(QDialog::Accepted);
    });
    f.UpdateMenuItems();
    f.RunCommand(TCmd::EditCalcMany);
    EXPECT_EQ(column(1, u"KDOPTTYP3"_s).toInt(), 3);
    EXPECT_TRUE(column(1, u"KDOPTTYP1"_s, 2).isNull());
    snapshot(&f, u"qlmst-window"_s);

    // title menus: the control settings of level 2 copied onto the mean level,
    // then the locks of every level of the whole ration removed after the question
    EXPECT_EQ(w->TitleMenuItems(false, u"KDLAASFK2"_s),
              (QStringList{u"Ta bort lås för aktuell avkastningsnivå"_s, u"Ta bort lås för alla avkastningsnivåer"_s,
                           u"Ta bort lås för hela quelmirastaten"_s, u"-"_s, u"Kopiera inställningar"_s,
                           u"Klistra in inställningar"_s}));
    EXPECT_TRUE(w->TitleMenuItems(true, u"VIGIVA2"_s).isEmpty());
    herd->herdExec(u"UPDATE rv_besqlmk SET KDLAASFK2 = 1, MINVARDE2 = 3 WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s);
    w->RunTitleMenuItem(false, u"FKVARDE2"_s, 0);
    w->RunTitleMenuItem(false, u"MINVARDE21"_s, 5);
    const int controls = scalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s).toInt();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND KDLAASFK21 = 1 AND "
                     u"MINVARDE21 = 3"_s)
                  .toInt(),
              controls);
    herd->messages.clear();
    herd->messages.answer(platform::ui::mrOk);
    w->RunTitleMenuItem(false, u"KDLAASFK21"_s, 2);
    EXPECT_EQ(herd->messages.texts(), QStringList{u"Ta bort lås för hela quelmirastaten?"_s});
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE KDLAASFK21 = 1"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE KDLAASFK2 = 1"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE MINVARDE2 = 3"_s).toInt(), controls);

    // feed amounts: a preset copied into both columns; the dialog ends on the dry cows
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<qlmst::TQlmsmDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Quelmirastat - fodergivor"_s);
        EXPECT_EQ(dlg.Tabs()->count(), 2);
        EXPECT_EQ(dlg.Tabs()->tabText(0), u"Äldre kor 1-120"_s);
        EXPECT_EQ(dlg.CheckList()->count(), 2);
        TDataSet &presets = dlg.Core().BesQNFsm;
        EXPECT_EQ(presets.RecordCount(), 4);
        presets.First();
        presets.Edit();
        presets.FieldByName(u"VIGIVA"_s).SetAsFloat(30);
        presets.FieldByName(u"KDOVRLAAS"_s).SetAsBoolean(true);
        presets.Post();
        dlg.CheckList()->item(1)->setCheckState(Qt::Checked);
        snapshot(&dlg, u"qlmst-feed-amounts"_s);
        dlg.Update();
        dlg.Tabs()->setCurrentIndex(1);
        dlg.accept();
        return int(QDialog::Accepted);
    });
    f.FsmBtnClick();
    EXPECT_EQ(scalar(u"SELECT VIGIVA21 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s).toDouble(), 30);
    EXPECT_EQ(scalar(u"SELECT VIGIVA7 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 2 AND IDRADNR = 1"_s).toDouble(), 30);
    EXPECT_EQ(column(1, u"KDOPTTYP21"_s).toInt(), 1);
    EXPECT_EQ(core.IdQlmstK(), 2);

    // "Skapa foderblandning" of level 1 of the dry cows
    w->EnterColumn(true, u"VIGIVA1"_s);
    const int mixtures = data->cdsFeedMixtures.RecordCount();
    steps.push_back([](QDialog &d) {
        auto &add = static_cast<registers::TAddFeedMixtureDlg &>(d);
        EXPECT_EQ(add.windowTitle(), u"Lägg till foderblandning"_s);
        EXPECT_TRUE(add.rbnNew->isChecked());
        EXPECT_FALSE(add.rbnCopy->isEnabled());
        EXPECT_FALSE(add.cboFeedMixture->isEnabled());
        EXPECT_FALSE(add.edtFeedNameCopy->isEnabled());
        add.edtFeedCode->setText(u"12"_s);
        add.edtFeedNameNew->setText(u"Sinkoblandning"_s);
        add.btnOkClick();
        return add.result();
    });
    f.UpdateMenuItems();
    ASSERT_TRUE(f.Button(TBtn::CreateFeedMixBtn)->isEnabled());
    f.CreateFeedMixBtnClick();
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), mixtures + 1) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(data->cdsFeedMixtures.Locate(u"Name"_s, u"Sinkoblandning"_s));

    // a refused bound: the message, and nothing is lost
    w->EnterColumn(true, u"VIMAXGIV1"_s);
    core.BesQlm.First();
    typeCell(w->FeedGrid(), u"VIMAXGIV1"_s, 4);
    herd->messages.clear();
    typeCell(w->FeedGrid(), u"VIMINGIV1"_s, 5);
    EXPECT_EQ(herd->messages.texts(), QStringList{u"Orimlig mingiva!"_s});
    core.BesQlm.CheckBrowseMode();
    EXPECT_TRUE(scalar(u"SELECT VIMINGIV1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 2 AND IDRADNR = 1"_s).isNull());
    EXPECT_EQ(scalar(u"SELECT VIMAXGIV1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 2 AND IDRADNR = 1"_s).toDouble(), 4);
    EXPECT_EQ(scalar(u"SELECT VIGIVA1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 2 AND IDRADNR = 1"_s).toDouble(), 30);

    // an archived ration: grids refuse edits, calculation and mixture commands are off
    herd->herdExec(u"UPDATE rv_bestyp SET KDARKIV = 1, IDFSTGRP = NULL WHERE IDQLMST = 2"_s);
    w->SetShowArchived(true);
    f.RefreshActiveData();
    ASSERT_TRUE(core.LocateRation(2));
    EXPECT_TRUE(core.Archived());
    EXPECT_TRUE(w->FeedGrid()->ReadOnly());
    EXPECT_TRUE(w->ControlGrid()->ReadOnly());
    f.UpdateMenuItems();
    EXPECT_FALSE(f.Action(TCmd::EditCalc)->isEnabled());
    EXPECT_FALSE(f.Button(TBtn::CreateFeedMixBtn)->isEnabled());
    EXPECT_FALSE(w->PropertyEnabled(u"Ras nr"_s));
    EXPECT_TRUE(w->NextColumnButton()->isEnabled());
    w->NextColumnButton()->click();
    EXPECT_EQ(core.IdQlmstK(), 2);
    snapshot(&f, u"qlmst-window-archived"_s);
    // hiding archived rations leaves the archived one for the first listed; showing keeps the current
    w->SetShowArchived(false);
    EXPECT_EQ(core.IdQlmst(), 1);
    EXPECT_EQ(w->ArchivedButton()->text(), u"Visar inte arkiverade"_s);
    w->SetShowArchived(true);
    EXPECT_EQ(core.IdQlmst(), 1);
    EXPECT_EQ(core.BesTyp.RecordCount(), 2);
    ASSERT_TRUE(core.LocateRation(1));
    f.UpdateMenuItems();
    EXPECT_TRUE(f.Action(TCmd::EditCalc)->isEnabled());

    // the layout survives closing and reopening
    auto *split = w->findChild<QSplitter *>(u"splHorizontal"_s);
    ASSERT_TRUE(split);
    split->setSizes({150, 260, 800});
    QApplication::processEvents();
    const int listWidth = w->SelectPanel()->width();
    w->findChild<QToolButton *>(u"sbnHideSelect"_s)->click();
    f.CloseChild(w);
    QApplication::processEvents();
    ASSERT_FALSE(f.FindChild(wnd::Qlmst));
    EXPECT_EQ(scalar(u"SELECT TYPSELECT FROM rv_besvar"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT TYPARCHIVED FROM rv_besvar"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"SELECT TYPSPLITHL FROM rv_besvar"_s).toInt(), listWidth);
    f.RunCommand(TCmd::FuncQlmst);
    w = qobject_cast<qlmst::TQlmstForm *>(f.FindChild(wnd::Qlmst));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->SelectPanel()->isHidden());
    EXPECT_TRUE(w->GetShowArchived());
    w->findChild<QToolButton *>(u"sbnShowSelect"_s)->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->SelectPanel()->isHidden());
    EXPECT_EQ(w->SelectPanel()->width(), listWidth);
    EXPECT_EQ(dialogs.size(), 3) << dialogs.join(u", "_s).toStdString();
}

TEST_F(QlmstWindow, AmountsAreTypedAsASwedishAdviserTypesThem)
{
    TMainForm &f = frame();
    f.resize(1340, 720);   // within a 1366 x 768 screen
    f.show();
    addRation(1, u"Vinter"_s);
    // a second ration whose first column has no mean level
    addRation(2, u"Sommar"_s);
    herd->herdExec(u"UPDATE rv_bestypk SET VIAVK21 = NULL, VIAVK3 = NULL WHERE IDQLMST = 2"_s);
    // every consequence calculation of a level stamps it once
    herd->herdExec(u"CREATE TABLE calc_log (level INTEGER)"_s);
    for (int n : {1, 2, 3, 21})
        herd->herdExec(u"CREATE TRIGGER calc_log%1 AFTER UPDATE OF KDOPTTYP%1 ON rv_bestypk "
                       u"BEGIN INSERT INTO calc_log VALUES (%1); END"_s.arg(n));
    qlmst::TQlmstForm *w = openWindow();
    ASSERT_TRUE(w);
    qlmst::TQlmstFormCore &core = w->Core();
    TDBGridNew *grid = w->FeedGrid();
    auto calcs = [&] { return scalar(u"SELECT COUNT(*) FROM calc_log WHERE level = 2"_s).toInt(); };
    auto stored = [&] {
        return scalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
    };

    // typed fast and committed by Enter: stored as typed, one calculation each
    struct Typed {
        QString text;
        double value;
    };
    // the range's ends (0 and 99,99) are amounts like any other
    const Typed typed[] = {{u"2,5"_s, 2.5},   {u"0,2"_s, 0.2}, {u"0.25"_s, 0.25},
                           {u"99,99"_s, 99.99}, {u"0"_s, 0.0},   {u"1,5"_s, 1.5}};
    w->EnterColumn(true, u"VIGIVA2"_s);
    core.BesQlm.First();
    for (const Typed &t : typed) {
        const int before = calcs();
        QWidget *editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
        ASSERT_TRUE(editor) << t.text.toStdString();
        QTest::keyClicks(editor, t.text);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(stored().toDouble(), t.value) << t.text.toStdString();
        EXPECT_EQ(calcs(), before + 1) << t.text.toStdString();
        EXPECT_EQ(grid->Model()->data(grid->currentIndex()).toString(),
                  QString::number(t.value, 'f', 2).replace(u'.', u',')) << t.text.toStdString();
        if (t.text == u"2,5")
            snapshot(&f, u"qlmst-amount-typed"_s);
    }
    // three arrow steps (0.5 each from the herd's settings): three calculations
    {
        const int before = calcs();
        QPointer<QWidget> editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
        ASSERT_TRUE(editor);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(editor) << "the editor stays open between the steps";
            QTest::keyClick(editor, Qt::Key_Up);
        }
        EXPECT_DOUBLE_EQ(stored().toDouble(), 3.0);
        EXPECT_EQ(calcs(), before + 3);
        QTest::keyClick(editor, Qt::Key_Return);   // nothing new to write
        EXPECT_EQ(calcs(), before + 3);
    }

    // the feed-amount dialog reads amounts alike; Enter in its grid leaves it open
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<qlmst::TQlmsmDlg &>(d);
        dlg.show();
        TDataSet &presets = dlg.Core().BesQNFsm;
        presets.First();
        for (const Typed &t : typed) {
            QWidget *editor = celltyping::OpenCellEditor(dlg.Grid(), 0, u"VIGIVA"_s);
            EXPECT_TRUE(editor) << t.text.toStdString();
            if (!editor)
                break;
            QTest::keyClicks(editor, t.text);
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_DOUBLE_EQ(presets.FieldByName(u"VIGIVA"_s).AsFloat(), t.value) << t.text.toStdString();
        }
        QTest::keyClick(dlg.Grid(), Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
        dlg.reject();
        return int(QDialog::Rejected);
    });
    f.FsmBtnClick();

    // careless input, each seen in the real window
    {
        // beyond the editor's range: refused with the range message, the cell keeps the text
        herd->messages.clear();
        QWidget *editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
        QTest::keyClicks(editor, u"99999999"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(herd->messages.texts(),
                  QStringList{u"99999999 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 "
                              u"och 99,99"_s});
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
        EXPECT_DOUBLE_EQ(stored().toDouble(), 3.0);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);

        // a click on a read-only field of the panel, then digits: no amount changes
        auto *field = w->findChild<QLabel *>(u"Aktuell vikt kg"_s);
        ASSERT_TRUE(field);
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        grid->setFocus();
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), u"41"_s);
        EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
        EXPECT_DOUBLE_EQ(stored().toDouble(), 3.0);
    }

    // the current level follows the rebuilt grid: ration 1 at its mean level, switched to
    // ration 2 without one, and F11 calculates the level the grid shows
    w->EnterColumn(true, u"VIGIVA21"_s);
    EXPECT_EQ(core.CurrentLevel, 21);
    ASSERT_TRUE(core.LocateRation(2));
    EXPECT_FALSE(core.LevelTitles().value(core.CurrentLevel - 1).isEmpty()) << core.CurrentLevel;
    EXPECT_EQ(core.CurrentLevel, 1);
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"VIGIVA1"_s);
    f.UpdateMenuItems();
    f.RunCommand(TCmd::EditCalc);
    EXPECT_EQ(column(1, u"KDOPTTYP1"_s, 2).toInt(), 2) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(column(1, u"KDOPTTYP21"_s, 2).isNull());
    // and a column switch from the mean level to a column without one
    ASSERT_TRUE(core.LocateRation(1));
    w->EnterColumn(true, u"VIGIVA21"_s);
    w->NextColumnButton()->click();
    ASSERT_EQ(core.IdQlmstK(), 2);
    EXPECT_FALSE(core.LevelTitles().value(core.CurrentLevel - 1).isEmpty()) << core.CurrentLevel;
    EXPECT_EQ(qlmst::LevelOfField(grid->SelectedField()->FieldName(), 21), core.CurrentLevel);
}

TEST_F(QlmstWindow, ATypedAmountCountsBeforeF11AndAColumnChange)
{
    TMainForm &f = frame();
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    qlmst::TQlmstFormCore &core = w->Core();
    // the first feed's amount at level 2 is locked, so the optimisation keeps what is typed
    herd->herdExec(u"UPDATE rv_besqlm SET KDLAASGI2 = 1 WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
    core.Refresh();
    // the writes of the amount and the level's calculation stamps, in their order
    herd->herdExec(u"CREATE TABLE write_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)"_s);
    herd->herdExec(u"CREATE TRIGGER log_amount AFTER UPDATE OF VIGIVA2 ON rv_besqlm WHEN NEW.IDQLMST = 1 AND "
                   u"NEW.IDQLMSTK = 1 AND NEW.IDRADNR = 1 BEGIN INSERT INTO write_log (what) VALUES "
                   u"('amount ' || ifnull(NEW.VIGIVA2, '-')); END"_s);
    herd->herdExec(u"CREATE TRIGGER log_stamp AFTER UPDATE OF KDOPTTYP2 ON rv_bestypk WHEN NEW.IDQLMST = 1 AND "
                   u"NEW.IDQLMSTK = 1 BEGIN INSERT INTO write_log (what) VALUES ('calc ' || ifnull(NEW.KDOPTTYP2, '-')); "
                   u"END"_s);
    auto writes = [&] {
        QStringList out;
        QSqlQuery q = herd->herdDb().query(u"SELECT what FROM write_log ORDER BY seq"_s);
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TDBGridNew *grid = w->FeedGrid();
    w->EnterColumn(true, u"VIGIVA2"_s);
    auto amount = [&](int k) {
        return scalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = ? AND IDRADNR = 1"_s, {k});
    };
    auto typeAmount = [&](const QString &text) { return celltyping::TypeIntoCell(grid, 0, u"VIGIVA2"_s, text); };

    // refused: F11 stops with the range message and the cell stays in edit
    herd->messages.clear();
    QWidget *editor = typeAmount(u"150"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_F11);
    EXPECT_EQ(herd->messages.texts(),
              QStringList{u"150 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"_s});
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
    EXPECT_EQ(writes(), QStringList()) << "nothing was written or calculated";
    QTest::keyClick(editor, Qt::Key_Escape);

    // "2,5" and F11: the amount is stored before the optimisation, which keeps it
    herd->messages.clear();
    editor = typeAmount(u"2,5"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_F11);
    snapshot(&f, u"qlmst-typed-then-f11"_s);
    // the amount written as Enter writes it (with its consequence calculation), then optimised
    const QStringList optimised = {u"amount 2.5"_s, u"calc 1"_s, u"calc 2"_s};
    EXPECT_EQ(writes(), optimised);
    EXPECT_DOUBLE_EQ(amount(1).toDouble(), 2.5);
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
    // leaving the cell afterwards writes nothing more: the optimisation stands
    w->PropertyPanel()->setFocus();
    EXPECT_EQ(writes(), optimised);
    EXPECT_EQ(column(1, u"KDOPTTYP2"_s).toInt(), 2);

    // "4,5" and the next-column arrow's own action (no mouse press takes the focus)
    editor = typeAmount(u"4,5"_s);
    ASSERT_TRUE(editor);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    w->NextColumnButton()->animateClick();
    QTRY_COMPARE(core.IdQlmstK(), 2);
    EXPECT_DOUBLE_EQ(amount(1).toDouble(), 4.5);
    EXPECT_TRUE(amount(2).isNull());

    // refused before the arrow back: the column stays, the cell in edit
    herd->messages.clear();
    w->EnterColumn(true, u"VIGIVA2"_s);
    editor = typeAmount(u"150"_s);
    ASSERT_TRUE(editor);
    w->PriorColumnButton()->click();
    EXPECT_EQ(core.IdQlmstK(), 2);
    EXPECT_EQ(herd->messages.texts().size(), 1);
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
    EXPECT_TRUE(amount(2).isNull());
    // and the window does not close over it
    EXPECT_FALSE(w->FormCloseQuery());
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    w->PriorColumnButton()->click();
    EXPECT_EQ(core.IdQlmstK(), 1);
    EXPECT_DOUBLE_EQ(amount(1).toDouble(), 4.5);
}

TEST_F(QlmstWindow, ARefusedAmountIsToldOnceAndHoldsTheProgramsEnd)
{
    TMainForm &f = frame();
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    w->EnterColumn(true, u"VIGIVA2"_s);
    const QString amount = u"SELECT group_concat(ifnull(VIGIVA2, '-')) FROM rv_besqlm WHERE IDQLMST = 1"_s;
    const QString stored = scalar(amount).toString();
    const QString refusal = u"150 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"_s;
    testsupport::FocusTakingMessages box;
    QMenu *arkiv = f.Menu(TMenu::Arkiv);
    QAction *exit = f.Action(TCmd::FileExit);
    // the ways to Avsluta: its menu item, and the menu by its keys or the pointer,
    // none of which leaves the amount being typed
    const std::pair<const char *, std::function<void(QWidget *)>> ways[] = {
        {"Arkiv > Avsluta", [&](QWidget *) { exit->trigger(); }},
        {"Arkiv > Avsluta again", [&](QWidget *) { exit->trigger(); }},
        {"Alt+A, A",
         [](QWidget *editor) {
             QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);
             QWidget *menu = QApplication::activePopupWidget();
             ASSERT_TRUE(menu);
             QTest::keyClick(menu, Qt::Key_A);
         }},
        {"Alt, then A, A",
         [](QWidget *editor) {
             QTest::keyPress(editor, Qt::Key_Alt);
             QTest::keyRelease(editor, Qt::Key_Alt, Qt::AltModifier);
             QWidget *bar = QApplication::focusWidget();
             ASSERT_TRUE(qobject_cast<QMenuBar *>(bar));
             QTest::keyClick(bar, Qt::Key_A);
             QWidget *menu = QApplication::activePopupWidget();
             ASSERT_TRUE(menu);
             QTest::keyClick(menu, Qt::Key_A);
         }},
        {"a press on Arkiv, a click on Avsluta",
         [&](QWidget *) {
             QMenuBar *bar = f.menuBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(arkiv->menuAction()).center());
             ASSERT_TRUE(arkiv->isVisible());
             QTest::mouseClick(arkiv, Qt::LeftButton, {}, arkiv->actionGeometry(exit).center());
         }},
    };
    // "150" typed, then each way to Avsluta: each time the refusal once, in a box that
    // says the program stays and how the text is left, and the program stays without a
    // question, the amount in its editor with the keys
    const QPointer<QWidget> editor = celltyping::TypeIntoCell(w->FeedGrid(), 0, u"VIGIVA2"_s, u"150"_s);
    ASSERT_TRUE(editor);
    for (const auto &[what, way] : ways) {
        SCOPED_TRACE(what);
        herd->messages.clear();
        herd->messages.pressEnter();
        way(editor);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_EQ(messages(), QStringList{refusal + u"\r\rQuelmira avslutas inte förrän värdet är sparat. Tryck Esc i "
                                                    u"fältet för att lämna det osparat."_s});
        EXPECT_TRUE(f.isVisible());
        ASSERT_TRUE(editor);
        EXPECT_EQ(w->FeedGrid()->indexWidget(w->FeedGrid()->currentIndex()), editor);
        EXPECT_EQ(celltyping::EditorText(editor), u"150"_s);
        EXPECT_EQ(QApplication::focusWidget(), editor);
    }
    // Escape gives it up; then the question alone, and Yes ends the program without it
    QTest::keyClick(editor, Qt::Key_Escape);
    herd->messages.clear();
    herd->messages.answer(platform::ui::mrYes);
    f.Action(TCmd::FileExit)->trigger();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{u" Avsluta Quelmira ? "_s});
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.Children().isEmpty());
    ASSERT_TRUE(herd->db.OpenCommon(false));
    ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    EXPECT_EQ(scalar(amount).toString(), stored);
}

TEST_F(QlmstWindow, AnAmountWithoutAMilkPriceSaysWhatIsMissing)
{
    herd->herdExec(u"UPDATE rv_besvar SET PROREECM = NULL"_s);
    addRation(1, u"Vinter"_s);
    TMainForm &f = frame();
    f.show();
    f.RunCommand(TCmd::FuncQlmst);
    auto *w = qobject_cast<qlmst::TQlmstForm *>(f.FindChild(wnd::Qlmst));
    ASSERT_TRUE(w);
    qlmst::TQlmstFormCore &core = w->Core();
    ASSERT_TRUE(core.LocateRation(1));
    w->EnterColumn(true, u"VIGIVA2"_s);
    core.BesQlm.First();
    typeCell(w->FeedGrid(), u"VIGIVA2"_s, 12.5);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s)
                         .toDouble(),
                     12.5);
    // not calculated, and the line says why, without a box
    EXPECT_TRUE(column(1, u"DAOPT2"_s).isNull());
    EXPECT_EQ(w->PropertyText(u"Sen beräkning"_s), u"Saknas: mjölkpris"_s);
    EXPECT_EQ(w->PropertyHint(u"Sen beräkning"_s), u"Beräkning kan inte utföras då mjölkpris saknas!"_s);
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(lists.isEmpty());
    snapshot(w, u"qlmst-missing-milk-price"_s);
    // another level shows its own state; with a milk price the amount is calculated
    w->EnterColumn(true, u"VIGIVA3"_s);
    EXPECT_EQ(w->PropertyText(u"Sen beräkning"_s), QString());
    herd->herdExec(u"UPDATE rv_besvar SET PROREECM = 450"_s);
    f.RefreshActiveData();
    w->EnterColumn(true, u"VIGIVA2"_s);
    core.BesQlm.First();
    typeCell(w->FeedGrid(), u"VIGIVA2"_s, 13);
    EXPECT_TRUE(w->PropertyText(u"Sen beräkning"_s).contains(u"Kons"_s)) << w->PropertyText(u"Sen beräkning"_s).toStdString();
}

TEST_F(QlmstWindow, ARefusedNumberIsNeverStoredAndEachActionSaysSoOnce)
{
    TMainForm &f = frame();
    f.resize(1366, 768);
    f.show();
    addRation(1, u"Vinter"_s);
    addRation(2, u"Sommar"_s);   // first in the list
    qlmst::TQlmstForm *w = openWindow();
    ASSERT_TRUE(w);
    qlmst::TQlmstFormCore &core = w->Core();
    ASSERT_TRUE(core.LocateRation(2));
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    RegisterDialog(wnd::FstBerVal, [&](TMainForm &, QVariantMap &) {
        dialogs << u"Omräkning flera"_s;
        return int(QDialog::Rejected);
    });
    RegisterDialog(wnd::PrintCentral, [&](TMainForm &, QVariantMap &) {
        dialogs << u"Utskrift"_s;
        return int(QDialog::Rejected);
    });
    f.UpdateMenuItems();
    ASSERT_TRUE(f.Action(TCmd::EditCalcMany)->isEnabled());
    ASSERT_TRUE(f.Action(TCmd::FilePrint)->isEnabled());
    // each message takes the focus from the cell and gives it back, as the real box does
    testsupport::FocusTakingMessages boxes;
    TDBGridNew *grid = w->FeedGrid();
    // the column's amounts and bounds as stored, and whether a calculation ran
    auto stored = [&] {
        return scalar(u"SELECT group_concat(ifnull(VIGIVA1, '-') || '/' || ifnull(VIMINGIV1, '-') || '/' || "
                      u"ifnull(VIMAXGIV1, '-'), ' ') FROM rv_besqlm WHERE IDQLMST = 2 AND IDQLMSTK = 1"_s)
                   .toString() +
               u" calc "_s + column(1, u"KDOPTTYP1"_s, 2).toString();
    };
    const QString before = stored();
    ASSERT_EQ(before, u"-/-/- -/-/- -/-/- -/-/- calc "_s);

    const std::pair<const char *, std::function<void(QWidget *)>> actions[] = {
        {"Enter", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_Return); }},
        {"the tool bar's next record", [&](QWidget *) { QTest::mouseClick(f.DBNavigatorNew()->Button(nbNext), Qt::LeftButton); }},
        {"F8, next record", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_F8); }},
        {"another ration in the list", [&](QWidget *) {
             TDBGridNew *list = w->SelectGrid();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->Model()->index(1, 0)).center());
         }},
        {"the next column", [&](QWidget *) { QTest::mouseClick(w->NextColumnButton(), Qt::LeftButton); }},
        {"F11", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_F11); }},
        {"Redigera > Omräkning", [&](QWidget *) { f.Action(TCmd::EditCalc)->trigger(); }},
        {"F12", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_F12); }},
        {"Ctrl+U, print", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier); }},
        {"Ctrl+W, the groups", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier); }},
        {"Ctrl+F4, closing the window", [](QWidget *editor) { QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier); }},
    };
    const std::pair<QString, QString> cells[] = {
        {u"VIMAXGIV1"_s, u"Max, kg"_s}, {u"VIMINGIV1"_s, u"Min, kg"_s}, {u"VIGIVA1"_s, u"Giva, kg"_s}};
    for (const auto &[field, title] : cells) {
        w->EnterColumn(true, field);
        for (const auto &[what, act] : actions) {
            SCOPED_TRACE(title.toStdString() + ", " + what);
            herd->messages.clear();
            dialogs.clear();
            auto *editor = qobject_cast<platform::ds::SpinCellEditor *>(celltyping::TypeIntoCell(grid, 0, field, u"-5"_s));
            ASSERT_TRUE(editor);
            act(editor);
            QApplication::processEvents();
            // a close names its way out in the same box, and a command of the menu that waits
            // for the cell (not a recalculation) says so
            const QString way = QString::fromLatin1(what);
            const QString wayOut =
                way.startsWith(u"Ctrl+F4"_s)
                    ? u"\r\rFönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s
                : way.startsWith(u"F8"_s) || way.startsWith(u"Ctrl+U"_s) || way.startsWith(u"Ctrl+W"_s)
                    ? u"\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s
                    : QString();
            EXPECT_EQ(herd->messages.texts(),
                      QStringList{u"-5 är inte ett giltigt värde för fältet '"_s + title +
                                  u"'. Tillåtna värden är mellan 0 och 99,99"_s + wayOut});
            EXPECT_EQ(dialogs, QStringList());
            ASSERT_EQ(f.FindChild(wnd::Qlmst), w);
            EXPECT_EQ(core.RationId(), 2);
            EXPECT_EQ(core.IdQlmstK(), 1);
            EXPECT_EQ(grid->indexWidget(grid->currentIndex()), editor);
            EXPECT_EQ(QApplication::focusWidget(), editor);
            EXPECT_EQ(editor->EditText(), u"-5"_s);
            EXPECT_EQ(stored(), before);
            QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_EQ(stored(), before);
        }
    }
}

// The wheel over an open amount cell scrolls, it never steps the amount; and
// "Quelmirastat - fodergivor" over a refused "999" in a "Max kg" cell leaves by
// Avbryt, Escape or its close button at the first press, storing nothing.
TEST_F(QlmstWindow, TheWheelLeavesAnOpenAmountAndTheFeedAmountDialogLeavesARefusedCellAtOnce)
{
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    auto stored = [&] {
        return scalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
    };
    w->EnterColumn(true, u"VIGIVA2"_s);
    w->Core().BesQlm.First();
    QWidget *editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, u"43,64"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_DOUBLE_EQ(stored().toDouble(), 43.64);
    editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
    ASSERT_TRUE(editor);
    for (int i = 0; i < 3; ++i)
        testsupport::WheelNotch(editor, -1);
    EXPECT_EQ(celltyping::EditorText(editor), u"43,64"_s);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(stored().toDouble(), 43.64);

    enum class Way { Avbryt, Escape, CloseButton };
    for (const Way way : {Way::Avbryt, Way::Escape, Way::CloseButton}) {
        const QStringList tables{u"rv_besqnfsm"_s, u"rv_besqlm"_s};
        const QStringList before = testsupport::TableImages(herd->herdDb(), tables);
        herd->messages.clear();
        bool ran = false;
        steps.push_back([&](QDialog &d) {
            auto &dlg = static_cast<qlmst::TQlmsmDlg &>(d);
            dlg.show();
            dlg.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            QWidget *cell = celltyping::TypeIntoCell(dlg.Grid(), 0, u"VIMAXGIVA"_s, u"999"_s);
            EXPECT_TRUE(cell);
            if (!cell)
                return int(QDialog::Rejected);
            if (way == Way::Avbryt) {
                QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
            } else if (way == Way::Escape) {
                // the first Escape drops the cell's text and the dialog stays; the second leaves
                QTest::keyClick(cell, Qt::Key_Escape);
                EXPECT_TRUE(dlg.isVisible());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                testsupport::PressCloseButton(&dlg);
            }
            ran = true;
            EXPECT_FALSE(dlg.isVisible()) << int(way);
            return dlg.result();
        });
        frame().FsmBtnClick();
        EXPECT_TRUE(ran) << int(way);
        EXPECT_EQ(herd->messages.texts(), QStringList()) << int(way);
        EXPECT_EQ(testsupport::TableImages(herd->herdDb(), tables), before) << int(way);
    }
}

// "-5" in a cell and another window of the frame chosen (its tab, Ctrl+Tab, a
// click into it): the refusal is told once, naming the way, and the user stays
// with the text in its cell.
TEST_F(QlmstWindow, ARefusedAmountKeepsTheUserInItsWindow)
{
    TMainForm &f = frame();
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    // another window behind it in the frame, with a tab of its own
    RegisterChildWindow(wnd::MedLakt, [](TMainForm &frame) {
        auto *other = new TShellChild(frame, wnd::MedLakt, 1);
        other->setWindowTitle(u"Laktationskurvor"_s);
        return other;
    });
    ASSERT_TRUE(f.OpenChildWindow(wnd::MedLakt));
    ASSERT_EQ(f.OpenChildWindow(wnd::Qlmst), w);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTabBar *tabs = f.TabSet();
    auto tabOf = [&](const QString &caption) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                return tabs->tabRect(i).center();
        return QPoint();
    };
    ASSERT_FALSE(tabOf(u"Laktationskurvor"_s).isNull());
    testsupport::FocusTakingMessages boxes;
    TDBGridNew *grid = w->FeedGrid();
    w->EnterColumn(true, u"VIGIVA1"_s);
    const QString stored = u"SELECT group_concat(ifnull(VIGIVA1, '-'), ' ') FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s;
    const QString before = scalar(stored).toString();
    const std::pair<const char *, std::function<void(QWidget *)>> switches[] = {
        {"a click on the other window's tab",
         [&](QWidget *) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabOf(u"Laktationskurvor"_s)); }},
        {"Ctrl+Tab",
         [](QWidget *editor) {
             QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
             QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
         }},
        {"a click into the other window, both restored side by side",
         [&](QWidget *) {
             // through the frame's window, as the window system delivers a click
             QMdiSubWindow *other = f.FindChild(wnd::MedLakt)->SubWindow();
             QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, other->mapTo(&f, QPoint(other->width() / 2, 8)));
         }},
    };
    for (const auto &[what, act] : switches) {
        SCOPED_TRACE(what);
        if (std::string_view(what).find("restored") != std::string_view::npos) {
            for (QMdiSubWindow *sub : f.MdiArea()->subWindowList())
                sub->showNormal();
            f.FindChild(wnd::MedLakt)->SubWindow()->setGeometry(620, 0, 300, 300);
            w->SubWindow()->setGeometry(0, 0, 600, 500);
            f.MdiArea()->setActiveSubWindow(w->SubWindow());
            QApplication::processEvents();
            ASSERT_EQ(f.ActiveChild(), w);
        }
        herd->messages.clear();
        auto *editor = qobject_cast<platform::ds::SpinCellEditor *>(celltyping::TypeIntoCell(grid, 0, u"VIGIVA1"_s, u"-5"_s));
        ASSERT_TRUE(editor);
        act(editor);
        QApplication::processEvents();
        // told once, naming the way, and the user is where the text is
        EXPECT_EQ(herd->messages.texts(),
                  QStringList{u"-5 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"
                              u"\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s});
        EXPECT_EQ(f.ActiveChild(), w);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), w->windowTitle());
        ASSERT_EQ(grid->indexWidget(grid->currentIndex()), editor);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->EditText(), u"-5"_s);
        EXPECT_EQ(scalar(stored).toString(), before);
        // Escape takes it back, and then the switch is made
        QTest::keyClick(editor, Qt::Key_Escape);
        herd->messages.clear();
        act(grid);
        QApplication::processEvents();
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(f.ActiveChildClass(), wnd::MedLakt);
        ASSERT_EQ(f.OpenChildWindow(wnd::Qlmst), w);
        QApplication::processEvents();
    }
}

TEST_F(QlmstWindow, ALockBoxTakesNoTypedTextAndAFeedNameNoCharacter)
{
    // a typed key acts on its own cell only: a "Lås" box takes neither a letter
    // nor a number (no text editor, no message), a feed name no character
    TMainForm &f = frame();
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TDBGridNew *grid = w->FeedGrid();
    const QString amount = qlmst::LevelField(qlmst::TGridKind::Feed, qlmst::TLevelRole::Value, 1);
    const QString lock = qlmst::LevelField(qlmst::TGridKind::Feed, qlmst::TLevelRole::Lock, 1);
    const auto stored = [&](const QString &field) {
        return scalar(u"SELECT group_concat(ifnull("_s + field
                                + u", '-')) FROM (SELECT * FROM rv_besqlm WHERE IDQLMST = 1 ORDER BY IDRADNR)"_s)
            .toString();
    };
    const QString locks = stored(lock);
    auto *model = grid->Model();
    const auto clickCell = [&](int row, const QString &field) { return clickGridCell(grid, row, field); };

    // fast typing: an amount, Tab into "Lås", then "1,5" and Tab as if it were the next amount
    clickCell(0, amount);
    typeIntoFocus(u"3,75"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(grid->currentIndex(), model->index(0, model->ColumnOfField(lock)));
    for (const QString &typed : {u"1,5"_s, u"x"_s, u"1"_s}) {
        grid->setCurrentIndex(model->index(0, model->ColumnOfField(lock)));
        typeIntoFocus(typed);
        EXPECT_FALSE(grid->indexWidget(grid->currentIndex())) << typed.toStdString() << ": a text editor opened";
        EXPECT_EQ(QApplication::focusWidget(), grid) << typed.toStdString();
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_TRUE(messages().isEmpty()) << typed.toStdString() << ": " << messages().join(u" | "_s).toStdString();
    }
    EXPECT_EQ(stored(amount).section(u',', 0, 0), u"3.75"_s);
    EXPECT_EQ(stored(lock), locks);

    // a key on a feed name, the first character of the next row's name
    const QString other = grid->GetDataSet()->BufferText(1, grid->GetDataSet()->FieldByName(u"FeedDesc"_s), true);
    ASSERT_FALSE(other.isEmpty());
    const QModelIndex name = clickCell(0, u"FeedDesc"_s);
    QTest::keyClicks(grid, other.left(1));
    EXPECT_EQ(grid->currentIndex(), name);
    EXPECT_FALSE(grid->indexWidget(name));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u" | "_s).toStdString();
}

TEST_F(QlmstWindow, AllLevelsOnAFullDiskLeaveTheWindowShowingWhatIsStored)
{
    TMainForm &f = frame();
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    RegisterDialog(wnd::FstBerVal, [](TMainForm &, QVariantMap &io) {
        io[u"Choice"_s] = 99;   // every level of the ration
        io[u"Kind"_s] = 2;      // auto-balanced
        return int(QDialog::Accepted);
    });
    // the three levels' amounts of the first column, as stored and as the window holds them
    const auto number = [](const QVariant &v) { return v.isNull() ? u"-"_s : QString::number(v.toDouble(), 'f', 3); };
    const auto stored = [&] {
        const QString level = u"CASE WHEN VIGIVA%1 IS NULL THEN '-' ELSE printf('%.3f', VIGIVA%1) END"_s;
        return scalar(u"SELECT group_concat("_s + level.arg(1) + u" || '/' || "_s + level.arg(2) + u" || '/' || "_s
                      + level.arg(3) + u", ' ') FROM (SELECT * FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 ORDER BY IDRADNR)"_s)
            .toString();
    };
    const auto shown = [&] {
        TUniTable &rows = w->Core().BesQlm;
        QStringList levels;
        for (rows.First(); !rows.Eof(); rows.Next())
            levels << number(rows.FieldByName(u"VIGIVA1"_s).Value()) + u'/' + number(rows.FieldByName(u"VIGIVA2"_s).Value())
                          + u'/' + number(rows.FieldByName(u"VIGIVA3"_s).Value());
        return levels.join(u' ');
    };
    const QString before = stored(), shownBefore = shown();
    ASSERT_EQ(shownBefore, before);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.UpdateMenuItems();
    ASSERT_TRUE(f.Action(TCmd::EditCalcMany)->isEnabled());
    herd->messages.clear();
    {
        // no byte more reaches the disk
        const testsupport::FileSizeLimit full(0);
        QTest::keyClick(&f, Qt::Key_F12);
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(shown(), before);
    ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(herd->messages.at(0).text.startsWith(u"Fel vid läsning från eller skrivning till disken."_s))
        << herd->messages.at(0).text.toStdString();
    EXPECT_EQ(herd->messages.at(0).kind, platform::ui::mtError);
}

// Space, or a letter, on an amount cell that is not being edited opens no editor, and
// leaving the cell afterwards leaves the amount as it was stored.
TEST_F(QlmstWindow, ASpaceOnAnAmountLeavesItAsStored)
{
    TMainForm &f = frame();
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TDBGridNew *grid = w->FeedGrid();
    auto *model = grid->Model();
    const QString amount = qlmst::LevelField(qlmst::TGridKind::Feed, qlmst::TLevelRole::Value, 1);
    const auto stored = [&] {
        return scalar(u"SELECT "_s + amount + u" FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 4"_s);
    };
    const auto clickCell = [&](int row, const QString &field) { return clickGridCell(grid, row, field); };
    // the mineral feed's 0,05 kg, typed and stored
    clickCell(3, amount);
    typeIntoFocus(u"0,05"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_DOUBLE_EQ(stored().toDouble(), 0.05) << messages().join(u" | "_s).toStdString();
    for (const QString &key : {u" "_s, u"x"_s}) {
        const QModelIndex cell = clickCell(3, amount);
        ASSERT_EQ(grid->currentIndex(), cell);
        QTest::keyClicks(grid, key);
        EXPECT_FALSE(grid->indexWidget(cell)) << "'" << key.toStdString() << "' opened the editor";
        EXPECT_EQ(QApplication::focusWidget(), grid);
        // leaving the cell for the next feed's amount
        clickCell(2, amount);
        EXPECT_DOUBLE_EQ(stored().toDouble(), 0.05) << "'" << key.toStdString() << "'";
        EXPECT_EQ(model->index(3, cell.column()).data().toString(), u"0,05"_s) << key.toStdString();
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u" | "_s).toStdString();
}

// The amount grid scrolled sideways in a frame of the tester's 1366 x 768: a key move always
// shows the current cell beside the frozen feed names, a value typed after Right from a name
// lands in the amount the user sees, and a click on the window's own tab ends the amount being
// typed.
TEST_F(QlmstWindow, RightFromAFeedsNameScrolledSidewaysAndFiveLandInTheAmountShown)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0) << "the amounts do not fit: the grid scrolls sideways";
    for (TDBGridNew *g : {grid, w->ControlGrid()})
        EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(*g, 0), QStringList()) << g->objectName().toStdString();

    // scrolled with the arrow until the third level shows, a click on the first feed's name
    ASSERT_TRUE(gridview::FrozenPart(*grid));
    ASSERT_EQ(grid->currentIndex(), gridview::ClickFirstCellScrolledAcross(*grid, 0));
    ASSERT_EQ(grid->SelectedField()->FieldName(), u"FeedDesc"_s);
    const QVariant level2 = levelAmount(2);
    // Right: the first level's amount is current and shown beside the names
    testsupport::PressKey(Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"VIGIVA1"_s);
    EXPECT_TRUE(gridview::CurrentCellShown(*grid));
    // "5" Enter: stored there, where the user sees it
    testsupport::TypeKeys(u"5"_s);
    EXPECT_TRUE(gridview::CurrentCellShown(*grid));
    testsupport::TypeKeys(u"\n"_s);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(levelAmount(1).toDouble(), 5.0);
    EXPECT_EQ(levelAmount(2), level2);
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
}

TEST_F(QlmstWindow, AClickOnTheWindowsOwnTabEndsTheAmountBeingTyped)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    QTabBar *tabs = frame().TabSet();
    ASSERT_TRUE(tabs->isVisible());
    const QPoint ownTab = tabs->tabRect(tabs->currentIndex()).center();
    ASSERT_EQ(tabs->tabText(tabs->tabAt(ownTab)), w->windowTitle());
    // "3" typed on the first feed's second level, then a click on the window's own tab
    w->EnterColumn(true, u"VIGIVA2"_s);
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIGIVA2"_s)));
    testsupport::TypeKeys(u"3"_s);
    ASSERT_TRUE(grid->indexWidget(grid->currentIndex()));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, ownTab);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(levelAmount(2).toDouble(), 3.0);
    EXPECT_FALSE(grid->indexWidget(grid->currentIndex()));
    // Left and Right move the current cell; "-5" is a new edit there, refused as that cell refuses it
    testsupport::PressKey(Qt::Key_Left);
    testsupport::PressKey(Qt::Key_Right);
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"VIGIVA2"_s);
    testsupport::TypeKeys(u"-5\n"_s);
    QApplication::processEvents();
    EXPECT_EQ(herd->messages.texts(),
              QStringList{u"-5 är inte ett giltigt värde för fältet 'Giva, kg'. Tillåtna värden är mellan 0 och 99,99"_s});
    EXPECT_DOUBLE_EQ(levelAmount(2).toDouble(), 3.0);
}

// The type ration at 1366 x 768: nothing of a scrolled amount shows beside the frozen feed
// names, and "3,5" typed in the first feed's level-1 amount, one sideways swipe, "5,25" Enter
// store 3,5 and then 5,25 in that amount, each while the user sees it, and nothing in another.
TEST_F(QlmstWindow, ASwipeWithAnAmountOpenStoresNothingOutOfView)
{
    qlmst::TQlmstForm *w = openAtScreenSize();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->FeedGrid();
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    for (TDBGridNew *g : {grid, w->ControlGrid()})
        EXPECT_EQ(gridview::PositionsWithACutColumn(*g), QList<int>()) << g->objectName().toStdString();
    const QVariant level2 = levelAmount(2);
    w->EnterColumn(true, u"VIGIVA1"_s);
    grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIGIVA1"_s)));
    EXPECT_EQ(gridview::TypedAcrossASwipe(*grid, u"3,5"_s, u"5,25"_s), QString());
    EXPECT_DOUBLE_EQ(levelAmount(1).toDouble(), 5.25);
    EXPECT_EQ(levelAmount(2), level2);
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
}

// A limit typed in the control grid whose lock the row refuses in the data
// layer's own words (here a lock column that cannot be changed): the value is
// put back and the box reads in Swedish.
TEST_F(QlmstWindow, ALimitTheRowRefusesIsToldInSwedish)
{
    herd->herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID) VALUES (1, 1, 1, 'DMI')"_s);
    qlmst::TQlmstForm *w = openShownWindow();
    ASSERT_TRUE(w);
    TDBGridNew *grid = w->ControlGrid();
    TDataSet &rows = *grid->GetDataSet();
    ASSERT_FALSE(rows.IsEmpty());
    TField &lock = rows.FieldByName(u"KDLAASFK1"_s);
    lock.SetReadOnly(true);
    herd->messages.clear();
    typeCell(grid, u"MINVARDE1"_s, 2);
    EXPECT_EQ(herd->messages.texts(), QStringList{u"Fältet '"_s + lock.DisplayName() + u"' kan inte ändras"_s});
    EXPECT_TRUE(rows.FieldByName(u"MINVARDE1"_s).IsNull());
}
