// The optimisation-limits and ration-control dialogs: contiguous SORTORDER
// through adds, moves and removals, the limit checks, the control question,
// fetch and save, the undo transaction, and the frame's two menu commands.
// With QUELMIRA_SCREENSHOTS set to a folder both dialogs are saved there.
#include "SelParEnv.h"

#include "CommonSql/ExtData.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "norfor/FstBerVal.h"
#include "platform/core/Exceptions.h"
#include "registers/FskEdit.h"
#include "registers/Install.h"
#include "registers/OptInst.h"

#include <QTabBar>
#include <QComboBox>

#include "platform/dataset/DataGrid.h"

using namespace Qt::Literals::StringLiterals;
using platform::ui::mrNo;
using platform::ui::mrYes;

namespace regtest {
namespace {

class OptInstTest : public SelParEnv {
protected:
    static QTreeWidgetItem *node(QTreeWidget *tree, const QString &id)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, TParamLimitsDlg::kParamRole).toString() == id)
                return *it;
        return nullptr;
    }
    QString current(TParamLimitsDlg &dlg) { return dlg.Editor().uteRappDefNF.FieldByName(u"PARAMID"_s).AsString(); }
    void limits(int report, const QStringList &ids) { herd->g().StoreReportParams(report, 3, ids, 1); }
};

TEST_F(OptInstTest, RowsStayNumberedThroughAddsMovesAndRemovals)
{
    // the stored standard rows 3, 5, 7 ... are shown as 1, 2, 3 ...
    {
        TOptInstDlg dlg;
        dlg.FirstActivation();
        const QStringList shown = rows(3, 1);
        ASSERT_EQ(shown.size(), 10);
        EXPECT_EQ(shown.first(), u"1:FV_IC"_s);
        EXPECT_EQ(shown.last(), u"10:P"_s);
        dlg.reject();
    }
    limits(1, {u"FV_IC"_s, u"NEL_bal"_s, u"AAT_bal"_s, u"PBV_DM"_s});
    TOptInstDlg dlg;
    dlg.FirstActivation();
    EXPECT_EQ(dlg.windowTitle(), u"Optimering"_s);
    EXPECT_EQ(node(dlg.tvwSrcList, u"NEL_bal"_s), nullptr);   // chosen ones are not offered
    // dropped from the tree on row 2: the old rows 2, 3, 4 move to 3, 4, 5
    dlg.tvwSrcList->setCurrentItem(node(dlg.tvwSrcList, u"NDF_DM"_s));
    msg().answer(mrNo);
    dlg.DropOnGrid(dlg.tvwSrcList, 2);
    EXPECT_EQ(rows(3, 1), (QStringList{u"1:FV_IC"_s, u"2:NDF_DM"_s, u"3:NEL_bal"_s, u"4:AAT_bal"_s, u"5:PBV_DM"_s}));
    EXPECT_EQ(node(dlg.tvwSrcList, u"NDF_DM"_s), nullptr);
    // row 4 of 5 dragged to row 1, then row 1 to 9 (last)
    dlg.Editor().DragStart = 4;
    dlg.DropOnGrid(dlg.dbgValda, 1);
    EXPECT_EQ(ids(3, 1), (QStringList{u"AAT_bal"_s, u"FV_IC"_s, u"NDF_DM"_s, u"NEL_bal"_s, u"PBV_DM"_s}));
    dlg.Editor().MoveRow(1, 9);
    EXPECT_EQ(rows(3, 1), (QStringList{u"1:FV_IC"_s, u"2:NDF_DM"_s, u"3:NEL_bal"_s, u"4:PBV_DM"_s, u"5:AAT_bal"_s}));
    // a row dropped below the rows goes last; the tree's selection is not added
    dlg.Editor().DragStart = 3;
    dlg.DropOnGrid(dlg.dbgValda, -1);
    EXPECT_EQ(ids(3, 1), (QStringList{u"FV_IC"_s, u"NDF_DM"_s, u"PBV_DM"_s, u"AAT_bal"_s, u"NEL_bal"_s}));
    dlg.Editor().MoveRow(5, 3);
    // removal gives the parameter back to the offer
    ASSERT_TRUE(dlg.Editor().GotoRow(2));
    dlg.ExcludeClick();
    EXPECT_EQ(ids(3, 1), (QStringList{u"FV_IC"_s, u"NEL_bal"_s, u"PBV_DM"_s, u"AAT_bal"_s}));
    EXPECT_NE(node(dlg.tvwSrcList, u"NDF_DM"_s), nullptr);
    msg().clear();
    dlg.Editor().MoveRow(7, 1);
    EXPECT_EQ(msg().last().text, u"Hittade ej post"_s);
    // the grid's delete key asks first
    ASSERT_TRUE(dlg.Editor().GotoRow(1));
    msg().answer(platform::ui::mrCancel).answer(platform::ui::mrOk);
    dlg.DeleteKey();
    EXPECT_EQ(ids(3, 1).size(), 4);
    dlg.DeleteKey();
    EXPECT_EQ(msg().last().text, u"Ta bort post?"_s);
    dlg.accept();
    EXPECT_EQ(rows(3, 1), (QStringList{u"1:NEL_bal"_s, u"2:PBV_DM"_s, u"3:AAT_bal"_s}));
}

TEST_F(OptInstTest, LimitChecks)
{
    limits(1, {u"NEL_bal"_s, u"DMI_For"_s});
    TOptInstDlg dlg;
    dlg.FirstActivation();
    TUniTable &t = dlg.Editor().uteRappDefNF;
    ASSERT_TRUE(dlg.Editor().GotoRow(1));
    EXPECT_EQ(t.FieldByName(u"ParamNamn"_s).AsString(), u"Energibalans"_s);
    t.Edit();
    t.FieldByName(u"KDCALC"_s).SetAsBoolean(true);
    t.FieldByName(u"MAXVALUE"_s).SetAsFloat(10);
    EXPECT_FALSE(t.FieldByName(u"KDCALC"_s).AsBoolean());   // a limit clears the mark
    t.FieldByName(u"MINVALUE"_s).SetAsFloat(10);             // equal limits are accepted
    EXPECT_THROW(t.FieldByName(u"MINVALUE"_s).SetAsFloat(11), platform::EAbort);
    EXPECT_EQ(msg().last().text, u"Mingräns måste vara mindre än maxgräns!"_s);
    EXPECT_EQ(t.FieldByName(u"MINVALUE"_s).AsFloat(), 10);
    EXPECT_THROW(t.FieldByName(u"MAXVALUE"_s).SetAsFloat(9), platform::EAbort);
    EXPECT_EQ(msg().last().text, u"Maxgräns måste vara större än mingräns!"_s);
    try {
        t.FieldByName(u"MINVALUE"_s).SetText(u"tio"_s);
        ADD_FAILURE();
    } catch (const platform::Exception &x) {
        EXPECT_EQ(TranslateDbErrorText(x.message()), u"'tio' är inte ett giltigt flyttalsvärde för fältet 'Min värde'"_s);
    }
    // the mark with a recommendation clears both limits
    t.FieldByName(u"KDCALC"_s).SetAsBoolean(true);
    EXPECT_TRUE(t.FieldByName(u"MINVALUE"_s).IsNull());
    EXPECT_TRUE(t.FieldByName(u"MAXVALUE"_s).IsNull());
    t.Post();
    // without a recommendation the mark is refused
    ASSERT_TRUE(dlg.Editor().GotoRow(2));
    t.Edit();
    t.FieldByName(u"KDCALC"_s).SetAsBoolean(true);
    EXPECT_EQ(msg().last().text, u"Aktuell parameter kan inte beräknas av NorFor. Ange gränser istället!"_s);
    EXPECT_FALSE(t.FieldByName(u"KDCALC"_s).AsBoolean());
    t.Post();
    dlg.accept();
    EXPECT_EQ(herd->herdScalar(u"SELECT KDCALC FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 1 AND SORTORDER = 1"_s).toInt(), 1);
}

// A saved set keeps each row's minimum and maximum in their places, and
// fetching the set puts them back the same way round.
TEST_F(OptInstTest, ASavedSetKeepsMinimumAndMaximumInTheirPlaces)
{
    const auto stored = [this](const QString &sql, const QVariantList &values) {
        QStringList out;
        QSqlQuery q = sql.contains(u"srappdefnf"_s) ? herd->commonDb().query(sql, values) : herd->herdDb().query(sql, values);
        while (q.next())
            out << q.value(0).toString() + u' ' + (q.value(1).isNull() ? u"-"_s : q.value(1).toString()) + u".."_s
                       + (q.value(2).isNull() ? u"-"_s : q.value(2).toString());
        return out;
    };
    const QStringList expected{u"NEL_bal -5..15"_s, u"DMI_For 2..-"_s, u"AAT_bal -..7"_s};
    limits(1, {u"NEL_bal"_s, u"DMI_For"_s, u"AAT_bal"_s});
    TOptInstDlg dlg;
    dlg.FirstActivation();
    TUniTable &t = dlg.Editor().uteRappDefNF;
    const struct {
        int row;
        QVariant minimum, maximum;
    } entered[] = {{1, -5, 15}, {2, 2, QVariant()}, {3, QVariant(), 7}};
    for (const auto &e : entered) {
        ASSERT_TRUE(dlg.Editor().GotoRow(e.row));
        t.Edit();
        if (!e.minimum.isNull())
            t.FieldByName(u"MINVALUE"_s).SetAsFloat(e.minimum.toDouble());
        if (!e.maximum.isNull())
            t.FieldByName(u"MAXVALUE"_s).SetAsFloat(e.maximum.toDouble());
        t.Post();
    }
    const QString herdRows = u"SELECT PARAMID, MINVALUE, MAXVALUE FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 1 "
                             u"ORDER BY SORTORDER"_s;
    ASSERT_EQ(stored(herdRows, {}), expected);

    answerName(u"Gränser"_s);
    dlg.SaveClick();
    const QString setRows = u"SELECT r.PARAMID, r.MINVALUE, r.MAXVALUE FROM rv_srappdefnf r JOIN rv_srappdhunf h "
                            u"ON h.IDLOPNR = r.IDLOPNR AND h.IDGROUP = r.IDGROUP AND h.IDREPORT = r.IDREPORT "
                            u"WHERE h.BENAMN = ? AND r.IDGROUP = 3 AND r.IDREPORT = 1 ORDER BY r.SORTORDER"_s;
    EXPECT_EQ(stored(setRows, {u"Gränser"_s}), expected);

    herd->herdExec(u"UPDATE rv_rappdefnf SET MINVALUE = NULL, MAXVALUE = NULL WHERE IDGROUP = 3 AND IDREPORT = 1"_s);
    pickSet(u"Gränser"_s);
    dlg.GetClick();
    EXPECT_EQ(stored(herdRows, {}), expected);
    dlg.accept();
}

// Cancel undoes the rows, a fetch and the added controls; a saved set stays.
TEST_F(OptInstTest, CancelUndoesAllButTheSavedSet)
{
    const QStringList before = rows(3, 1);
    herd->herdExec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51 AND PARAMID = 'FV_IC'"_s);
    const QStringList controlsBefore = rows(2, 51);
    TOptInstDlg dlg;
    dlg.FirstActivation();
    // a parameter added and confirmed as control stands last among the controls
    dlg.tvwSrcList->setCurrentItem(node(dlg.tvwSrcList, u"DMI_For"_s));
    msg().answer(mrYes);
    dlg.IncludeClick();
    EXPECT_EQ(msg().last().text, u"Vill du lägga till parametern Grovfoderintag som foderstatskontroll också?"_s);
    EXPECT_EQ(ids(2, 51).last(), u"DMI_For"_s);
    EXPECT_EQ(ids(3, 1).last(), u"DMI_For"_s);

    answerName(u"Egen"_s);
    dlg.SaveClick();
    EXPECT_EQ(setIds(1, 3, 1).last(), u"DMI_For"_s);
    EXPECT_EQ(besvar(u"KDOPTINSKO"_s).toInt(), 1);

    // fetching the standard set asks for the standard ones that are no controls
    pickSet(u"Grundinställning"_s);
    msg().clear();
    msg().answer(mrYes);
    dlg.GetClick();
    EXPECT_EQ(msg().texts(), QStringList{u"Vill du lägga till 'Fyllnadsgrad' som foderstatskontroller också?"_s});
    EXPECT_EQ(ids(3, 1).size(), 10);
    EXPECT_EQ(besvar(u"KDOPTINSKO"_s).toInt(), 0);
    dlg.reject();
    EXPECT_EQ(rows(3, 1), before);
    EXPECT_EQ(rows(2, 51), controlsBefore);
    EXPECT_TRUE(besvar(u"KDOPTINSKO"_s).isNull());
    EXPECT_EQ(setIds(1, 3, 1).size(), 11);
}

TEST_F(OptInstTest, YoungStockTabAndTheNameOfTheRememberedSet)
{
    saveSet(2, 3, 2, u"Kvigor"_s, {u"NEL_bal"_s});
    herd->herdExec(u"UPDATE rv_besvar SET KDOPTINSUD = 2"_s);
    TOptInstDlg dlg;
    dlg.SetOptParMode(1);
    dlg.FirstActivation();
    EXPECT_EQ(dlg.tbsOptParMode->currentIndex(), 1);
    EXPECT_EQ(dlg.Editor().IdReport(), 2);
    EXPECT_EQ(dlg.Editor().PresetName(), u"Kvigor"_s);
    // the offer is the young-stock setting's 41 parameters less the chosen ones
    EXPECT_EQ(dlg.Editor().Offer(TParamLimitsEditor::kAllTypes).size() + ids(3, 2).size(), 41);
    dlg.TabChanged(0);
    EXPECT_EQ(dlg.Editor().IdReport(), 1);
    dlg.reject();
}

TEST_F(OptInstTest, ControlsRemovalCursorTabsAndStandardFetch)
{
    herd->g().StoreReportParams(51, 2, {u"DMI"_s, u"NEL"_s, u"AAT"_s, u"Ca"_s, u"P"_s}, 1);
    TFskEditDlg dlg;
    dlg.FirstActivation();
    EXPECT_EQ(dlg.windowTitle(), u"Foderstatskontroller"_s);
    ASSERT_TRUE(dlg.Editor().GotoRow(5));
    dlg.ExcludeClick();
    EXPECT_EQ(current(dlg), u"Ca"_s);   // the new last row
    ASSERT_TRUE(dlg.Editor().GotoRow(2));
    dlg.ExcludeClick();
    EXPECT_EQ(current(dlg), u"AAT"_s);  // the row that moved up to 2
    EXPECT_EQ(rows(2, 51), (QStringList{u"1:DMI"_s, u"2:AAT"_s, u"3:Ca"_s}));
    // the removed ones are offered again
    EXPECT_NE(node(dlg.tvwSrcList, u"NEL"_s), nullptr);
    EXPECT_NE(node(dlg.tvwSrcList, u"P"_s), nullptr);
    // lower above upper is accepted
    TUniTable &t = dlg.Editor().uteRappDefNF;
    t.Edit();
    t.FieldByName(u"MINVALUE"_s).SetAsFloat(5);
    t.FieldByName(u"MAXVALUE"_s).SetAsFloat(1);
    t.Post();
    // the young-stock tab shows (2, 52); the drop-down keeps its types
    const int types = dlg.cboParameterTyp->count();
    dlg.tbsOptParMode->setCurrentIndex(1);
    EXPECT_EQ(dlg.SelParMode(), 16);
    EXPECT_EQ(dlg.Editor().RowCount(), rows(2, 52).size());
    EXPECT_EQ(dlg.cboParameterTyp->count(), types);
    dlg.tbsOptParMode->setCurrentIndex(0);
    // the standard set: every parameter of "Standard" in its order, without limits
    pickSet(u"Grundinställning"_s);
    dlg.GetClick();
    EXPECT_EQ(ids(2, 51).size(), 29);
    EXPECT_EQ(ids(2, 51).first(), u"DMI"_s);
    EXPECT_EQ(rows(2, 51).last(), u"29:P_excreted"_s);
    EXPECT_EQ(besvar(u"KDFSKINSKO"_s).toInt(), 0);
    dlg.accept();
    EXPECT_EQ(herd->herdScalar(u"SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 2 AND MINVALUE IS NOT NULL"_s).toInt(), 0);
}

// The frame's "&Optimering..." adds a limit and answers the control question;
// "Fo&derstatskontroller..." fetches "Grundinställning".
TEST_F(OptInstTest, FromTheFrame)
{
    InstallRegisters();
    herd->herdExec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51 AND PARAMID = 'NEL'"_s);
    steps.push_back([this](QDialog &d) {
        auto &dlg = dynamic_cast<TOptInstDlg &>(d);
        dlg.FirstActivation();
        dlg.tvwSrcList->setCurrentItem(node(dlg.tvwSrcList, u"NEL"_s));
        msg().answer(mrYes);
        dlg.IncludeClick();
        testsupport::SaveScreenshot(&dlg, u"OptInst"_s);
        dlg.accept();
        return int(QDialog::Accepted);
    });
    frame().InstOptItemClick();
    EXPECT_EQ(dialogs, QStringList{u"Optimering"_s});
    EXPECT_EQ(ids(3, 1).last(), u"NEL"_s);
    EXPECT_EQ(ids(2, 51).last(), u"NEL"_s);

    herd->herdExec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51"_s);
    steps.push_back([this](QDialog &d) {
        auto &dlg = dynamic_cast<TFskEditDlg &>(d);
        dlg.FirstActivation();
        dlg.GetClick();
        testsupport::SaveScreenshot(&dlg, u"FskEdit"_s);
        dlg.accept();
        return int(QDialog::Accepted);
    });
    pickSet(u"Grundinställning"_s);
    frame().InstFskItemClick();
    EXPECT_EQ(dialogs.mid(1), (QStringList{u"Foderstatskontroller"_s, u"Välj foderstatskontroller"_s}));
    EXPECT_EQ(ids(2, 51).size(), 29);

    // the calculation choice's "&Inst optimering" opens the limits on the dairy-cow tab
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<TOptInstDlg &>(d);
        dlg.FirstActivation();
        EXPECT_EQ(dlg.Editor().IdReport(), 1);
        dlg.reject();
        return int(QDialog::Rejected);
    });
    TFstBerValDlg choice;
    choice.btnInstOptClick();
    EXPECT_EQ(dialogs.last(), u"Optimering"_s);
    shell::ClearWindowRegistry();
    SetOptInstDialogRunner(nullptr);
}

} // namespace
} // namespace regtest
