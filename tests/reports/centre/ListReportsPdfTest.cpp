// Every list report through the print centre's output phase to a PDF, read
// back with pdftotext. With LIST_PDF_DIR set the PDFs are kept there.

#include "ListFixtures.h"

#include "reports/ReportSettings.h"
#include "reports/centre/EfkReport.h"
#include "reports/centre/PrintJob.h"
#include "reports/centre/RationList.h"
#include "reports/centre/UdfFeedList.h"

#include <QDir>
#include <QProcess>

using namespace listtest;

namespace {

// Reads the PDF back as text with the columns kept in place. An empty or unreadable path gives
// empty text, so the callers' checks for expected words fail and no separate error check is made.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ListReportsPdf : public ::testing::Test {
protected:
    // The output phase after a job that printed: the PDF beside the report file, opened.
    QString output(const TReportJobChoices &choices, const QString &name)
    {
        // Turns the report file into a PDF and returns its text. The path of the PDF is learned
        // from the openFile handler, so a PDF that is never opened leaves it empty and the text
        // too. Both files are gone afterwards, which lets a test call this in a loop on the same
        // report file.
        TReportOutputUi ui;
        QString opened;
        ui.openFile = [&](const QString &f) { opened = f; };
        RunGuardedOutput(rpt, choices, true, ui, {});
        // A report file left behind could be mistaken for the output of the next report.
        EXPECT_FALSE(QFile::exists(rpt));
        const QString text = pdfText(opened);
        if (qEnvironmentVariableIsSet("LIST_PDF_DIR")) {
            const QString keep = qEnvironmentVariable("LIST_PDF_DIR") + QLatin1Char('/') + name + QStringLiteral(".pdf");
            // QFile::copy does not overwrite, so a PDF kept from an earlier run has to go first.
            QFile::remove(keep);
            QFile::copy(opened, keep);
        }
        QFile::remove(opened);
        return text;
    }
    // Works on a copy, so the shared choices stay as they were. The column margin is set because
    // the choices functions leave it unset; the test for empty options puts it back to 0.
    static TReportJobChoices toPdf(TReportJobChoices c)
    {
        c.CreatePdf = true;
        c.Preview = true;
        c.ColumnMargin = 2;
        return c;
    }

    // A fresh herd for every test. It must stay above rpt, whose path is built from it.
    herdtest::HerdEnv env;
    QString rpt = env.g().DataPath() + QStringLiteral("/RPFIL.RPT");
    TListCatalogues cat = catalogues();
    TReportPageSettings page = pageSettings();
    static TReportPageSettings pageSettings()
    {
        TReportPageSettings p;
        p.HerdName = QStringLiteral("Testgården");
        p.HerdNumberText = QStringLiteral("7-123");
        p.Today = QStringLiteral("2026-01-15");
        // The logo is off here, so these tests need no image in the data folder; the upgrade test
        // loads its settings from the globals instead.
        p.HeaderLogo = false;
        return p;
    }
};

TEST_F(ListReportsPdf, TheFourRationLists)
{
    seedTypeRation(env);
    // Indexed by report id: the first three lists share a title and only the fourth differs.
    const char *titles[] = {"Foderlista", "Foderlista", "Foderlista", "Foderstatskontroll"};
    for (int report = 0; report <= 3; ++report) {
        TQlmodlRappForm form(rpt, env.herdDb(), cat, page, 202601);
        form.Choices = toPdf(typeRationChoices());
        form.Choices.ReportId = report;
        form.Choices.SelectedColumns = {0, 4, 11, 9, 10};
        form.IdQlmst = 4;
        // Only the list with id 1 is run with interpolated columns shown.
        form.ShowInterpolated = report == 1;
        ASSERT_EQ(form.RunJob(), TReportForm::ResultDone);
        const QString text = output(form.Choices, QStringLiteral("ration-list-%1").arg(report));
        EXPECT_TRUE(text.contains(QString::fromLatin1(titles[report]) + QStringLiteral(" - Vinterstat"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Avkastning")));
        EXPECT_TRUE(text.contains(QStringLiteral("Sinkor, högdräktiga, fodergivor per dag")));
        EXPECT_TRUE(text.contains(QStringLiteral("14,00")));
        EXPECT_TRUE(text.contains(QStringLiteral("O*/A* = Optimeringen är inte optimal")));
    }
}

TEST_F(ListReportsPdf, ARationListWithAnEmptyColumnSpacingKeepsTheHeadingsApart)
{
    seedTypeRation(env);
    TQlmodlRappForm form(rpt, env.herdDb(), cat, page, 202601);
    form.Choices = toPdf(typeRationChoices());
    form.Choices.ColumnMargin = 0;   // the options row of a report chosen for the first time
    form.Choices.SelectedColumns = {0, 4, 11, 9, 10};
    form.IdQlmst = 4;
    ASSERT_EQ(form.RunJob(), TReportForm::ResultDone);
    const QString text = output(form.Choices, QStringLiteral("ration-list-empty-options"));
    // The headings use the short form of the feed ids, without leading zeros: 001-0010-001 prints
    // as 1-10-1.
    for (const char *id : {"1-10-1", "2-20-1", "3-30-1"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(id))) << text.toStdString();
    // This is what "1-10-1" and "2-20-1" look like when they touch; the next check does the same
    // for the second and third heading.
    EXPECT_FALSE(text.contains(QStringLiteral("1-10-12-20-1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2-20-13-30-1"))) << text.toStdString();
}

TEST_F(ListReportsPdf, TheThreeYoungStockLists)
{
    seedYoungStock(env);
    const char *titles[] = {"Foderlista", "Gruppfoderlista", "Beräknad foderåtgång"};
    // The expected silage amounts of the first interval, by report id. It gets 3 per animal; for
    // its 20 animals that is 3 x 20 = 60. Growing through 50 kg at 700 g a day takes 71 whole
    // days, and 3 x 71 = 213.
    const char *amounts[] = {"3,00", "60,00", "213,00"};
    for (int report = 0; report <= 2; ++report) {
        TUdfFodlRappForm form(rpt, env.herdDb(), &env.commonDb(), cat, page, 202601);
        form.Choices = toPdf(youngStockChoices());
        form.Choices.ReportId = report;
        form.IdUdFst = 7;
        ASSERT_EQ(form.RunJob(), TReportForm::ResultDone);
        const QString text = output(form.Choices, QStringLiteral("young-stock-list-%1").arg(report));
        // The titles hold an "ä" and must be read as UTF-8; the amounts are plain ASCII, so
        // Latin-1 is enough for them.
        EXPECT_TRUE(text.contains(QString::fromUtf8(titles[report]) + QStringLiteral(" - Kvigor vikt"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Beräkna på vikt - Kviga, SRB, Lösdrift - kall")));
        EXPECT_TRUE(text.contains(QString::fromLatin1(amounts[report]))) << report << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("K = Konskevensberäknad foderstat")));
    }
}

TEST_F(ListReportsPdf, TheFiveFeedstuffTables)
{
    platform::ds::ClientDataSet feeds;
    TFeedTableData data;
    seedFeedTable(feeds, data);
    // The ingredients of the mixture include Ärter, whose DM of 87.0 is the value looked for in
    // all five tables, the mixture's own table among them.
    data.Ingredients = {QStringLiteral("002-0020-001"), QStringLiteral("004-0040-001")};
    data.MixtureShortId = QStringLiteral("90-2-1");
    data.MixtureName = QStringLiteral("Egen blandning");
    for (int report = 0; report <= 4; ++report) {
        TReportJobChoices c = toPdf(feedTableChoices());
        c.ReportId = report;
        TFeedTableLayout layout(c, data, page);
        // The feed table is run without a form: the layout is bound to a filer that writes the
        // report file, and the output phase then takes over as for the other lists.
        TestFiler filer(rpt);
        layout.Bind(filer);
        filer.Execute();
        QString title;
        // The title is looked up by group 0 and report id, so the test follows the program's own
        // titles.
        ReportTitle(0, report, title);
        const QString text = output(c, QStringLiteral("feed-table-%1").arg(report));
        EXPECT_TRUE(text.contains(title)) << text.toStdString();
        EXPECT_TRUE(text.contains(report == 4 ? QStringLiteral("Fodermedelsnamn: Egen blandning") : QStringLiteral("Ärter")));
        EXPECT_TRUE(text.contains(QStringLiteral("87,0")));
    }
}

// An upgraded data folder has an "Images" folder without the logo: the start
// brings the shipped one, and the ration list and the check report print with
// the logo of the settings and without a message.
TEST_F(ListReportsPdf, AnUpgradedDataFolderPrintsWithoutAMessage)
{
    // Stands in for the installed program's image folder, inside the test's own directory.
    const QString shipped = env.dir.file(QStringLiteral("program/data/Images"));
    QDir().mkpath(shipped);
    ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + QStringLiteral("/data/Images/Quelmira_mini.bmp"),
                            shipped + QStringLiteral("/Quelmira_mini.bmp")));
    // Makes the state to be tested: the folder exists but the logo does not. The result of the
    // removal does not matter, since the file may be absent already.
    QDir().mkpath(env.g().ImagesPath());
    QFile::remove(env.g().LogoBitmapPath());
    env.g().InstallShippedImages();   // as at the start
    // Has to be set before LoadReportPageSettings is called below, because the page settings are
    // taken from these globals.
    env.g().HeaderLogo = true;

    seedTypeRation(env);
    TQlmodlRappForm list(rpt, env.herdDb(), cat, LoadReportPageSettings(env.g(), &env.herdDb(), 8), 202601);
    list.Choices = toPdf(typeRationChoices());
    list.Choices.SelectedColumns = {0, 4, 11, 9, 10};
    list.IdQlmst = 4;
    ASSERT_EQ(list.RunJob(), TReportForm::ResultDone);
    EXPECT_TRUE(output(list.Choices, QStringLiteral("upgraded-ration-list")).contains(QStringLiteral("Foderlista - Vinterstat")));

    env.herdExec(QStringLiteral("INSERT INTO rv_besefk (IDEFK, KDEFKTYP, KDUDFTYP, KDDJTYP, BENAMN, DAEFKFOM, DAEFKTOM, ANDAGLEV) "
                                "VALUES (1, 0, 0, 1, 'Vinter 2005', '2005-02-01', '2005-02-01', 1)"));
    env.herdExec(QStringLiteral("INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR) VALUES (1, 1, 40)"));
    // Default catalogues are enough here, as the check has one group of animals and no feeds.
    TEfkRappForm check(rpt, env.herdDb(), TEfkCatalogues(), LoadReportPageSettings(env.g(), &env.herdDb(), 9));
    check.Choices = toPdf(TReportJobChoices());
    check.Choices.GroupId = 9;
    check.IdEfk = 1;
    ASSERT_EQ(check.RunJob(), TReportForm::ResultDone);
    EXPECT_TRUE(output(check.Choices, QStringLiteral("upgraded-check")).contains(QStringLiteral("Endagars utfodringskontroll")));

    // Checked last so that it covers both reports; a failure prints the message texts.
    EXPECT_EQ(env.messages.count(), 0) << env.messages.texts().join(u'|').toStdString();
}

} // namespace
