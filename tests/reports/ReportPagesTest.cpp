/*
 * Prints page headers and cover pages into a ReportFiler and compares the recorded operations with
 * positions worked out from paper size, borders, margins and font metrics. Text widths and line
 * heights come from the platform's own measuring functions, so the expectations follow the
 * installed fonts. settingsFor supplies a complete set of page settings, which tests then alter;
 * callbacks capture them by reference, so a change made during printing reaches the next page. The
 * remaining tests cover the borders used without a printer, an error thrown halfway through a
 * cover, and reading the cover notes from a herd database.
 */
#include "platform/core/Exceptions.h"
#include "platform/report/ReportFont.h"
#include "platform/report/ReportOutputs.h"
#include "platform/report/ReportRender.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Script.h"
#include "reports/ReportPages.h"
#include "PageOps.h"
#include "TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// Finds the first text operation that matches exactly, or returns null, so callers assert on the
// result before using it. The pointer refers into the page's own list and lasts no longer than the
// page.
const PageOp *textOp(const ReportPage &p, const QString &text)
{
    for (const PageOp &op : p.ops)
        if (op.code == OpCode::Text && op.text == text)
            return &op;
    return nullptr;
}

QString bitmap(const testsupport::TempDir &dir, const QString &name, QColor color)
{
    // Twice as wide as it is high, so the height of a printed logo is half its width.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(color);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is saved.
    QPainter(&img).fillRect(20, 20, 160, 60, Qt::white);
    const QString path = dir.file(name);
    img.save(path, "BMP");
    return path;
}

// Complete settings with two different bitmaps: LogoBitmapPath is the brand in the page header,
// Logo the company logo on the cover. LogoWidth is left at its default, which the cover test
// expects to be 40 mm. The bitmaps live in dir, which must outlast the printing.
TReportPageSettings settingsFor(const testsupport::TempDir &dir)
{
    TReportPageSettings s;
    s.LogoBitmapPath = bitmap(dir, QStringLiteral("Quelmira_mini.bmp"), QColor(0, 90, 40));
    s.HerdName = QStringLiteral("Gården Åkerö");
    s.HerdNumberText = QStringLiteral("12-345678");
    s.ProductVersion = QStringLiteral("6.40");
    s.Today = QStringLiteral("2026-12-14");
    s.Org = QStringLiteral("Växa Sverige");
    s.Namn = QStringLiteral("Åsa Öberg");
    s.Adress = QStringLiteral("Ängsvägen 3");
    s.PadrAdress = QStringLiteral("123 45 Lövånger");
    s.Telefon = QStringLiteral("0910-123 45");
    s.Epost = QStringLiteral("asa@example.se");
    s.Logo = bitmap(dir, QStringLiteral("firma.bmp"), QColor(200, 120, 0));
    // Long enough to overflow the notes box, so that the cut at its lower edge is tested.
    s.Notes = QStringLiteral("Besättningen utfodras med fullfoder. ").repeated(60);
    // A callback and not a string: the version is asked for while the cover is printed, and an
    // error raised there comes out of the printing call.
    s.NorForVersion = [] { return QStringLiteral("1.2.3"); };
    return s;
}

} // namespace

TEST(PageHeader, BrandHerdLinesPageNumberAndTitleLine)
{
    testsupport::TempDir dir;
    TReportPageSettings s = settingsFor(dir);
    QStringList errors;
    s.ShowError = [&](const QString &t) { errors << t; };
    ReportFiler r;
    PageGeometry g;
    // The borders differ from one another, so that a position measured from the wrong edge gives a
    // wrong number.
    g.leftWaste = 4;
    g.rightWaste = 5;
    g.topWaste = 3;
    r.SetPortraitGeometry(g);
    r.SetMarginTop(10);
    const TReportFont normal{QStringLiteral("Arial"), 9, 0};
    double titleY = 0;
    // Runs at the start of every page, including the first, where the flag for a cover page makes
    // it print nothing.
    r.OnPrintHeader = [&](BaseReport &rep) {
        PrintPageHeader(rep, 9, normal, true, s);
        titleY = rep.YPos();
    };
    r.OnPrint = [&](BaseReport &rep) {
        rep.NewPage();
        // Settings have to change before NewPage, because that call prints the header of the page
        // it starts. This one applies to page 3.
        s.HeaderLogo = false;
        rep.NewPage();
        s.HeaderLogo = true;
        s.LogoBitmapPath = dir.file(QStringLiteral("saknas.bmp"));
        rep.NewPage();
    };
    r.Execute();
    const auto &pages = r.Document().pages;
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(opsOf(pages[0], OpCode::Text).isEmpty()); // cover page: nothing
    // Page 2: logo at the left border, top max(top border, left border), 17 mm wide.
    const auto images = opsOf(pages[1], OpCode::Image);
    ASSERT_EQ(images.size(), 1);
    EXPECT_NEAR(images[0].a, 4, 1e-4);
    // The top border is 3 and the left one 4, so the logo is placed 4 mm down.
    EXPECT_NEAR(images[0].b, 4, 1e-4);
    EXPECT_NEAR(images[0].c - images[0].a, 17, 1e-4);
    // Half of 17, in keeping with the bitmap's proportions.
    EXPECT_NEAR(images[0].d - images[0].b, 8.5, 1e-4);
    const PageOp *herd = textOp(pages[1], QStringLiteral("Gården Åkerö"));
    const PageOp *page = textOp(pages[1], QStringLiteral("Sida 2"));
    ASSERT_TRUE(herd && page);
    EXPECT_NEAR(herd->a, 4, 1e-4);
    const double pageWidth = reportTextWidth(QStringLiteral("Arial"), 9, 0, QStringLiteral("Sida 2"));
    // The page number is aligned to the right and ends 2 mm inside the border, at 203 mm. Its
    // start therefore depends on the measured width.
    EXPECT_NEAR(page->a + pageWidth, 210 - 5 - 2, 1e-3);
    // The header leaves the position on the title line, 15 mm below the top margin at base size 9:
    // 25 mm.
    EXPECT_NEAR(titleY, 10 + 15, 1e-9);
    // Page 3: the product name in bold 12 pt instead of the logo, the herd lines bold too.
    const PageOp *product = textOp(pages[2], QStringLiteral("Quelmira"));
    ASSERT_TRUE(product);
    const auto fonts = opsOf(pages[2], OpCode::Font);
    ASSERT_GE(fonts.size(), 1);
    EXPECT_FLOAT_EQ(fonts[0].a, 12);
    EXPECT_EQ(fonts[0].style & StyleBold, StyleBold);
    EXPECT_TRUE(opsOf(pages[2], OpCode::Image).isEmpty());
    // Page 4: a missing logo shows the error box and draws nothing.
    EXPECT_TRUE(opsOf(pages[3], OpCode::Image).isEmpty());
    // A single message, since page 4 is the one page printed while the path pointed to a missing
    // file.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], MissingBitmapText(dir.file(QStringLiteral("saknas.bmp"))));
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\r\rÄndra i Inställningar - Användarinställningar")));
}

TEST(CoverPage, TitleNotesUserBlockLogoAndVersionLine)
{
    testsupport::TempDir dir;
    const TReportPageSettings s = settingsFor(dir);
    ReportFiler r;
    PageGeometry g;
    g.leftWaste = 4;
    g.rightWaste = 5;
    g.bottomWaste = 4.5;
    r.SetPortraitGeometry(g);
    r.SetMarginLeft(15);
    r.SetMarginTop(10);
    r.SetMarginBottom(10);
    r.SetFileName(dir.file(QStringLiteral("RPFIL.RPT")));
    double marginAfter = 0;
    r.OnPrint = [&](BaseReport &rep) {
        PrintCoverPage(rep, QStringLiteral("Foderlista - Vinter"), 9, s);
        // The cover moves the left margin while it prints the notes, so it has to put it back for
        // the pages that follow.
        marginAfter = rep.MarginLeft();
        rep.NewPage();
    };
    r.Execute();
    EXPECT_DOUBLE_EQ(marginAfter, 15);
    const ReportPage &cover = r.Document().pages.at(0);

    const PageOp *title = textOp(cover, QStringLiteral("Foderlista - Vinter"));
    ASSERT_TRUE(title);
    // 22 pt is the title size that belongs to notes of 17 pt. Half the width added to the start
    // must give the middle of the 210 mm paper.
    const double titleWidth = reportTextWidth(QStringLiteral("Arial"), 22, 0, title->text);
    EXPECT_NEAR(title->a + titleWidth / 2, 105, 1e-3);

    // The user block sits at the bottom: the e-mail line's descenders on the
    // printable area's bottom edge.
    const PageOp *org = textOp(cover, s.Org);
    const PageOp *mail = textOp(cover, s.Epost);
    const PageOp *phone = textOp(cover, s.Telefon);
    ASSERT_TRUE(org && mail && phone);
    EXPECT_NEAR(org->a, 4, 1e-4);
    const FontMetricsMm m9 = reportFontMetrics(QStringLiteral("Arial"), 9, 0);
    const FontMetricsMm m12 = reportFontMetrics(QStringLiteral("Arial"), 12, 0);
    // The position of a text is its baseline, so the descent is added to reach the lowest ink: 297
    // - 4.5 = 292.5.
    EXPECT_NEAR(mail->b + m9.descent, 297 - 4.5, 1e-3);
    const double lh9 = m9.lineHeight;
    const double lh12 = m12.lineHeight;
    // Five line steps lead up from the e-mail line to the organisation: one at the height of the
    // 12 pt font and four at 9 pt.
    const double bottomLine = 297 - 4.5 - m9.descent - lh12 - 4 * lh9;
    EXPECT_NEAR(org->b, bottomLine, 1e-3);

    // Notes: 17 pt, inside the box, cut where the box ends (above the organisation line).
    const FontMetricsMm m17 = reportFontMetrics(QStringLiteral("Arial"), 17, 0);
    // Counts the wrapped lines that happen to begin with the first word of the notes. Others are
    // passed over, so this is a sample of the lines and not their total.
    int noteLines = 0;
    for (const PageOp &op : opsOf(cover, OpCode::Text))
        if (op.text.startsWith(QStringLiteral("Besättningen"))) {
            ++noteLines;
            // The notes are set in 20 mm from the left margin of 15, so they start at 35.
            EXPECT_NEAR(op.a, 15 + 20, 1e-4);
            // The lowest ink of a notes line has to stay above the tallest letters of the
            // organisation line, with a little room for rounding.
            EXPECT_LE(op.b + m17.descent, bottomLine - m12.ascent + 1e-3);
        }
    // Makes sure that the loop really checked some lines; with no match it would pass without
    // testing anything.
    EXPECT_GT(noteLines, 5);

    // The version line shares the e-mail's baseline and ends at the right edge.
    const QString version = QStringLiteral("Quelmira 6.40 (NorFor Plan 1.2.3)");
    const PageOp *ver = textOp(cover, version);
    ASSERT_TRUE(ver);
    EXPECT_NEAR(ver->b, mail->b, 1e-4);
    EXPECT_NEAR(ver->a + reportTextWidth(QStringLiteral("Arial"), 9, 0, version), 210 - 5 - 2, 1e-3);

    // The company logo: 40 mm wide, right edge 2 mm inside the border, bottom on the phone line.
    const auto images = opsOf(cover, OpCode::Image);
    ASSERT_EQ(images.size(), 2); // header brand and company logo
    const PageOp &logo = images[1];
    // The same right edge as the version line, 203 mm.
    EXPECT_NEAR(logo.c, 210 - 5 - 2, 1e-4);
    EXPECT_NEAR(logo.c - logo.a, 40, 1e-4);
    EXPECT_NEAR(logo.d, phone->b, 1e-3);

    // Setting this variable keeps a PDF of the cover for viewing. It has no effect on the checks.
    if (const QString keep = qEnvironmentVariable("QUELMIRA_SAMPLE_DIR"); !keep.isEmpty())
        renderToPdf(r.Document(), keep + QStringLiteral("/cover.pdf"));
}

namespace {
// Every text of a page as the box its glyphs may fill, and every image.
struct Box {
    // The printed text, or "<image>", used to name the box in failure messages.
    QString what;
    QRectF rect;
};
// Goes through the operations in order and remembers the latest font, because a text operation
// does not carry one. Until the first font operation Arial 10 is assumed. Blank texts are left
// out, since they put no ink on the page but would still count as overlaps.
QList<Box> boxesOf(const ReportPage &page)
{
    QList<Box> boxes;
    QString family = QStringLiteral("Arial");
    double size = 10;
    quint8 style = 0;
    for (const PageOp &op : page.ops) {
        if (op.code == OpCode::Font) {
            family = op.text;
            size = op.a;
            style = op.style;
        } else if (op.code == OpCode::Text && !op.text.trimmed().isEmpty()) {
            const FontMetricsMm m = reportFontMetrics(family, size, style);
            const double w = reportTextWidth(family, size, style, op.text);
            // A text has its left end and baseline in a and b, so the box reaches from the ascent
            // above the baseline to the descent below it.
            boxes << Box{op.text, QRectF(QPointF(op.a, op.b - m.ascent), QPointF(op.a + w, op.b + m.descent))};
        } else if (op.code == OpCode::Image) {
            // An image has two opposite corners in its four values and needs no measuring.
            boxes << Box{QStringLiteral("<image>"), QRectF(QPointF(op.a, op.b), QPointF(op.c, op.d))};
        }
    }
    return boxes;
}
} // namespace

TEST(CoverPage, LongNotesAndALongOrganisationNameDoNotOverlapAndStayPrintable)
{
    testsupport::TempDir dir;
    TReportPageSettings s = settingsFor(dir);
    // Long enough to run into the logo's part of the page if it were printed on a single line.
    s.Org = QStringLiteral("Växa Sverige ekonomisk förening, rådgivningsavdelningen för mjölk och nöt, Västerbottens län");
    s.Notes = QStringLiteral("Utfodringen ses över varje månad tillsammans med rådgivaren på gården. ").repeated(80);
    // A tall logo reaches up beside the organisation line.
    QImage tall(100, 200, QImage::Format_RGB32);
    tall.fill(QColor(200, 120, 0));
    s.Logo = dir.file(QStringLiteral("hog.bmp"));
    ASSERT_TRUE(tall.save(s.Logo, "BMP"));
    // The bitmap is twice as high as it is wide, so 30 mm of width gives 60 mm of height, which is
    // more than the whole user block.
    s.LogoWidth = 30;
    s.HeaderLogo = false;   // the brand line is text as well

    ReportFiler r;   // no geometry set: the device's (without a printer the fallback)
    r.SetMarginLeft(15);
    r.SetMarginTop(10);
    r.SetMarginBottom(10);
    r.OnPrint = [&](BaseReport &rep) { PrintCoverPage(rep, QStringLiteral("Foderlista - Vinter"), 9, s); };
    r.Execute();
    const ReportPage &cover = r.Document().pages.at(0);
    // The borders the filer should have picked up by itself, asked for separately to build the
    // printable area below.
    const PageGeometry g = defaultDeviceGeometry(Orientation::Portrait);
    ASSERT_GE(g.leftWaste, 4.0);
    ASSERT_GE(g.bottomWaste, 4.0);

    const QList<Box> boxes = boxesOf(cover);
    // A cover with few boxes could pass the checks below without proving much.
    ASSERT_GT(boxes.size(), 10);
    const QRectF printable(QPointF(g.leftWaste, g.topWaste),
                           QPointF(cover.width - g.rightWaste, cover.height - g.bottomWaste));
    for (int i = 0; i < boxes.size(); ++i) {
        // The box is shrunk by a thousandth of a millimetre so that rounding at the border does
        // not count as lying outside.
        EXPECT_TRUE(printable.contains(boxes[i].rect.adjusted(1e-3, 1e-3, -1e-3, -1e-3)))
            << boxes[i].what.left(40).toStdString();
        // Starting at i + 1 compares each pair once and never a box with itself. The shrinking by
        // 0.05 mm lets neighbouring lines touch.
        for (int j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].rect.adjusted(0.05, 0.05, -0.05, -0.05).intersects(boxes[j].rect))
                << boxes[i].what.left(40).toStdString() << " / " << boxes[j].what.left(40).toStdString();
    }
    if (const QString keep = qEnvironmentVariable("QUELMIRA_SAMPLE_DIR"); !keep.isEmpty())
        renderToPdf(r.Document(), keep + QStringLiteral("/cover-long.pdf"));
}

TEST(PageGeometryFallback, WithoutAPrinterThePaperHasPrintableBorders)
{
    for (Orientation o : {Orientation::Portrait, Orientation::Landscape}) {
        const PageGeometry g = fallbackGeometry(o);
        // Landscape swaps the sides of the paper, so its width is 297.
        EXPECT_EQ(g.width, o == Orientation::Portrait ? 210 : 297);
        for (double waste : {g.leftWaste, g.topWaste, g.rightWaste, g.bottomWaste}) {
            EXPECT_GE(waste, 4.0);
            EXPECT_LE(waste, 5.0);
        }
    }
    // Without a default printer the device geometry must be the fallback. On a machine that has
    // one this check is skipped, as the borders are then the printer's own.
    if (QPrinterInfo::defaultPrinter().isNull())
        EXPECT_EQ(defaultDeviceGeometry(Orientation::Portrait).leftWaste, fallbackGeometry(Orientation::Portrait).leftWaste);

    // A page header printed without a printer keeps its texts inside the borders.
    testsupport::TempDir dir;
    TReportPageSettings s = settingsFor(dir);
    s.HeaderLogo = false;
    ReportFiler r;
    const TReportFont normal{QStringLiteral("Arial"), 9, 0};
    // The flag is false, so the header is printed on page 1 as well; with true that page would
    // stay empty and give no boxes to check.
    r.OnPrintHeader = [&](BaseReport &rep) { PrintPageHeader(rep, 9, normal, false, s); };
    // Prints nothing, yet the job still produces one page with its header.
    r.OnPrint = [](BaseReport &) {};
    r.Execute();
    const ReportPage &page = r.Document().pages.at(0);
    const PageGeometry g = r.PageWidth() > 0 ? defaultDeviceGeometry(Orientation::Portrait) : PageGeometry{};
    for (const Box &b : boxesOf(page)) {
        EXPECT_GE(b.rect.left(), g.leftWaste - 1e-3) << b.what.toStdString();
        EXPECT_LE(b.rect.right(), page.width - g.rightWaste + 1e-3) << b.what.toStdString();
        // A fixed limit beside the one taken from g, so the check also holds its ground if g were
        // to have no borders.
        EXPECT_GE(b.rect.left(), 4.0) << b.what.toStdString();
    }
}

TEST(CoverPage, ComponentErrorPassesOutWithTheMarginRestored)
{
    testsupport::TempDir dir;
    TReportPageSettings s = settingsFor(dir);
    // The return type has to be written out: a body that just throws would be deduced as void and
    // could not serve as a callback that returns a string.
    s.NorForVersion = []() -> QString { throw platform::Exception(QStringLiteral("Komponenten saknas")); };
    ReportFiler r;
    r.SetPortraitGeometry({});
    r.SetMarginLeft(15);
    double margin = 0;
    r.OnPrint = [&](BaseReport &rep) {
        try {
            PrintCoverPage(rep, QStringLiteral("T"), 9, s);
        } catch (...) {
            // Read here because the margin matters at the moment the error leaves PrintCoverPage.
            // The bare throw passes the same exception on, so Execute is seen to let it through
            // with its type intact.
            margin = rep.MarginLeft();
            throw;
        }
    };
    EXPECT_THROW(r.Execute(), platform::Exception);
    EXPECT_DOUBLE_EQ(margin, 15);

    // Groups 7, 8 and 9 have a notes column of their own. Other groups, tested here with 0 and 10,
    // share PREPAGMEMO.
    EXPECT_EQ(CoverNotesColumn(7), QStringLiteral("UDFSTMEMO"));
    EXPECT_EQ(CoverNotesColumn(8), QStringLiteral("QLMSTMEMO"));
    EXPECT_EQ(CoverNotesColumn(9), QStringLiteral("EFKMEMO"));
    EXPECT_EQ(CoverNotesColumn(0), QStringLiteral("PREPAGMEMO"));
    EXPECT_EQ(CoverNotesColumn(10), QStringLiteral("PREPAGMEMO"));
}

TEST(CoverPage, NotesComeFromTheHerdSettingsRowByGroup)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("SE001234.sqlite"));
    {
        // Creates an empty file, which SQLite accepts as a new database. The inner block closes it
        // before the connection opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::sql::Connection herd;
    herd.open(file, QStringLiteral("SE001234"));
    platform::sql::runScriptFile(herd, testsupport::sourceDir() + QStringLiteral("/sql/CreateSeDbDefaultItems.sql"));
    // The script has set up the settings row but no notes, which reads as an empty string and not
    // as an error.
    EXPECT_EQ(ReadCoverNotes(herd, 8), QString());
    // UPDATE changes existing rows and adds none, so it relies on the row the script put in. Every
    // column gets its own text, so that reading the wrong one would show.
    herd.exec(QStringLiteral("UPDATE rv_besvar SET QLMSTMEMO = ?, PREPAGMEMO = ?, EFKMEMO = ?, UDFSTMEMO = ?"),
              {QStringLiteral("Foderlistor: vinterfoderstat"), QStringLiteral("Allmänt om gården"),
               QStringLiteral("Kontroll i mars"), QStringLiteral("Ungdjur på bete")});
    EXPECT_EQ(ReadCoverNotes(herd, 8), QStringLiteral("Foderlistor: vinterfoderstat"));
    EXPECT_EQ(ReadCoverNotes(herd, 0), QStringLiteral("Allmänt om gården"));
    // Group 10 has no column of its own and reads the same general notes as group 0.
    EXPECT_EQ(ReadCoverNotes(herd, 10), QStringLiteral("Allmänt om gården"));
    EXPECT_EQ(ReadCoverNotes(herd, 9), QStringLiteral("Kontroll i mars"));
    EXPECT_EQ(ReadCoverNotes(herd, 7), QStringLiteral("Ungdjur på bete"));
}
