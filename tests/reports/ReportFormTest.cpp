/*
 * Drives TReportForm subclasses through a print job and then tests the output phase that turns the
 * finished report file into a PDF or a preview. A subclass supplies its content in BindReport;
 * RunJob prints it, sets the label and returns the result, and the close timer later ends the
 * window with that same result. The timer needs a running event loop, so tests that watch the
 * window close wait with the QTRY macros. Page counts of PDF files come from the external program
 * pdfinfo, which has to be installed.
 */
#include "platform/report/ReportDocument.h"
#include "platform/ui/WaitCursor.h"
#include "reports/ReportForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// A form that prints numbered lines; it can press its own Cancel button
// after a given line, as a user would while it prints.
class LinesForm : public TReportForm {
public:
    using TReportForm::TReportForm;
    int lines = 120;
    // The index of the line before which the form cancels itself. -1 matches no line, so the job
    // runs to its end.
    int cancelAt = -1;
    // The left margin in force when OnBeforePrint runs, that is after the form has set up its
    // page.
    double marginSeen = 0;

protected:
    // The callbacks capture this form, so it has to outlive the job they are bound to.
    void BindReport(BaseReport &report) override
    {
        report.OnBeforePrint = [this](BaseReport &r) { marginSeen = r.MarginLeft(); };
        report.OnPrint = [this](BaseReport &r) {
            r.SetFont(QStringLiteral("Arial"), 10);
            for (int i = 0; i < lines; ++i) {
                if (r.LinesLeft() < 1)
                    r.NewPage();
                // Calling the handler directly makes the cancel land on a known line, without
                // depending on when events are processed.
                if (i == cancelAt)
                    BitBtn1Click();
                r.UpdateStatus();
                r.PrintLn(QStringLiteral("Rad %1").arg(i + 1));
            }
        };
    }
};

// Reads the count from the line of pdfinfo's output that starts with "Pages:". Returns -1 when
// there is no such line, also when the program could not be started, so the caller's comparison
// fails.
int pdfPageCount(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

TEST(ReportFormContract, WritesTheReportFileAndReturnsDone)
{
    testsupport::TempDir dir;
    const QString rpt = dir.file(QStringLiteral("RPFIL.RPT"));
    LinesForm form(rpt);
    PageGeometry g;
    g.leftWaste = 17; // wider than the 15 mm margin, on either side of the paper
    g.topWaste = 17;
    form.ReportFiler1.SetPortraitGeometry(g);
    form.Choices.Preview = true;
    form.Choices.Landscape = true;
    EXPECT_EQ(form.RunJob(), TReportForm::ResultDone);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("\nRapporten klar!"));
    // A 15 mm margin would lie inside the 17 mm that cannot be printed on, so the form raises it
    // to 17.
    EXPECT_DOUBLE_EQ(form.marginSeen, 17);
    const ReportDocument doc = ReportDocument::load(rpt);
    // A lower bound, because the exact number of pages depends on the height of a line in the
    // installed font.
    EXPECT_GE(doc.pageCount(), 3);
    EXPECT_TRUE(doc.pages.first().landscape());
    EXPECT_EQ(doc.title, QStringLiteral("Moskelvard Rapport"));
    // Report() looks at Choices on every call, so the switches below take effect at once. Preview
    // or PDF picks the filer, because both are made from the report file; with neither, the job
    // goes to the printer.
    EXPECT_EQ(&form.Report(), static_cast<BaseReport *>(&form.ReportFiler1));
    form.Choices.Preview = false;
    EXPECT_EQ(&form.Report(), static_cast<BaseReport *>(&form.ReportPrinter1));
    form.Choices.CreatePdf = true;
    EXPECT_EQ(&form.Report(), static_cast<BaseReport *>(&form.ReportFiler1));
}

TEST(ReportFormContract, CancelAbortsWithResultTwo)
{
    testsupport::TempDir dir;
    LinesForm form(dir.file(QStringLiteral("RPFIL.RPT")));
    form.ReportFiler1.SetPortraitGeometry({});
    form.Choices.Preview = true;
    form.cancelAt = 30;
    EXPECT_EQ(form.RunJob(), TReportForm::ResultAborted);
    EXPECT_TRUE(form.JobAborted());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("\nRapporten avbruten!"));
    // The close timer ends the window with the result.
    int result = 0;
    // Connected before the window opens, so that the signal cannot be missed. open() returns at
    // once, unlike exec(), and the wait below runs the event loop in which the timer fires.
    QObject::connect(&form, &QDialog::finished, [&](int r) { result = r; });
    form.open();
    QTRY_COMPARE_WITH_TIMEOUT(result, TReportForm::ResultAborted, 5000);
}

TEST(ReportFormContract, StatusWindowFollowsThePagesAndItsCancelButtonStopsTheJob)
{
    // A form that never reports status itself: the window follows the pages.
    class QuietForm : public TReportForm {
    public:
        using TReportForm::TReportForm;
        QStringList seen;   // the status text right after each new page
        int clickOnPage = -1;

    protected:
        void BindReport(BaseReport &report) override
        {
            report.OnPrint = [this](BaseReport &r) {
                r.SetFont(QStringLiteral("Arial"), 10);
                for (int i = 0; i < 400; ++i) {
                    if (r.LinesLeft() < 1) {
                        r.NewPage();
                        // Taken before any line is printed on the new page, so the text must come
                        // from the page change itself.
                        seen << Label1->text();
                        // The user presses Cancel while the job prints.
                        if (r.CurrentPage() == clickOnPage)
                            QTimer::singleShot(0, BitBtn1, &QPushButton::click);
                    }
                    r.PrintLn(QStringLiteral("Rad %1").arg(i + 1));
                }
            };
        }
    };
    testsupport::TempDir dir;
    {
        QuietForm form(dir.file(QStringLiteral("RPFIL.RPT")));
        form.ReportFiler1.SetPortraitGeometry({});
        form.Choices.Preview = true;
        EXPECT_EQ(form.RunJob(), TReportForm::ResultDone);
        ASSERT_GE(form.seen.size(), 3);
        // The first page starts without a call to NewPage, so the first text recorded belongs to
        // page 2.
        EXPECT_EQ(form.seen[0], QStringLiteral("Skriver sidan 2"));
        EXPECT_EQ(form.seen[2], QStringLiteral("Skriver sidan 4"));
    }
    QuietForm form(dir.file(QStringLiteral("RPFIL.RPT")));
    form.ReportFiler1.SetPortraitGeometry({});
    form.Choices.Preview = true;
    form.clickOnPage = 2;
    EXPECT_EQ(form.RunJob(), TReportForm::ResultAborted);
    // The click is queued and takes effect when the job next handles events. That may be as late
    // as the following page, so texts for pages 2 and 3 are accepted.
    EXPECT_LE(form.seen.size(), 2);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("\nRapporten avbruten!"));
}

TEST(ReportOutputPhase, PdfPreviewAndCleanUp)
{
    testsupport::TempDir dir;
    const QString rpt = dir.file(QStringLiteral("RPFIL.RPT"));
    EXPECT_EQ(PdfFileFor(rpt), dir.file(QStringLiteral("RPFIL.PDF")));
    // Just the first ".rpt" is replaced, wherever it stands in the name, and upper or lower case
    // makes no difference.
    EXPECT_EQ(PdfFileFor(QStringLiteral("/data/x.rpt.rpt")), QStringLiteral("/data/x.PDF.rpt"));

    // RunReportOutput deletes the report file, so each case that needs one has to write it again.
    // 80 lines fill two portrait pages.
    auto writeReport = [&] {
        LinesForm form(rpt);
        form.ReportFiler1.SetPortraitGeometry({});
        form.Choices.Preview = true;
        form.lines = 80;
        form.RunJob();
    };
    // These recorders are shared by the cases below. previews and opened are never reset, so their
    // expected values are running totals.
    QStringList infos, opened;
    int previews = 0;
    QString saveAs;
    TReportOutputUi ui;
    ui.showInfo = [&](const QString &t) { infos << t; };
    ui.openFile = [&](const QString &f) { opened << f; };
    ui.showPreview = [&] { ++previews; };
    ui.askPdfFileName = [&] { return saveAs; };

    // Preview and PDF: the PDF beside the report file is opened; no preview.
    writeReport();
    // The three flags are PDF, preview and whether the job completed, in that order.
    RunReportOutput(rpt, true, true, true, ui);
    EXPECT_EQ(opened, QStringList{dir.file(QStringLiteral("RPFIL.PDF"))});
    EXPECT_EQ(pdfPageCount(dir.file(QStringLiteral("RPFIL.PDF"))), 2);
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(QFile::exists(rpt));

    // PDF without preview: cancelling the save dialog leaves no file and no message.
    writeReport();
    // saveAs has not been given a name yet, so the callback answers as a cancelled dialog does.
    RunReportOutput(rpt, true, false, true, ui);
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_FALSE(QFile::exists(rpt));
    writeReport();
    saveAs = dir.file(QStringLiteral("min rapport.pdf"));
    RunReportOutput(rpt, true, false, true, ui);
    EXPECT_EQ(infos, QStringList{QStringLiteral("Acrobat reader fil skapad med namnet: ") + saveAs});
    EXPECT_EQ(pdfPageCount(saveAs), 2);

    // The report file missing: "Rapportfil saknas!".
    infos.clear();
    // No report is written first: the call before this one removed the file. infos was cleared so
    // that the earlier success message does not count.
    RunReportOutput(rpt, true, false, true, ui);
    EXPECT_EQ(infos, QStringList{QStringLiteral("Rapportfil saknas!")});

    // Preview only: the preview is shown, then the file goes.
    writeReport();
    RunReportOutput(rpt, false, true, true, ui);
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(QFile::exists(rpt));

    // An aborted job: nothing shown, the file still deleted.
    writeReport();
    RunReportOutput(rpt, true, true, false, ui);
    // Both totals are unchanged from the cases above, which shows that the aborted job neither
    // previewed nor opened anything.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(QFile::exists(rpt));
}

// The job's wait cursor lasts until the window closes; a form that printed
// nothing leaves its caller's cursor alone.
TEST(ReportFormContract, TheJobsWaitCursorLastsUntilTheWindowCloses)
{
    testsupport::TempDir dir;
    // The shape of the topmost override cursor, or the arrow when none is set.
    const auto shown = [] {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    platform::ui::WaitCursor caller(Qt::BusyCursor);   // the print centre's
    {
        LinesForm form(dir.file(QStringLiteral("RPFIL.RPT")));
        form.lines = 3;
        form.Choices.Preview = true;
        // With an interval of 0 the timer fires as soon as the event loop runs, so the test does
        // not sit through the normal delay.
        form.Timer1->setInterval(0);
        EXPECT_EQ(form.RunJob(), TReportForm::ResultDone);
        // Has to be checked before the next wait, which runs the event loop and lets the window
        // close.
        EXPECT_EQ(shown(), Qt::WaitCursor);
        QTRY_COMPARE(form.result(), int(TReportForm::ResultDone));
        EXPECT_EQ(shown(), Qt::BusyCursor);
    }
    {
        LinesForm form(dir.file(QStringLiteral("RPFIL.RPT")));
        form.SetNothingPrinted();
        form.Timer1->setInterval(0);
        EXPECT_EQ(form.RunJob(), TReportForm::ResultAborted);
        QTRY_COMPARE(form.result(), int(TReportForm::ResultAborted));
        // Override cursors form a stack. Had the form removed one without having set its own, the
        // caller's would be gone and this would read as the arrow.
        EXPECT_EQ(shown(), Qt::BusyCursor);
    }
}
