/*
 * Builds the sample report that the tests render, and reads the results back for comparison. bind
 * only stores margins and event handlers in a report; the drawing happens when the caller runs
 * Execute, so the same content can go to a recorded document, a file or a printer. document does
 * this for a ReportFiler and hands out what was recorded. The remaining helpers run poppler tools
 * and measure how far two images differ.
 */
#include "SampleReport.h"

#include "platform/report/ReportOutputs.h"

#include <QPainter>
#include <QProcess>

using namespace platform::report;

namespace sample {

QImage logo()
{
    QImage img(160, 80, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 160, 80);
    g.setColorAt(0, QColor(20, 110, 60));
    g.setColorAt(1, QColor(230, 200, 40));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(Qt::black, 4));
    // The 4 pixel pen is centred on the outline from 2 to 158, so the frame reaches the image
    // edges at 0 and 160.
    p.drawRect(2, 2, 156, 76);
    return img;
}

double meanDifference(const QImage &a, const QImage &b)
{
    // Two renderings of a page may differ by a pixel in size. Cropping to the shared area first
    // keeps both at the same scale when they are reduced.
    const QRect common(0, 0, qMin(a.width(), b.width()), qMin(a.height(), b.height()));
    const QSize small = common.size() / 4;
    // The scan lines are read as QRgb below, which requires 32-bit pixels, so the format is
    // converted whatever the input has.
    const QImage x = a.copy(common).convertToFormat(QImage::Format_RGB32).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.copy(common).convertToFormat(QImage::Format_RGB32).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        // Each pixel adds the average of its three channel differences: one that is off by 30 in
        // red alone adds 10.
        for (int col = 0; col < x.width(); ++col)
            sum += (std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                    std::abs(qBlue(p[col]) - qBlue(q[col]))) / 3.0;
    }
    return sum / (double(x.width()) * x.height());
}

void bind(BaseReport &r, int rows)
{
    r.SetMarginLeft(15);
    r.SetMarginRight(10);
    r.SetMarginTop(10);
    r.SetMarginBottom(10);
    r.SetTitle(QStringLiteral("Moskelvard Rapport"));
    const QImage brand = logo();

    // The handlers run in Execute, after bind has returned, so the logo and the row count are
    // captured by value. They draw on the report passed in, not on the one bound here.
    r.OnPrintHeader = [brand](BaseReport &r) {
        r.SetFont(QStringLiteral("Arial"), 9);
        r.SetFontStyle(0);
        r.Home();
        // The height follows the logo's proportions: 17 wide gives 17.0 * 80 / 160 = 8.5, so the
        // bottom lies at 13.5. In whole numbers it would come out as 8.
        r.PrintBitmapRect(r.LeftWaste() + 5, 5, r.LeftWaste() + 22, 5 + 17.0 * brand.height() / brand.width(), brand);
        r.NewLine();
        r.NewLine();
        r.PrintLeft(QStringLiteral("Gården Åkerö – Björkängen"), r.LeftWaste() + 5);
        r.PrintRight(QStringLiteral("2026-12-14"), r.PageWidth() - r.RightWaste() - 2 - 5);
        r.NewLine();
        r.PrintLeft(QStringLiteral("12-345678"), r.LeftWaste() + 5);
        r.PrintRight(QStringLiteral("Sida %1").arg(r.CurrentPage()), r.PageWidth() - r.RightWaste() - 2 - 5);
        // With the top margin of 10 this is 10 + 15 + 10 = 35, a fixed place for the title that
        // does not depend on how far the header lines above reached.
        r.GotoXY(r.MarginLeft(), r.MarginTop() + 9.0 * 15 / 9 + 10);
        r.SetFont(QStringLiteral("Arial"), 16);
        r.PrintCenter(QStringLiteral("Foderlista – Äldre kor"), r.PageWidth() / 2);
        r.NewLine();
        r.SetFont(QStringLiteral("Arial"), 9);
        // The header sets the tabs anew each time it runs; without clearing, five more would be
        // added on top of the earlier ones. The table rows in OnPrint print into these same
        // columns.
        r.ClearTabs();
        r.SetTab(NA, Justify::Left, 50, 0, BoxLineNone, 0);
        r.SetTab(NA, Justify::Right, 25, 1, BoxLineNone, 0);
        r.SetTab(NA, Justify::Right, 25, 1, BoxLineNone, 0);
        r.SetTab(NA, Justify::Center, 25, 1, BoxLineNone, 0);
        r.SetTab(NA, Justify::Right, 30, 1, BoxLineAll, 0);
        r.SetBold(true);
        r.Print(QStringLiteral("\tFodermedel\tkg ts\tkg/dag\tStatus\tKostnad öre"));
        r.NewLine();
        r.SetBold(false);
        // NewLine has already moved down, so one line height is taken off again; the descent plus
        // 0.5 puts the rule just below the letters of the headings.
        r.MoveTo(r.MarginLeft(), r.YPos() - r.LineHeight() + r.FontDescent() + 0.5);
        r.LineTo(r.PageWidth() - r.MarginRight(), r.YPos() - r.LineHeight() + r.FontDescent() + 0.5);
    };
    r.OnPrint = [rows](BaseReport &r) {
        const QStringList feeds = {QStringLiteral("Ensilage vall, förstaskörd"), QStringLiteral("Korn, krossat"),
                                   QStringLiteral("Havre"), QStringLiteral("Rapsmjöl"), QStringLiteral("Mineralfoder Öland"),
                                   QStringLiteral("Betfor, ärtor & åkerböna")};
        for (int i = 0; i < rows; ++i) {
            // The break comes before the row is started, so a row is not split from its shading.
            if (r.LinesLeft() < 2)
                r.NewPage();
            r.SetTabShade(i % 2 == 0 ? 5 : 0);
            // Values depend only on the row number, which keeps every run alike. Row 10 gives
            // "Mineralfoder Öland", 23.7, 2.50, K and 170.
            r.Print(QStringLiteral("\t%1\t%2\t%3\t%4\t%5")
                        .arg(feeds.at(i % feeds.size()))
                        .arg(QString::number(20.0 + i * 0.37, 'f', 1))
                        .arg(QString::number(1.25 * (i % 9 + 1), 'f', 2))
                        .arg(i % 3 == 0 ? QStringLiteral("O*") : QStringLiteral("K"))
                        .arg(100 + i * 7));
            r.Tab();
            r.NewLine();
            // The shade is taken off before the next pass, where NewPage may print the header with
            // its own tabbed headings.
            r.SetTabShade(0);
        }
        r.NewLine();
        // The notes box is 30 high and drawn in one piece, so it moves to a new page unless eight
        // lines are left.
        if (r.LinesLeft() < 8)
            r.NewPage();
        r.SetPen(Qt::black, 0.3);
        r.SetBrush(QColor(235, 235, 235));
        // Read after the possible page break, since the box and its text are both placed from this
        // position.
        const double top = r.YPos();
        r.Rectangle(r.MarginLeft(), top, r.PageWidth() - r.MarginRight(), top + 30);
        r.ClearBrush();
        r.SetFont(QStringLiteral("Arial"), 11);
        r.SetItalic(true);
        r.PrintMemo(QStringLiteral("Anteckningar: Utfodringen ses över varje vecka. Kor i början av laktationen får "
                                   "extra kraftfoder; sinkor hålls på grovfoder med mineraler. Tänk på att "
                                   "ensilagets ts-halt ändras när en ny stack öppnas – väg om och räkna om givorna."),
                     r.MarginLeft() + 3, top + 2, r.PageWidth() - r.MarginRight() - 3, top + 28);
        r.SetItalic(false);
    };
}

ReportDocument document(int rows, Orientation o)
{
    ReportFiler r;
    r.SetPortraitGeometry({});
    r.SetOrientation(o);
    bind(r, rows);
    // The margins, orientation and handlers must be in place before this call, and the document is
    // complete only after it.
    r.Execute();
    return r.Document();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Failure to start, running past 60 seconds and a non-zero exit code all give the "<failed"
    // text, with whatever the tool wrote to standard error.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    // Reached also when pdfinfo failed, as its error text has no such line; -1 cannot equal a real
    // page count.
    return -1;
}

} // namespace sample
