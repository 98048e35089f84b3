// A new user prints a type ration's feed list, offscreen: "Skriv &ut..."
// opens the print centre, tab "Quelmiralistor", "Ra&der.." chooses four
// rows and a page break, "&Kolumner..." chooses the columns (the picker is
// scripted: the choice is stored as its OK stores it), preview ticked, "Skriv &ut";
// the preview shows "Sidan 1 av" and the page count. With QUELMIRA_SCREENSHOTS
// set the preview is saved as a picture.

#include "NewUserFrame.h"
#include "tests/reports/ReportFormStep.h"

#include "norfor/NorForDataModule.h"

#include <QSqlQuery>

#include "app/shell/ChildWindow.h"
#include "app/shell/MainWindow.h"
#include "platform/dataset/DataControls.h"
#include "platform/report/PreviewForm.h"
#include "platform/report/ReportDocument.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/centre/Install.h"
#include "reports/centre/PrintCentral.h"
#include "reports/centre/PrintDef.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>

using namespace shell;
using namespace shelltest;
using namespace Qt::StringLiterals;

TEST(NewUserPrint, TypeRationFeedListInThePreview)
{
    newuser::NewUserFrame user;
    auto &env = user.env;
    auto &messages = user.messages;
    auto &script = user.script;
    auto &frame = user.frame;
    // The NorFor data module with the herd's feedstuff "Korn" (the ration's feed).
    TNorForConnectionSettings nf;
    nf.DBHost = env.dir.path() + u"/NORFOR"_s;
    QDir().mkpath(nf.DBHost);
    nf.DBName = u"NorForOffline"_s;
    nf.ServerStorePath = env.dir.path() + u"/server/NorForServer.sqlite"_s;
    nf.ReferenceDataDir = testsupport::sourceDir() + u"/data/norfor"_s;
    auto module = std::make_unique<TNorForData>(nf);
    NorForDataLoading = false;
    NorForEventsSuspended = false;
    {
        QSqlQuery q(module->NorForConnection());
        ASSERT_TRUE(q.exec(u"INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, FeedTypeID, "
                           u"SequenceNumber, RegionID, CountryID, HerdID, Name, IsMixture, InUse, ProcessingID, SecretAnalysis) "
                           u"VALUES (1, '010-0001-001', 10, 1, 10, 1, 1, 'SE', 5010050, 'Korn', 0, 1, 1, 0)"_s));
    }
    ASSERT_TRUE(module->OpenBasicData());
    ASSERT_TRUE(module->LoadHerdFeedStuffs(5010050));
    struct Module {
        TNorForData *previous = NorForData;
        ~Module() { NorForData = previous; }
    } restoreModule;
    NorForData = module.get();

    auto &herd = *env.db.CurBesConnection;
    for (int k : {1, 2, 5})
        herd.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, VIGIVA3) "
                  u"VALUES (1, ?, 1, '010-0001-001', 4, 5, 6)"_s,
                  {k});
    herd.exec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDAVKMJK) VALUES (1, 'Vinterstat', 1, 0)"_s);
    for (int k : {1, 2, 5, 10}) {
        herd.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK2, VIAVK3, KDOPTTYP1, "
                  u"KDOPTSTA1) VALUES (1, ?, 1, ?, ?, ?, ?, 2, 0)"_s,
                  {k, k <= 4 ? 1 : k <= 8 ? 2 : 4, k == 10 ? QVariant() : QVariant(20), k == 10 ? QVariant() : QVariant(25),
                   k == 10 ? QVariant() : QVariant(30)});
    }
    QString pageLabel, previewText;
    script.then([&](QDialog &d) {
              auto &pc = static_cast<TPrintCentralDlg &>(d);
              pc.TabSetGroup->setCurrentIndex(1);
              EXPECT_EQ(pc.TabSetGroup->tabText(1), u"Quelmiralistor"_s);
              pc.SelectReport(0);
              pc.SelectObject(1);
              pc.RowBtn->click();
              pc.ColBtn->click();
              if (!pc.DBCheckBoxPrev->isChecked())
                  pc.DBCheckBoxPrev->click();
              testsupport::SaveScreenshot(&pc, u"print-centre-feed-list"_s);
              EXPECT_TRUE(pc.OKBtn->isEnabled());
              pc.OKBtn->click();
              return Reject(d);
          })
        .then([](QDialog &d) {
            auto &rows = static_cast<TPrintDefDlg &>(d);
            rows.SetDestination({u"Äldre kor intervall 1"_s, u"Äldre kor intervall 2"_s, u"Sidbrytning 1"_s,
                                 u"1:a kalvare intervall 1"_s, u"Sinkor, lågdräktiga"_s});
            d.accept();
            return int(QDialog::Accepted);
        })
        .then([&herd](QDialog &d) {
            // the picker: the chosen columns of the list stored as its OK stores them
            int order = 0;
            for (const QString &id : {u"1_010-0001-001"_s, u"NELAKTIV"_s})
                herd.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (8, 0, ?, ?)"_s,
                          {++order, id});
            return Reject(d);
        })
        .then(reporttest::RunReportFormStep)
        .then([&](QDialog &d) {
            auto &preview = static_cast<platform::report::TPreviewForm &>(d);
            preview.FormActivate();
            pageLabel = preview.PageLabelText();
            const auto doc = platform::report::ReportDocument::load(Globals->DataPath() + u"/RPFIL.RPT"_s);
            for (const auto &p : doc.pages)
                for (const auto &op : p.ops)
                    if (op.code == platform::report::OpCode::Text)
                        previewText += op.text + u'|';
            testsupport::SaveScreenshot(&preview, u"feed-list-preview"_s);
            return Reject(d);
        });
    frame.RunCommand(TCmd::FilePrint);
    EXPECT_TRUE(pageLabel.startsWith(u"Sidan 1 av "_s)) << pageLabel.toStdString();
    // the page break puts the first calvers and the dry cows on a page of their own
    EXPECT_EQ(pageLabel, u"Sidan 1 av 2"_s);
    EXPECT_TRUE(previewText.contains(u"Korn"_s)) << previewText.toStdString();
    EXPECT_TRUE(previewText.contains(u"5,00"_s));
    EXPECT_EQ(script.unscripted, 0) << script.shown.join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}
