// The herd notes report to the report file and on to a PDF.

#include "reports/centre/KoUppRap.h"

#include "../../app/HerdEnv.h"

#include "reports/ReportSettings.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// Returns the text of the PDF with columns kept in place by -layout; the "-" sends it to standard
// output. pdftotext ends each page with a form feed, and the tests below split and count pages by
// it. If the tool cannot be started the text is empty, so the checks for expected words fail.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct NotesJob {
    herdtest::HerdEnv env;
    // The path is built from env, so env has to stay declared above it: members are initialised in
    // declaration order.
    QString rpt = env.g().DataPath() + u"/RPFIL.RPT"_s;

    int run(bool prePage, int fontSize = 0)
    {
        TKoUppRappForm form(rpt, env.herdDb(), LoadReportPageSettings(env.g(), &env.herdDb(), 2));
        form.Choices.GroupId = 2;
        form.Choices.ReportId = 0;
        form.Choices.Preview = true;
        form.Choices.CreatePdf = true;
        form.Choices.PrePage = prePage;
        form.Choices.FontSize = fontSize;
        const int result = form.RunJob();
        // The frame edges are copied out because the form is destroyed when this function returns.
        lastFrameTop = form.FrameTop;
        lastFrameBottom = form.FrameBottom;
        return result;
    }
    QString toPdf()
    {
        const QString pdf = env.g().DataPath() + u"/RPFIL.PDF"_s;
        TReportOutputUi ui;
        // An empty handler stands in for opening the finished PDF, so the run stays unattended.
        ui.openFile = [](const QString &) {};
        RunReportOutput(rpt, true, true, true, ui);
        return pdf;
    }
    double lastFrameTop = 0, lastFrameBottom = 0;
};

} // namespace

TEST(HerdNotesReport, LongNotesFlowOverPagesAfterTheCoverPage)
{
    NotesJob job;
    QStringList paragraphs;
    // 150 paragraphs are enough for a cover page and at least two pages of notes, which the page
    // checks below depend on.
    for (int i = 1; i <= 150; ++i)
        paragraphs << u"Anteckning %1: vårbete på ängen, hö från åkern och kraftfoder i ladugården före kalvning."_s.arg(i);
    job.env.herdExec(u"UPDATE rv_besvar SET MEMO = ?, PREPAGMEMO = 'Till rådgivaren'"_s, {paragraphs.join(u'\n')});
    EXPECT_EQ(job.run(true), TReportForm::ResultDone);
    const QString pdf = job.toPdf();
    ASSERT_TRUE(QFile::exists(pdf));
    // The output phase removes the report file once the PDF exists.
    EXPECT_FALSE(QFile::exists(job.rpt));
    const QString text = pdfText(pdf);
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF"));
    EXPECT_TRUE(text.contains(u"Besättningens anteckningar"_s));
    EXPECT_TRUE(text.contains(u"Testgården"_s));
    EXPECT_TRUE(text.contains(u"Sida 2"_s));
    EXPECT_TRUE(text.contains(u"Sida 3"_s));
    EXPECT_TRUE(text.contains(u"Anteckning 1: vårbete på ängen"_s));
    EXPECT_TRUE(text.contains(u"Anteckning 150:"_s));
    EXPECT_TRUE(text.contains(u"Till rådgivaren"_s));
    // Notes start on page 2.
    const QStringList pages = text.split(u'\f');
    // Stops the test here, since pages.at(1) and pages.at(2) are out of range with fewer pages.
    ASSERT_GE(pages.size(), 3);
    EXPECT_FALSE(pages.at(0).contains(u"Anteckning 1:"_s));
    EXPECT_TRUE(pages.at(1).contains(u"Anteckning 1:"_s));
    EXPECT_TRUE(pages.at(1).contains(u"Sida 2"_s));
    EXPECT_TRUE(pages.at(2).contains(u"Besättningens anteckningar"_s));   // the full header on every page
}

TEST(HerdNotesReport, EmptyNotesPrintAnEmptyFrame)
{
    NotesJob job;
    EXPECT_EQ(job.run(false), TReportForm::ResultDone);
    // An empty memo must still leave a visible frame, yet a low one: its height has to lie between
    // 5 and 12.
    EXPECT_GT(job.lastFrameBottom - job.lastFrameTop, 5.0);
    EXPECT_LT(job.lastFrameBottom - job.lastFrameTop, 12.0);
    const QString text = pdfText(job.toPdf());
    EXPECT_EQ(text.count(u'\f'), 1);   // one page
    EXPECT_TRUE(text.contains(u"Sida 1"_s));
    EXPECT_TRUE(text.contains(u"Besättningens anteckningar"_s));
}
