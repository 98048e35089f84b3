/*
 * Replays the recorded drawing operations of report pages on a QPainter, for an image, a PDF or a
 * printer. The output functions work out device pixels per millimetre and hand pages to a
 * PageRenderer, which scales the coordinates and fetches images by index. The renderer keeps
 * decoded and JPEG-coded images between pages, so PDF and print output use one renderer for the
 * whole document. For those two the page layout is set before painting begins and again before
 * each further page.
 */
#include "platform/report/ReportRender.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/report/JpegCodec.h"
#include "platform/report/ReportFont.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace platform::report {

// The decoded list starts as null images of equal count; null marks an image not yet decoded.
PageRenderer::PageRenderer(const QList<QByteArray> &images) : png_(images) { decoded_.resize(images.size()); }

// No PNG bytes are kept here, so a null image in the list stays null and is not drawn.
PageRenderer::PageRenderer(const QList<QImage> &decoded) : decoded_(decoded) {}

void PageRenderer::setJpegImages(int quality, int dpi)
{
    jpeg_ = true;
    quality_ = quality;
    dpi_ = dpi;
}

// Returns a null image for an index outside the list, which render skips. Without JPEG mode the
// decoded image is returned at its own size.
QImage PageRenderer::imageFor(quint32 index, const QSizeF &drawnMm)
{
    if (qsizetype(index) >= decoded_.size())
        return {};
    if (decoded_.at(index).isNull() && qsizetype(index) < png_.size())
        decoded_[index] = QImage::fromData(png_.at(index), "PNG"); // decoded once, on first use
    const QImage &source = decoded_.at(index);
    if (!jpeg_ || source.isNull())
        return source;

    // At most dpi_ dots per inch at the drawn size.
    const int maxW = qMax(1, int(std::ceil(std::abs(drawnMm.width()) / 25.4 * dpi_)));
    // The limit never enlarges: 25 mm at 300 dpi allows 296 dots, so a side of 2000 pixels shrinks
    // to 296 while one of 200 stays. The absolute value is needed because an operation's corners
    // may come in either order.
    const int maxH = qMax(1, int(std::ceil(std::abs(drawnMm.height()) / 25.4 * dpi_)));
    const int w = qMin(source.width(), maxW);
    const int h = qMin(source.height(), maxH);
    // Index, width and height sit in separate bit fields, which stay apart while both sides are
    // below 1048576 and the index below 16777216. One image drawn at two sizes gets two entries.
    // The quality is not part of the key, so setJpegImages belongs before the first render.
    const quint64 key = (quint64(index) << 40) ^ (quint64(w) << 20) ^ quint64(h);
    auto it = jpegCache_.constFind(key);
    if (it != jpegCache_.constEnd())
        return *it;
    const QImage sized = (w == source.width() && h == source.height())
                             ? source
                             : source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Coding and decoding again puts the JPEG's own pixels on the page; if the result cannot be
    // decoded, the resized image is used instead.
    QImage jpegImage = decodeJpeg(encodeJpeg(sized, quality_, dpi_));
    if (jpegImage.isNull())
        jpegImage = sized;
    jpegCache_.insert(key, jpegImage);
    return jpegImage;
}

// Font, text colour, pen and brush start from defaults on each page and then change as the
// operations come, so the order of the operations matters. The painter's state is saved and
// restored, or the scale would pile up from page to page.
void PageRenderer::render(QPainter &painter, const ReportPage &page, double pixelsPerMm, QPointF origin)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // With this hint off, Qt's PDF output may store images with JPEG compression rather than
    // losslessly.
    painter.setRenderHint(QPainter::LosslessImageRendering, false);
    // Comes before the scaling because the origin is given in device pixels.
    painter.translate(origin);
    const double k = pixelsPerMm / UnitsPerMm;
    painter.scale(k, k);

    auto u = [](float mm) { return mmToUnits(mm); };
    auto rectOf = [&](const PageOp &op) { return QRectF(QPointF(u(op.a), u(op.b)), QPointF(u(op.c), u(op.d))).normalized(); };

    QColor textColor(Qt::black);
    QPen linePen(Qt::black);
    // The line width, like the coordinates, goes through mmToUnits, because the painter is already
    // scaled to those units.
    linePen.setWidthF(mmToUnits(0.2));
    QBrush brush(Qt::NoBrush);
    painter.setFont(makeReportFont(QStringLiteral("Arial"), 10, 0));

    for (const PageOp &op : page.ops) {
        switch (op.code) {
        case OpCode::Font:
            painter.setFont(makeReportFont(op.text, op.a, op.style));
            break;
        case OpCode::TextColor:
            textColor = QColor::fromRgba(op.color);
            break;
        case OpCode::Pen:
            // Style 255 means no line, 1 dashed, 2 dotted, and other values solid. A width of zero
            // or less becomes a cosmetic pen, one device pixel wide at whatever scale.
            if (op.style == 255) {
                linePen = QPen(Qt::NoPen);
            } else {
                linePen = QPen(QColor::fromRgba(op.color));
                linePen.setWidthF(op.a > 0 ? mmToUnits(op.a) : 0.0);
                linePen.setCosmetic(op.a <= 0);
                linePen.setStyle(op.style == 1 ? Qt::DashLine : op.style == 2 ? Qt::DotLine : Qt::SolidLine);
            }
            break;
        case OpCode::Brush:
            brush = op.style == 1 ? QBrush(QColor::fromRgba(op.color)) : QBrush(Qt::NoBrush);
            break;
        case OpCode::Text:
            // Text and lines share the painter's single pen, so the colour and the line pen are
            // kept aside and set just before use.
            painter.setPen(textColor);
            painter.drawText(QPointF(u(op.a), u(op.b)), op.text);
            break;
        case OpCode::Line:
            painter.setPen(linePen);
            painter.drawLine(QPointF(u(op.a), u(op.b)), QPointF(u(op.c), u(op.d)));
            break;
        case OpCode::Rect:
            painter.setPen(linePen);
            painter.setBrush(brush);
            painter.drawRect(rectOf(op));
            // Rect alone uses the brush from the Brush operation; FillRect carries its own colour
            // and has no outline.
            painter.setBrush(Qt::NoBrush);
            break;
        case OpCode::FillRect:
            painter.fillRect(rectOf(op), QColor::fromRgba(op.color));
            break;
        case OpCode::Image: {
            const QImage img = imageFor(op.arg, QSizeF(op.c - op.a, op.d - op.b));
            if (!img.isNull())
                painter.drawImage(rectOf(op), img);
            break;
        }
        }
    }
    painter.restore();
}

// A page of 210 by 297 mm at 96 dpi becomes 794 by 1123 pixels, and a side is at least 1. A page
// index outside the document gives a null image. The renderer lives for one call, so images are
// decoded anew each time.
QImage renderPageImage(const ReportDocument &doc, int pageIndex, double dpi)
{
    if (pageIndex < 0 || pageIndex >= doc.pageCount())
        return {};
    const ReportPage &page = doc.pages.at(pageIndex);
    const double ppmm = dpi / 25.4;
    QImage image(qMax(1, int(std::lround(page.width * ppmm))), qMax(1, int(std::lround(page.height * ppmm))),
                 QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the paper must be filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    PageRenderer renderer(doc.images);
    renderer.render(painter, page, ppmm);
    painter.end();
    return image;
}

namespace {

// QPageSize is given the upright size and the orientation separately: a page of 297 by 210 mm
// becomes 210 by 297 plus Landscape. A square page counts as portrait. The fuzzy match lets a size
// slightly off a standard one take the standard size.
QPageLayout layoutFor(const ReportPage &page)
{
    const bool landscape = page.width > page.height;
    const QSizeF portrait = landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

void renderToPdf(const ReportDocument &doc, const QString &fileName, const PdfOptions &options)
{
    // the document is made in memory and replaces the file when complete
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(options.resolution);
    writer.setTitle(doc.title);
    writer.setCreator(options.creator);
    if (!doc.pages.isEmpty())
        writer.setPageLayout(layoutFor(doc.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(fileName));
    PageRenderer renderer(doc.images);
    renderer.setJpegImages(options.imageQuality, options.imageDpi);
    // At the default 1200 dpi this is about 47.24 device pixels per millimetre.
    const double ppmm = options.resolution / 25.4;
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) {
            // A changed layout applies from the next page, so it must be set before newPage.
            writer.setPageLayout(layoutFor(doc.pages.at(i)));
            writer.newPage();
        }
        renderer.render(painter, doc.pages.at(i), ppmm);
    }
    // Ending the painter completes the PDF, so the buffer may be read only after this; a failure
    // here leaves the target file untouched.
    if (!painter.end())
        throw EFCreateError(QStringLiteral("Kan inte skapa filen %1").arg(fileName));
    ReplaceFile(fileName, pdf.data());
}

QList<int> choosePages(const PageChoice &choice, int pageCount)
{
    QList<int> pages;
    // Clips to the document: 3 to 9999 with 5 pages adds 3, 4 and 5. A start beyond the end adds
    // nothing.
    auto add = [&](int from, int to) {
        for (int p = qMax(1, from); p <= qMin(to, pageCount); ++p)
            pages.append(p);
    };
    switch (choice.kind) {
    case PageChoice::All:
        add(1, pageCount);
        break;
    case PageChoice::Range:
        add(choice.from, choice.to);
        break;
    case PageChoice::Selection: {
        // Accepts "5", "1-3", "-3" (from page 1) and "4-" (to the last page), with blanks around
        // the parts. A token without digits or with other characters is skipped, not reported.
        static const QRegularExpression tokenPattern(QStringLiteral("^\\s*(\\d*)\\s*(-?)\\s*(\\d*)\\s*$"));
        for (const QString &token : choice.selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = tokenPattern.match(token);
            if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).isEmpty()))
                continue;
            const int a = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
            if (m.captured(2).isEmpty())
                add(a, a);
            else
                add(a, m.captured(3).isEmpty() ? pageCount : m.captured(3).toInt());
        }
        // Sorting comes first because std::unique drops only neighbouring repeats: "5,1-3,2"
        // collects 5, 1, 2, 3, 2 and ends as 1, 2, 3, 5.
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
        break;
    }
    }
    return pages;
}

// Returns 0 without touching the printer when no page is chosen; a copy count below 1 is taken as
// 1.
int printDocument(const ReportDocument &doc, QPrinter &printer, const PrintOptions &options)
{
    const QList<int> pages = choosePages(options.pages, doc.pageCount());
    if (pages.isEmpty())
        return 0;
    // Puts the painter's origin at the paper's corner, from which the page coordinates are
    // measured.
    printer.setFullPage(true);
    printer.setDuplex(options.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    printer.setCollateCopies(options.collate);
    const int copies = qMax(1, options.copies);
    const bool printerCopies = copies == 1 || printer.supportsMultipleCopies();
    // Three copies on a printer that cannot repeat them give three passes with a copy count of 1,
    // named "(1)" to "(3)" after the title. Such passes come out collated whatever the option
    // says.
    const int passes = printerCopies ? 1 : copies;
    printer.setCopyCount(printerCopies ? copies : 1);

    // Made outside the loop so that later passes reuse the decoded images.
    PageRenderer renderer(doc.images);
    for (int pass = 1; pass <= passes; ++pass) {
        printer.setDocName(passes > 1 ? QStringLiteral("%1 (%2)").arg(doc.title).arg(pass) : doc.title);
        printer.setPageLayout(layoutFor(doc.pages.at(pages.first() - 1)));
        QPainter painter;
        if (!painter.begin(&printer))
            throw Exception(QStringLiteral("Utskriften kunde inte startas på skrivaren %1.").arg(printer.printerName()));
        const double ppmm = printer.resolution() / 25.4;
        bool first = true;
        for (int p : pages) {
            const ReportPage &page = doc.pages.at(p - 1);
            if (!first) {
                printer.setPageLayout(layoutFor(page));
                printer.newPage();
            }
            first = false;
            renderer.render(painter, page, ppmm);
        }
        // Closes this pass as a print job of its own before the next one begins on the same
        // printer.
        painter.end();
    }
    return passes;
}

} // namespace platform::report
