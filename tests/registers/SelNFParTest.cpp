// The basic-parameter catalogue and the parameter picker: trees by type, the
// drop-down, moves by buttons and drops, OK's store, fetch, and the frame's
// "Inställning av urval" as a new user sees it. With QUELMIRA_SCREENSHOTS set
// to a folder the picker is saved there as a picture.
#include "SelParEnv.h"

#include "CommonSql/ExtDates.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "registers/Install.h"
#include "registers/SelNFPar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using platform::ui::mrOk;

namespace regtest {
namespace {

class SelNFParTest : public SelParEnv {
protected:
    // The picker in a mode, activated as when it is shown.
    std::unique_ptr<TDlgSelNFPar> open(int mode)
    {
        auto dlg = std::make_unique<TDlgSelNFPar>();
        dlg->SetMode(mode);
        dlg->Activate();
        return dlg;
    }
    // Captions of the top-level nodes, each followed by its children in brackets.
    static QString shape(QTreeWidget *tree)
    {
        QStringList parts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = tree->topLevelItem(i);
            QStringList children;
            for (int c = 0; c < top->childCount(); ++c)
                children << TDlgSelNFPar::ParamOf(top->child(c));
            parts << (TDlgSelNFPar::IsGroup(top) ? top->text(0) + u'[' + children.join(u',') + u']'
                                                 : TDlgSelNFPar::ParamOf(top));
        }
        return parts.join(u' ');
    }
    static QTreeWidgetItem *find(QTreeWidget *tree, const QString &id)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TDlgSelNFPar::ParamOf(*it) == id && !TDlgSelNFPar::IsGroup(*it))
                return *it;
        return nullptr;
    }
    static QTreeWidgetItem *group(QTreeWidget *tree, const QString &caption)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == caption)
                return tree->topLevelItem(i);
        return nullptr;
    }
    int planning() const { return PeriodAddMonths(herd->g().IdPnr, 1); }
};

TEST_F(SelNFParTest, CatalogueByMode)
{
    TBasicParamData c;
    c.Build(2, -1, -1);
    EXPECT_TRUE(c.Entries().isEmpty());
    EXPECT_TRUE(c.GetParamIds().isEmpty());
    EXPECT_EQ(c.GetParamType(u"DM"_s), -1);

    c.Build(9, -1, -1);
    EXPECT_EQ(c.Count(), 13);
    EXPECT_EQ(c.GetTypeName(1003), u"Varierande TS-halter"_s);
    EXPECT_EQ(c.GetTypeIdByName(u"Grupputfodring"_s), 1004);
    EXPECT_EQ(c.GetParamName(u"NF_FMKgPKo"_s), u"Mängd kg/ko"_s);

    // feeds: an alternative's by "n_" ids, the ration's own by "0_"; the herd
    // feedstuff's name (20 characters) follows the short id
    add({u"010-0001"_s});
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FeedGroupID"_s, 10));
    const QString feed = data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString();
    const QString name = data->cdsHerdFeedStuffs.FieldByName(u"Name"_s).AsString();
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (?, 3, 'Tre')"_s, {planning()});
    herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, 3, 1, ?), (?, 3, 2, '099-0001-001')"_s,
                   {planning(), feed, planning()});
    herd->herdExec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR) VALUES (4, 1, 1, '099-0001-001'), "
                   u"(4, 2, 1, '099-0001-001'), (4, 1, 2, ?)"_s, {feed});
    herd->herdExec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51"_s);
    herd->g().StoreReportParams(51, 2, {u"NEL"_s, u"Borta"_s, u"AAT"_s});
    c.Build(13, 3, 4);
    EXPECT_EQ(c.GetParamType(u"3_"_s + feed), 2003);
    EXPECT_EQ(c.GetTypeName(2003), u"Fst alt 3 Tre"_s);
    EXPECT_EQ(c.GetParamName(u"3_"_s + feed), ShortFeedStuffId(feed) + u' ' + name.left(20));
    EXPECT_EQ(c.GetParamName(u"3_099-0001-001"_s), u"99-1-1"_s);
    EXPECT_EQ(c.GetParamIds().mid(2), (QStringList{u"NEL"_s, u"AAT"_s}));
    c.Build(13, -1, 4);
    EXPECT_EQ(c.GetParamIds(), (QStringList{u"0_099-0001-001"_s, u"0_"_s + feed, u"NEL"_s, u"AAT"_s}));
    EXPECT_EQ(c.GetParamType(u"0_"_s + feed), 2000);
    EXPECT_EQ(c.GetParamType(u"NEL"_s), 3000);
}

// A stored selection of the types Grunddata, Priser, Grunddata shows two
// Grunddata groups; a further Grunddata parameter goes into the first; an id
// nobody knows has no node and is gone after OK, which numbers 1, 2, 3.
TEST_F(SelNFParTest, ChosenTreeByTypeAndOk)
{
    herd->g().StoreReportParams(53, 1, {u"DM"_s, u"Price_Kg"_s, u"Okänd"_s, u"PS"_s, u"ProcessingName"_s});
    auto dlg = open(0);
    EXPECT_EQ(dlg->windowTitle(), u"Inställning av urval [Besättningens fodermedelstabell]"_s);
    EXPECT_EQ(shape(dlg->tvwDstList), u"Grunddata[DM] Priser[Price_Kg] Grunddata[PS] Behandling[ProcessingName]"_s);
    // the offer: the catalogue first, then NorFor's types; chosen ids are not offered
    EXPECT_EQ(dlg->tvwSrcList->topLevelItem(0)->text(0), u"Behandling"_s);
    EXPECT_EQ(find(dlg->tvwSrcList, u"DM"_s), nullptr);
    ASSERT_NE(find(dlg->tvwSrcList, u"OrgFor"_s), nullptr);
    EXPECT_EQ(dlg->cboParameterType->itemText(0), u"Alla"_s);
    EXPECT_FALSE(dlg->btnIncAll->isEnabled());   // "Alla" shown

    dlg->tvwSrcList->setCurrentItem(find(dlg->tvwSrcList, u"OrgFor"_s));
    dlg->IncludeClick();
    EXPECT_EQ(shape(dlg->tvwDstList), u"Grunddata[DM,OrgFor] Priser[Price_Kg] Grunddata[PS] Behandling[ProcessingName]"_s);

    // a single type shown: "<<" takes all of it to the front of its group
    dlg->TypeChosen(u"Priser"_s);
    EXPECT_TRUE(dlg->btnIncAll->isEnabled());
    ASSERT_GT(dlg->tvwSrcList->topLevelItemCount(), 1);
    dlg->IncludeAllClick();
    EXPECT_EQ(dlg->tvwSrcList->topLevelItemCount(), 0);
    const QStringList chosen = dlg->ChosenIds();
    EXPECT_EQ(chosen.at(2), u"Price_KgDM"_s);
    EXPECT_EQ(chosen.indexOf(u"Price_Kg"_s), chosen.indexOf(u"PS"_s) - 1);

    dlg->accept();
    QStringList expected;
    for (int i = 0; i < chosen.size(); ++i)
        expected << QString::number(i + 1) + u':' + chosen.at(i);
    EXPECT_EQ(rows(1, 53), expected);
    EXPECT_FALSE(ids(1, 53).contains(u"Okänd"_s));
}

TEST_F(SelNFParTest, ExcludingWhileATypeIsShownAndDrops)
{
    herd->g().StoreReportParams(3, 0, {u"NF_FodNamn"_s, u"DM"_s, u"DM_pct"_s, u"Price_Kg"_s});
    auto dlg = open(4);
    EXPECT_EQ(dlg->gbxSelPar->title(), u"Utskrift av fodermedelsuppgifter"_s);
    EXPECT_EQ(shape(dlg->tvwDstList), u"Basdata[NF_FodNamn] Grunddata[DM,DM_pct] Priser[Price_Kg]"_s);

    // shown type: the excluded one joins the flat list; another type shown: it is not offered
    dlg->TypeChosen(u"Basdata"_s);
    EXPECT_EQ(shape(dlg->tvwSrcList), u"NF_FodTyp"_s);
    dlg->tvwDstList->setCurrentItem(find(dlg->tvwDstList, u"NF_FodNamn"_s));
    dlg->ExcludeClick();
    EXPECT_EQ(shape(dlg->tvwSrcList), u"NF_FodTyp NF_FodNamn"_s);
    EXPECT_EQ(group(dlg->tvwDstList, u"Basdata"_s), nullptr);   // the emptied group goes
    dlg->TypeChosen(u"Grunddata"_s);
    dlg->tvwDstList->setCurrentItem(find(dlg->tvwDstList, u"Price_Kg"_s));
    dlg->ExcludeClick();
    EXPECT_EQ(find(dlg->tvwSrcList, u"Price_Kg"_s), nullptr);
    dlg->TypeChosen(u"Alla"_s);
    EXPECT_NE(find(dlg->tvwSrcList, u"Price_Kg"_s), nullptr);

    // drops on the chosen tree: same type moves before, another type is refused
    QTreeWidget *dst = dlg->tvwDstList;
    dst->setCurrentItem(find(dst, u"DM_pct"_s));
    EXPECT_TRUE(dlg->AcceptDrop(dst, dst, find(dst, u"DM"_s)));
    dlg->Drop(dst, dst, find(dst, u"DM"_s));
    EXPECT_EQ(shape(dst), u"Grunddata[DM_pct,DM]"_s);
    dlg->tvwSrcList->setCurrentItem(find(dlg->tvwSrcList, u"Price_Kg"_s));
    EXPECT_FALSE(dlg->AcceptDrop(dst, dlg->tvwSrcList, find(dst, u"DM"_s)));
    EXPECT_TRUE(dlg->AcceptDrop(dst, dlg->tvwSrcList, nullptr));
    dlg->Drop(dst, dlg->tvwSrcList, nullptr);
    EXPECT_EQ(shape(dst), u"Grunddata[DM_pct,DM] Priser[Price_Kg]"_s);
    // an offer parameter dropped on a chosen one of its type goes in at its place
    dlg->tvwSrcList->setCurrentItem(find(dlg->tvwSrcList, u"PS"_s));
    dlg->Drop(dst, dlg->tvwSrcList, find(dst, u"DM"_s));
    EXPECT_EQ(shape(dst), u"Grunddata[DM_pct,PS,DM] Priser[Price_Kg]"_s);
    // a chosen group dropped on another group stands before it
    dst->setCurrentItem(group(dst, u"Priser"_s));
    dlg->Drop(dst, dst, group(dst, u"Grunddata"_s));
    EXPECT_EQ(shape(dst), u"Priser[Price_Kg] Grunddata[DM_pct,PS,DM]"_s);
    // the offer takes only drags from the chosen tree, as ">"
    EXPECT_FALSE(dlg->AcceptDrop(dlg->tvwSrcList, dlg->tvwSrcList, nullptr));
    dst->setCurrentItem(find(dst, u"Price_Kg"_s));
    dlg->Drop(dlg->tvwSrcList, dst, nullptr);
    EXPECT_EQ(shape(dst), u"Grunddata[DM_pct,PS,DM]"_s);
    // ">>" empties the chosen tree
    dlg->ExcludeAllClick();
    EXPECT_EQ(dst->topLevelItemCount(), 0);
    EXPECT_TRUE(dlg->ChosenList().isEmpty());
}

// A set saved with SORTORDER 2, 3, 5 comes back as 2, 3, 5 and shows in that
// order; OK stores 1, 2, 3. A fetch stays after "Avbryt"; the drop-down keeps
// each type once.
TEST_F(SelNFParTest, FetchKeepsTheSavedNumbersUntilOk)
{
    saveSet(1, 1, 53, u"Min grupp"_s, {u"Price_Kg"_s, u"DM"_s, u"PS"_s}, {2, 3, 5});
    auto dlg = open(0);
    const int types = dlg->cboParameterType->count();
    pickSet(u"Min grupp"_s);
    dlg->GetClick();
    EXPECT_EQ(rows(1, 53), (QStringList{u"2:Price_Kg"_s, u"3:DM"_s, u"5:PS"_s}));
    EXPECT_EQ(shape(dlg->tvwDstList), u"Priser[Price_Kg] Grunddata[DM,PS]"_s);
    EXPECT_EQ(dlg->cboParameterType->count(), types);
    // the picker cancelled after the fetch: the fetched rows stay
    dlg->reject();
    EXPECT_EQ(ids(1, 53), (QStringList{u"Price_Kg"_s, u"DM"_s, u"PS"_s}));
    auto again = open(0);
    again->accept();
    EXPECT_EQ(rows(1, 53), (QStringList{u"1:Price_Kg"_s, u"2:DM"_s, u"3:PS"_s}));

    // saving from the picker numbers by the tree with its group nodes
    answerName(u"Sparad"_s);
    auto third = open(0);
    third->SaveClick();
    QSqlQuery q = herd->commonDb().query(u"SELECT SORTORDER FROM rv_srappdefnf WHERE IDGROUP = 1 AND IDREPORT = 53 "
                                         u"AND IDLOPNR = 2 ORDER BY SORTORDER"_s);
    QList<int> orders;
    while (q.next())
        orders << q.value(0).toInt();
    EXPECT_EQ(orders, (QList<int>{2, 4, 5}));
}

// With the NorFor parameter table closed the stored NorFor ids get no node;
// OK keeps them after the chosen ones instead of deleting them.
TEST_F(SelNFParTest, OkKeepsIdsOfAClosedNorForTable)
{
    herd->g().StoreReportParams(53, 1, {u"DM"_s, u"ProcessingName"_s, u"PS"_s});
    data->cdsFSTParameter.Close();
    auto dlg = open(0);
    EXPECT_EQ(shape(dlg->tvwDstList), u"Behandling[ProcessingName]"_s);
    dlg->accept();
    EXPECT_EQ(rows(1, 53), (QStringList{u"1:ProcessingName"_s, u"2:DM"_s, u"3:PS"_s}));
}

TEST_F(SelNFParTest, ModesShapeTheDialog)
{
    // the print centre's report 2 of the feed lists: (1, 2)
    herd->g().StoreReportParams(2, 1, {u"An_Lopnr"_s});
    auto lists = std::make_unique<TDlgSelNFPar>();
    lists->SetIdReport(2);
    lists->SetMode(11);
    lists->Activate();
    EXPECT_EQ(lists->IdGroup(), 1);
    EXPECT_EQ(lists->IdReport(), 2);
    EXPECT_EQ(lists->ChosenIds(), QStringList{u"An_Lopnr"_s});
    EXPECT_EQ(lists->windowTitle(), u"Definiera kolumner [Foderlistor]"_s);
    EXPECT_FALSE(lists->gbxExtras->isHidden());
    EXPECT_EQ(lists->chkShowMemo->text(), u"A&nteckningsrad"_s);
    EXPECT_FALSE(lists->btnSave->isEnabled());
    EXPECT_FALSE(lists->btnGet->isEnabled());
    lists->SetShowMemo(true);
    EXPECT_TRUE(lists->GetShowMemo());
    EXPECT_EQ(lists->tvwSrcList->topLevelItem(0)->text(0), u"Djurdata"_s);
    EXPECT_EQ(lists->NorForKind(), TDlgSelNFPar::TNorForKind::None);

    // one-day check: the measures of "StandardNutrition" grouped by FRC type
    auto check = open(14);
    EXPECT_EQ(check->windowTitle(), u"Resultatmått [Endagars utfodringskontroll]"_s);
    EXPECT_TRUE(check->gbxExtras->isHidden());
    EXPECT_TRUE(check->btnGet->isEnabled());
    EXPECT_GT(check->ChosenIds().size(), 0);
    EXPECT_EQ(check->tvwDstList->topLevelItem(0)->text(0), u"Foderintag"_s);

    // a feedstuff parameter the herd list has no column for is not offered
    auto herdTable = open(0);
    int offered = 0;
    for (QTreeWidgetItemIterator it(herdTable->tvwSrcList); *it; ++it)
        if (!TDlgSelNFPar::IsGroup(*it)) {
            ++offered;
            EXPECT_NE(data->cdsHerdFeedStuffs.FindField(TDlgSelNFPar::ParamOf(*it)), nullptr)
                << TDlgSelNFPar::ParamOf(*it).toStdString();
        }
    EXPECT_GT(offered, 10);
}

// A new user's "Inställning av urval" on the herd feedstuff table: three
// parameters moved, OK: stored, and the module's value order follows.
TEST_F(SelNFParTest, SelectionFromTheFrame)
{
    InstallRegisters();
    const qint64 feed = add({u"010-0001"_s});
    ASSERT_GT(feed, 0);
    herd->herdExec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP = 1"_s);
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<TDlgSelNFPar &>(d);
        dlg.Activate();
        for (const QString &id : {u"NDF"_s, u"Price_Kg"_s, u"DM"_s}) {
            for (QTreeWidgetItemIterator it(dlg.tvwSrcList); *it; ++it)
                if (TDlgSelNFPar::ParamOf(*it) == id)
                    dlg.tvwSrcList->setCurrentItem(*it);
            dlg.IncludeClick();
        }
        dlg.resize(633, 497);
        testsupport::SaveScreenshot(&dlg, u"SelNFPar"_s);
        dlg.accept();
        return int(QDialog::Accepted);
    });
    QVariantMap io{{u"Mode"_s, 0}, {u"FeedStuffID"_s, feed}, {u"ChildClass"_s, shell::wnd::HerdFeed}};
    EXPECT_EQ(shell::DialogRunner(shell::wnd::SelNFPar)(frame(), io), int(QDialog::Accepted));
    EXPECT_EQ(dialogs.value(0), u"Inställning av urval [Besättningens fodermedelstabell]"_s);
    const QStringList stored = ids(1, 53);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(rows(1, 53).first().section(u':', 0, 0), u"1"_s);
    // the values of the feedstuff are ordered by the new selection
    platform::ds::ClientDataSet values;
    values.CloneCursor(data->cdsHerdParameterValues, true);
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(values.Lookup(u"FeedStuffID;FSTParameterID"_s, QVariantList{feed, stored.at(i)}, u"SelectionSortOrder"_s).toInt(),
                  i + 1)
            << stored.at(i).toStdString();

    // the print centre's type-ration list: its report, alternative and ration reach the catalogue
    herd->herdExec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR) VALUES (6, 1, 1, '099-0002-001')"_s);
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<TDlgSelNFPar &>(d);
        EXPECT_EQ(dlg.IdGroup(), 8);
        EXPECT_EQ(dlg.IdReport(), 3);
        EXPECT_EQ(dlg.ParamData.GetParamType(u"0_099-0002-001"_s), 2000);
        EXPECT_EQ(dlg.property("helpContext").toInt(), 900);
        return int(QDialog::Rejected);
    });
    QVariantMap list{{u"Mode"_s, 13}, {u"IdReport"_s, 3}, {u"IdFstGrp"_s, 0}, {u"IdObject"_s, 6}};
    EXPECT_EQ(shell::DialogRunner(shell::wnd::SelNFPar)(frame(), list), int(QDialog::Rejected));

    // the NorFor table: mode 2, and the current NorFor feedstuff's values follow
    ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
    ASSERT_TRUE(data->cdsNorForFeedStuffs.Locate(u"FeedGroupID"_s, 10));
    const QVariant norForFeed = data->cdsNorForFeedStuffs.FieldByName(u"FeedStuffID"_s).Value();
    steps.push_back([](QDialog &d) {
        auto &dlg = dynamic_cast<TDlgSelNFPar &>(d);
        dlg.Activate();
        dlg.ExcludeAllClick();
        for (QTreeWidgetItemIterator it(dlg.tvwSrcList); *it; ++it)
            if (TDlgSelNFPar::ParamOf(*it) == u"NDF"_s)
                dlg.tvwSrcList->setCurrentItem(*it);
        dlg.IncludeClick();
        dlg.accept();
        return int(QDialog::Accepted);
    });
    QVariantMap nf{{u"Mode"_s, 2}, {u"FeedStuffID"_s, norForFeed}, {u"ChildClass"_s, shell::wnd::NorForFeed}};
    EXPECT_EQ(shell::DialogRunner(shell::wnd::SelNFPar)(frame(), nf), int(QDialog::Accepted));
    EXPECT_EQ(dialogs.last(), u"Inställning av urval [NorFor fodermedelstabell]"_s);
    EXPECT_EQ(rows(1, 51), QStringList{u"1:NDF"_s});
    EXPECT_EQ(data->cdsNorForFeedStuffs.FieldByName(u"FeedStuffID"_s).Value(), norForFeed);
    platform::ds::ClientDataSet nfValues;
    nfValues.CloneCursor(data->cdsNorForParameterValues, true);
    EXPECT_EQ(nfValues.Lookup(u"FeedStuffID;FSTParameterID"_s, QVariantList{norForFeed, u"NDF"_s}, u"SelectionSortOrder"_s).toInt(), 1);
    shell::ClearWindowRegistry();
}

} // namespace
} // namespace regtest
