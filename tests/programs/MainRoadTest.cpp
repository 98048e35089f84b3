// The program's main road as a new user walks it, offscreen, with everything
// the program installs at start and the frame's own NorFor data module on our
// component: the first start creates a herd; the feedstuff tables open and
// take four feedstuffs with their prices; a milk price; a feed-ration
// alternative with the feeds; a type ration made in "Quelmirastat - grund";
// the type-ration window with an amount typed, F11 and F12; the print centre
// with a ration list in the preview, whose report file is written as PDF. With
// QUELMIRA_SCREENSHOTS set to a folder the windows are saved there as pictures.
#include "../app/shell/ShellTestEnv.h"
#include "ProgramParts.h"

#include "Qlmst/AddQlmst.h"
#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/Install.h"
#include "Qlmst/QlmstEdit.h"
#include "Qlmst/QlmstForm.h"
#include "app/DBGridNew.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/FstInst.h"
#include "app/shell/MainWindow.h"
#include "app/shell/NorForDataShell.h"
#include "app/shell/ShellHooks.h"
#include "norfor/FoderstatNF.h"
#include "norfor/FstBerVal.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/report/PreviewForm.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/ScriptedMessages.h"
#include "programs/InstallParts.h"
#include "registers/AddFeedStuffDlg.h"
#include "registers/FsgEdit.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/SelNFPar.h"
#include "synchronize/SynchronizeDlg.h"
#include "tests/reports/ReportFormStep.h"
#include "reports/centre/PrintCentral.h"
#include "reports/centre/PrintDef.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// The NorFor feedstuffs the user takes into the herd, and their prices (öre/kg).
const QStringList kFeeds = {u"1-20"_s, u"4-1"_s, u"13-1"_s, u"10-1"_s};
const double kPrices[] = {60, 250, 300, 900};

// Writes a value into a cell the way the grid writes what the user types.
void typeCell(platform::ds::DataGrid *grid, const QString &field, const QVariant &value)
{
    TDataSet &ds = *grid->GetDataSet();
    ds.Edit();
    TField &f = ds.FieldByName(field);
    f.SetValue(value);
    grid->OnFieldChanged(*grid, &f);
    ds.CheckBrowseMode();
}

QString joined(const QStringList &texts) { return texts.join(u" | "_s); }

} // namespace

TEST(ProgramInstall, RegistersEveryWindowAndDialogOfTheFrame)
{
    ProgramParts parts;
    const QStringList names = {wnd::Qlmst,     wnd::UdFst,     wnd::MedLakt,   wnd::Efk,        wnd::FodBdg,
                               wnd::HerdFeed,  wnd::Mix,       wnd::NorForFeed, wnd::Memo,      wnd::PrintCentral,
                               wnd::FstGrpEdit, wnd::FskEdit,  wnd::QlmstEdit, wnd::UdFstEdit,  wnd::GrpEdit,
                               wnd::RasEdit,   wnd::OptInst,   wnd::EfkEdit,   wnd::KommInst,   wnd::Export,
                               wnd::AnvInst,   wnd::BesLakt,   wnd::SelNFPar,  wnd::FstBerVal,  wnd::Synchronize,
                               wnd::NyckGrpPick, wnd::RecipeDef};
    for (const QString &name : names)
        EXPECT_TRUE(IsWindowRegistered(name)) << name.toStdString();
    // the ration list of the print centre, all four reports
    for (int report = 0; report <= 3; ++report)
        EXPECT_TRUE(IsReportFormRegistered(8, report)) << report;
    // "Skapa foderblandning" of both ration windows has its dialog
    EXPECT_TRUE(bool(qlmst::NewMixtureAsker()));
}

TEST(ProgramInstall, TheTypeRationFolderInstallsTheMixtureDialogOfItsWindows)
{
    qlmst::SetNewMixtureAsker({});
    ClearWindowRegistry();
    InstallQlmst();
    EXPECT_TRUE(bool(qlmst::NewMixtureAsker()));
    ClearWindowRegistry();
    qlmst::SetNewMixtureAsker({});
}

TEST(MainRoad, ANewUserPlansATypeRationAndPrintsIt)
{
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    ProgramParts parts;
    // the calculation's collected messages, in place of their list window
    QStringList lists;
    SetFoderstatListPresenter([&](const QString &caption, const QStringList &lines, int) {
        lists << caption + u": "_s + lines.join(u" | "_s);
    });
    struct ListsBack {
        ~ListsBack() { SetFoderstatListPresenter({}); }
    } listsBack;

    // ---- first start: the herd is created and chosen; no synchronisation now
    TMainForm frame;
    frame.SplashMilliseconds = 0;
    frame.show();
    ScriptFirstHerd(script);
    // the offered synchronisation opens its dialog, which the user closes
    messages.answer(platform::ui::mrYes);
    script.then([](QDialog &d) {
        EXPECT_TRUE(dynamic_cast<TSynchronizeDlg *>(&d));
        return Reject(d);
    });
    frame.FirstActivation();
    ASSERT_TRUE(frame.FirstActivationDone());
    ASSERT_FALSE(frame.ApplicationEnded());
    ASSERT_TRUE(NorForData) << "the frame made its NorFor data module";
    EXPECT_FALSE(NorForData->NotLoggedIn);
    EXPECT_EQ(frame.StatusPanel(3)->text(), u"7-123 Solbacka gård"_s);
    EXPECT_EQ(joined(messages.texts()),
              u"Besättningen är inte synkroniserad enligt besättningsregistret!\r\rVill du göra en synkronisering nu?"_s);
    messages.clear();
    frame.resize(1280, 800);
    testsupport::SaveScreenshot(&frame, u"road-main-window"_s);

    // ---- the feedstuff tables; four feedstuffs taken into the herd
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::RegNorForFeed)->isEnabled());
    frame.RunCommand(TCmd::RegNorForFeed);
    ASSERT_TRUE(frame.FindChild(wnd::NorForFeed));
    EXPECT_GT(NorForData->cdsNorForFeedStuffs.RecordCount(), 100);
    frame.RunCommand(TCmd::RegHerdFeed);
    ASSERT_TRUE(frame.FindChild(wnd::HerdFeed));
    EXPECT_EQ(frame.ActiveChild(), frame.FindChild(wnd::HerdFeed));
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<registers::TSelectHerdFeedStuffDlg &>(d);
        for (const QString &id : kFeeds) {
            dlg.edtFindNumber->setText(id);
            dlg.edtFindNumberChange();
            dlg.sbnIncludeClick();
        }
        EXPECT_EQ(dlg.IncludeList.size(), kFeeds.size());
        return Accept(d);
    });
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::EditAddRemove)->isEnabled());
    frame.RunCommand(TCmd::EditAddRemove);
    ASSERT_EQ(NorForData->cdsHerdFeedStuffs.RecordCount(), kFeeds.size()) << joined(messages.texts()).toStdString();
    QStringList herdFeeds;
    for (TClientDataSet &list = NorForData->cdsHerdFeedStuffs; herdFeeds.size() < kFeeds.size();) {
        list.First();
        list.MoveBy(int(herdFeeds.size()));
        herdFeeds << list.FieldByName(u"FormattedFeedStuffID"_s).AsString();
    }

    // prices in the detail editor of each feedstuff: the optimisation's and the farm's
    frame.UpdateMenuItems();
    frame.Button(TBtn::FormBtn)->trigger();
    ASSERT_TRUE(registers::HerdFeedStuffEditForm);
    for (int i = 0; i < herdFeeds.size(); ++i) {
        ASSERT_TRUE(NorForData->cdsHerdFeedStuffs.Locate(u"FormattedFeedStuffID"_s, herdFeeds[i]));
        QApplication::processEvents();
        for (int edit : {0, 2}) {
            QLineEdit *price = registers::HerdFeedStuffEditForm->dbePrice[edit];
            price->setFocus();
            price->selectAll();
            QTest::keyClicks(price, QString::number(kPrices[i]));
            QTest::keyClick(price, Qt::Key_Return);
        }
    }
    registers::HerdFeedStuffEditForm->close();
    QApplication::processEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << joined(messages.texts()).toStdString();
    {
        platform::ds::ClientDataSet values;
        values.CloneCursor(NorForData->cdsHerdParameterValue, true);
        for (int i = 0; i < herdFeeds.size(); ++i) {
            ASSERT_TRUE(NorForData->cdsHerdFeedStuffs.Locate(u"FormattedFeedStuffID"_s, herdFeeds[i]));
            const QVariant id = NorForData->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).Value();
            for (const QString &param : {u"Price_Kg"_s, u"PriceActual_Kg"_s})
                EXPECT_NEAR(values.Lookup(u"FeedStuffID;FSTParameterID"_s, QVariantList{id, param}, u"Value"_s).toDouble(),
                            kPrices[i], 1e-9)
                    << herdFeeds[i].toStdString() << " " << param.toStdString();
        }
    }

    // the milk price
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TFstInstDlg &>(d);
        dlg.Table().Edit();
        dlg.Table().FieldByName(u"PROREECM"_s).SetAsInteger(450);
        return Accept(d);
    });
    frame.RunCommand(TCmd::InstFst);
    EXPECT_EQ(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s).toInt(), 450);

    // ---- "Foderstatsalternativ...": the first alternative with the herd's feeds
    script.then([&](QDialog &d) {
              auto &dlg = static_cast<TFstGrpEditDlg &>(d);
              dlg.FirstActivation();   // what the first showing runs from the event loop
              EXPECT_EQ(dlg.Editor().Tabs().size(), 1);
              TDataSet &herdList = *dlg.dbgHerdFeedStuff->GetDataSet();
              for (const QString &id : herdFeeds) {
                  EXPECT_TRUE(herdList.Locate(u"FormattedFeedStuffID"_s, id)) << id.toStdString();
                  dlg.sbnInclude->click();
              }
              EXPECT_EQ(dlg.Editor().uteBesFFod.RecordCount(), herdFeeds.size());
              dlg.btnOk->click();
              return d.result();
          })
        .then([](QDialog &d) { return Accept(d); });   // "Alt 1", the name offered
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::InstFstGrp)->isEnabled());
    frame.RunCommand(TCmd::InstFstGrp);
    EXPECT_EQ(env.HerdScalar(u"SELECT COUNT(*) FROM rv_besffod WHERE IDFSTGRP = 1"_s).toInt(), herdFeeds.size())
        << joined(script.shown).toStdString() << " " << joined(messages.texts()).toStdString();

    // ---- "Q&uelmirastat - grund...": the ration "Vinter", older cows 1-300, levels 20, 25, 30
    EXPECT_EQ(CmdInfo(TCmd::InstQlmst).caption, u"Q&uelmirastat - grund..."_s);
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<qlmst::TQlmstEditDlg &>(d);
        EXPECT_TRUE(dlg.IsEmpty());
        script.then([](QDialog &n) {
            static_cast<qlmst::TAddQlmstDlg &>(n).NameEdit()->setText(u"Vinter"_s);
            return Accept(n);
        });
        dlg.Button(u"btnNew"_s)->click();
        Choose(dlg.HeaderControl(u"IDFSTGRP"_s), 1);
        Choose(dlg.HeaderControl(u"KDRAS"_s), 2);
        TDataSet &columns = dlg.Core().BesTypK;
        EXPECT_TRUE(columns.Locate(u"IDQLMSTK"_s, 1));
        for (const auto &[field, value] : {std::pair{u"ANDAGEKLVF"_s, 1}, {u"ANDAGEKLVT"_s, 300}, {u"VIAVK1"_s, 20},
                                           {u"VIAVK2"_s, 25}, {u"VIAVK3"_s, 30}})
            typeCell(dlg.ColumnGrid(), field, value);
        testsupport::SaveScreenshot(&dlg, u"road-type-ration-editor"_s);
        dlg.Button(u"btnOK"_s)->click();
        return d.result();
    });
    frame.RunCommand(TCmd::InstQlmst);
    ASSERT_EQ(env.HerdScalar(u"SELECT BENAMN FROM rv_bestyp WHERE IDQLMST = 1"_s).toString(), u"Vinter"_s)
        << joined(messages.texts()).toStdString();
    EXPECT_EQ(env.HerdScalar(u"SELECT VIAVK3 FROM rv_bestypk WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s).toInt(), 30);

    // ---- the type-ration window: an amount typed is consequence-calculated
    messages.clear();
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::FuncQlmst)->isEnabled());
    frame.RunCommand(TCmd::FuncQlmst);
    auto *window = qobject_cast<qlmst::TQlmstForm *>(frame.FindChild(wnd::Qlmst));
    ASSERT_TRUE(window);
    qlmst::TQlmstFormCore &core = window->Core();
    ASSERT_TRUE(core.LocateRation(1));
    EXPECT_EQ(core.BesQlm.RecordCount(), herdFeeds.size());
    auto column = [&](const QString &field) {
        return env.HerdScalar(u"SELECT "_s + field + u" FROM rv_bestypk WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s);
    };
    window->EnterColumn(true, u"VIGIVA1"_s);
    core.BesQlm.First();
    typeCell(window->FeedGrid(), u"VIGIVA1"_s, 40);
    EXPECT_EQ(column(u"KDOPTTYP1"_s).toInt(), 1) << joined(messages.texts()).toStdString();
    EXPECT_GT(env.HerdScalar(u"SELECT COUNT(*) FROM rv_besqlmk WHERE IDQLMST = 1 AND FKVARDE1 IS NOT NULL"_s).toInt(), 0);

    // F11: the current level optimised
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::EditCalc)->isEnabled());
    EXPECT_EQ(frame.Action(TCmd::EditCalc)->shortcut(), QKeySequence(Qt::Key_F11));
    frame.RunCommand(TCmd::EditCalc);
    EXPECT_EQ(column(u"KDOPTTYP1"_s).toInt(), 2) << joined(messages.texts()).toStdString();

    // F12: every level of the column, auto-balanced, chosen in "Beräkna foderstat"
    script.then([](QDialog &d) {
        auto &dlg = static_cast<TFstBerValDlg &>(d);
        dlg.rbnFstGrp->click();
        dlg.rbAuto->click();
        return Accept(d);
    });
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::EditCalcMany)->isEnabled());
    EXPECT_EQ(frame.Action(TCmd::EditCalcMany)->shortcut(), QKeySequence(Qt::Key_F12));
    frame.RunCommand(TCmd::EditCalcMany);
    EXPECT_EQ(script.shown.last(), u"Beräkna foderstat"_s);
    EXPECT_EQ(column(u"KDOPTTYP2"_s).toInt(), 3) << joined(messages.texts()).toStdString() << joined(lists).toStdString();
    EXPECT_EQ(column(u"KDOPTTYP3"_s).toInt(), 3);
    testsupport::SaveScreenshot(&frame, u"road-type-ration-window"_s);

    // ---- "Skriv &ut...": the ration list of "Vinter" in the preview
    QString pageLabel;
    const QString pdf = env.dir.file(u"Foderlista.pdf"_s);
    script.then([&](QDialog &d) {
        auto &pc = static_cast<TPrintCentralDlg &>(d);
        pc.TabSetGroup->setCurrentIndex(1);
        pc.SelectReport(0);
        EXPECT_EQ(pc.SelectedObjectId(), 1);
        // "Kolumner...": every feed and control
        script.then([](QDialog &c) {
            static_cast<TDlgSelNFPar &>(c).IncludeAllClick();
            return Accept(c);
        });
        pc.ColBtn->click();
        // "Rader..": every row
        script.then([](QDialog &r) {
            static_cast<TPrintDefDlg &>(r).IncAllBtnClick();
            return Accept(r);
        });
        pc.RowBtn->click();
        pc.DBCheckBoxPrev->click();
        testsupport::SaveScreenshot(&pc, u"road-print-centre"_s);
        script.then(reporttest::RunReportFormStep)
            .then([&](QDialog &p) {
                auto &preview = static_cast<platform::report::TPreviewForm &>(p);
                preview.FormActivate();
                pageLabel = preview.PageLabelText();
                platform::report::renderToPdf(
                    platform::report::ReportDocument::load(Globals->DataPath() + u"/RPFIL.RPT"_s), pdf);
                testsupport::SaveScreenshot(&preview, u"road-ration-list-preview"_s);
                return Reject(p);
            });
        pc.OKBtn->click();
        return Reject(d);
    });
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::FilePrint)->isEnabled());
    frame.RunCommand(TCmd::FilePrint);
    EXPECT_TRUE(pageLabel.startsWith(u"Sidan 1 av "_s)) << pageLabel.toStdString() << " "
                                                         << joined(messages.texts()).toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(script.unscripted, 0) << joined(script.shown).toStdString();

    // ---- "Avsluta": the windows close with the frame
    messages.clear();
    messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(joined(messages.texts()), u" Avsluta Quelmira ? "_s);
    EXPECT_TRUE(frame.Children().isEmpty());
}
