/*
 * Renders one sample report to PDF, to images and to a printer, and checks the results against
 * each other and against what the poppler tools read back. The tests build a recorded document or
 * bind a live report, write into a temporary folder, then count pages with pdfinfo or compare
 * pixels with a page rasterised by pdftoppm. The printer tests need no device, since QPrinter is
 * switched to PDF output before printing. The JPEG codec and the page choice rules are checked
 * directly, without a report.
 */
#include "platform/core/Exceptions.h"
#include "platform/report/JpegCodec.h"
#include "platform/report/ReportOutputs.h"
#include "platform/report/ReportRender.h"
#include "SampleReport.h"
#include "TestSupport.h"

#include <QDir>
#include <cstdio>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

using namespace platform::report;

TEST(PdfOutput, PopplerReadsEveryPageTextAndJpegImages)
{
    testsupport::TempDir dir;
    const ReportDocument doc = sample::document(170);
    ASSERT_GE(doc.pageCount(), 3);
    const QString pdf = dir.file(QStringLiteral("RPFIL.PDF"));
    renderToPdf(doc, pdf);
    EXPECT_EQ(sample::pdfPages(pdf), doc.pageCount());

    const QString prefix = dir.file(QStringLiteral("sida"));
    // A failed tool run comes back as text starting with "<failed", so the prefix is the only
    // error signal to test.
    ASSERT_FALSE(sample::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf, prefix})
                     .startsWith(QStringLiteral("<failed")));
    // pdftoppm writes one PNG for each page, so the file count shows that every page can be
    // rasterised.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("sida*.png")}).size(), doc.pageCount());

    // The text is real text with the Swedish letters intact.
    const QString text = sample::run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                           QStringLiteral("1"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Gården Åkerö – Björkängen"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Betfor, ärtor & åkerböna"))) << text.toStdString();

    // The logo is embedded JPEG-coded.
    const QString images = sample::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(images.contains(QStringLiteral(" jpeg "))) << images.toStdString();

    if (const QString keep = qEnvironmentVariable("QUELMIRA_SAMPLE_DIR"); !keep.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so the sample of an earlier run has to
        // go first.
        QFile::remove(keep + QStringLiteral("/sample.pdf"));
        QFile::copy(pdf, keep + QStringLiteral("/sample.pdf"));
    }
}

TEST(PdfOutput, LandscapePagesAndUnwritableFile)
{
    testsupport::TempDir dir;
    const ReportDocument doc = sample::document(20, Orientation::Landscape);
    const QString pdf = dir.file(QStringLiteral("liggande.pdf"));
    renderToPdf(doc, pdf);
    const QString info = sample::run(QStringLiteral("pdfinfo"), {pdf});
    // A4 on its side is 297 x 210 mm, which is 297 / 25.4 * 72 = 841.89 by 595.276 points. The
    // rounded form is accepted as well.
    EXPECT_TRUE(info.contains(QStringLiteral("841.89 x 595.276")) || info.contains(QStringLiteral("842 x 595")))
        << info.toStdString();
    // The parent folders do not exist, so the file cannot be created and the call has to throw.
    EXPECT_THROW(renderToPdf(doc, dir.file(QStringLiteral("saknas/mapp/x.pdf"))), platform::EFCreateError);
}

TEST(PdfOutput, PreviewPageMatchesThePdfPage)
{
    testsupport::TempDir dir;
    const ReportDocument doc = sample::document(60);
    const QString pdf = dir.file(QStringLiteral("jmf.pdf"));
    renderToPdf(doc, pdf);
    const QString prefix = dir.file(QStringLiteral("jmf"));
    // The result is not looked at here; a failed run leaves no PNG and shows up as a null image
    // below. With -singlefile the name is the prefix plus ".png", without a page number.
    sample::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                     QStringLiteral("-singlefile"), pdf, prefix});
    const QImage fromPdf(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(fromPdf.isNull());
    // Pages are counted from 0 here, and 100 is the same resolution that pdftoppm was given, so
    // both images cover the page at equal scale.
    const QImage preview = renderPageImage(doc, 0, 100);
    if (const QString keep = qEnvironmentVariable("QUELMIRA_SAMPLE_DIR"); !keep.isEmpty()) {
        preview.save(keep + QStringLiteral("/preview-1.png"));
        fromPdf.save(keep + QStringLiteral("/pdf-1.png"));
    }
    // Page sizes round to whole pixels differently; compare the common area.
    ASSERT_LE(std::abs(preview.width() - fromPdf.width()), 1);
    ASSERT_LE(std::abs(preview.height() - fromPdf.height()), 1);
        const double diff = sample::meanDifference(preview, fromPdf);
    EXPECT_LT(diff, 3.0);
    std::printf("preview/pdf difference %.3f\n", diff);

    // A page that differs (the second) is told apart.
    const QImage other = renderPageImage(doc, 1, 100);
    const double otherDiff = sample::meanDifference(other, fromPdf);
    std::printf("other page difference %.3f\n", otherDiff);
    // The limit is relative: a matching page at 1.0 requires the other page to exceed 3.0. This
    // shows that the measure can tell pages apart although they share the same header layout.
    EXPECT_GT(otherDiff, diff * 3);
}

TEST(JpegCoding, RoundTripsAtTheAskedQualityAndResolution)
{
    const QImage logo = sample::logo();
    const QByteArray q90 = encodeJpeg(logo, 90, 300);
    // Same image and density as above, so only the quality can account for the difference in size.
    const QByteArray q20 = encodeJpeg(logo, 20, 300);
    ASSERT_TRUE(q90.startsWith("\xFF\xD8"));
    EXPECT_GT(q90.size(), q20.size());
    // JFIF density: dots per inch, 300 x 300.
    EXPECT_EQ(quint8(q90[13]), 1);
    // The density is stored high byte first: 300 is 0x01 0x2C, or 1 * 256 + 44. The casts keep
    // bytes above 127 from turning negative where char is signed.
    EXPECT_EQ((quint8(q90[14]) << 8) | quint8(q90[15]), 300);
    const QImage back = decodeJpeg(q90);
    // meanDifference compares only the common area and would not notice a changed size, so the
    // size is checked first.
    ASSERT_EQ(back.size(), logo.size());
    EXPECT_LT(sample::meanDifference(back, logo), 2.0);
    EXPECT_TRUE(decodeJpeg(QByteArray("inte en bild")).isNull());
}

TEST(PrinterOutput, PageRangesAndCopyPasses)
{
    testsupport::TempDir dir;
    const ReportDocument doc = sample::document(170);
    ASSERT_GE(doc.pageCount(), 3);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("urval.pdf")));
    PrintOptions options;
    options.pages.kind = PageChoice::Range;
    options.pages.from = 2;
    options.pages.to = 3;
    EXPECT_EQ(printDocument(doc, printer, options), 1);
    EXPECT_EQ(sample::pdfPages(dir.file(QStringLiteral("urval.pdf"))), 2);

    // The range 2 to 3 stays set from the first print; the selection alone must decide now. "1,
    // 3-" leaves out page 2 only, hence one page fewer than the document has.
    options.pages.kind = PageChoice::Selection;
    options.pages.selection = QStringLiteral("1, 3-");
    options.copies = 3;
    printer.setOutputFileName(dir.file(QStringLiteral("kopior.pdf")));
    const int passes = printDocument(doc, printer, options);
    // A printer that makes copies itself gets the document once; otherwise it is sent three times.
    EXPECT_EQ(passes, printer.supportsMultipleCopies() ? 1 : 3);
    // The file is expected to hold the pages of a single copy, whichever way the copies were made.
    EXPECT_EQ(sample::pdfPages(dir.file(QStringLiteral("kopior.pdf"))), doc.pageCount() - 1);
}

TEST(PrinterOutput, PageChoices)
{
    struct Case {
        PageChoice choice;
        QList<int> pages;
    } cases[] = {
        {{PageChoice::All, {}, 1, 9999}, {1, 2, 3, 4, 5}},
        {{PageChoice::Range, {}, 2, 3}, {2, 3}},
        {{PageChoice::Range, {}, 4, 9999}, {4, 5}},
        {{PageChoice::Range, {}, 0, 1}, {1}},
        {{PageChoice::Selection, QStringLiteral("1-2,5"), 1, 1}, {1, 2, 5}},
        {{PageChoice::Selection, QStringLiteral("4-,2,2"), 1, 1}, {2, 4, 5}},
        {{PageChoice::Selection, QStringLiteral("-2,9"), 1, 1}, {1, 2}},
        {{PageChoice::Selection, QStringLiteral("x,,3"), 1, 1}, {3}},
    };
    // With five pages, a range is cut to 1..5, so 4 to 9999 gives 4 and 5. In a selection an open
    // end reaches the last page and an open start the first, "4-,2,2" comes out sorted without
    // duplicates as 2, 4, 5, and page 9 and unreadable parts are dropped.
    for (const Case &c : cases)
        EXPECT_EQ(choosePages(c.choice, 5), c.pages) << c.choice.selection.toStdString();
}

TEST(PrinterOutput, ReportPrinterStreamsPagesToThePrinter)
{
    testsupport::TempDir dir;
    ReportPrinter r;
    // The report's own printer must have its format and file before Execute, which prints straight
    // to it without a recorded document in between.
    r.Printer().setOutputFormat(QPrinter::PdfFormat);
    r.Printer().setOutputFileName(dir.file(QStringLiteral("direkt.pdf")));
    sample::bind(r, 120);
    r.Execute();
    EXPECT_EQ(sample::pdfPages(dir.file(QStringLiteral("direkt.pdf"))), r.PagesPrinted());
    // At least two pages are needed for the count above to cover a page break.
    EXPECT_GE(r.PagesPrinted(), 2);
}
