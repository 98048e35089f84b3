#pragma once
// Rendering of report pages: onto any QPainter (the preview, the printer), into
// an image, into a PDF file and onto a printer with copies, collation, duplex
// and page ranges.

#include "platform/report/ReportDocument.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSet>

class QPrinter;

namespace platform::report {

// Draws pages of one document. Images are decoded once; for PDF output they
// are JPEG-coded first (see setJpegImages).
class PageRenderer {
public:
    // images: PNG bytes by index, as ReportDocument keeps them.
    explicit PageRenderer(const QList<QByteArray> &images);
    // Decoded images by index (the printer output of a running job).
    explicit PageRenderer(const QList<QImage> &decoded);

    // Every image is resampled to at most `dpi` at the size it is drawn,
    // JPEG-coded with libjpeg at `quality` and drawn from those JPEG bytes.
    void setJpegImages(int quality, int dpi);

    // Draws the page; `pixelsPerMm` device pixels make one millimetre and
    // `origin` is where the paper's top-left corner lies on the device.
    void render(QPainter &painter, const ReportPage &page, double pixelsPerMm, QPointF origin = {});

private:
    QImage imageFor(quint32 index, const QSizeF &drawnMm);

    QList<QByteArray> png_;
    QList<QImage> decoded_;
    bool jpeg_ = false;
    int quality_ = 90;
    int dpi_ = 300;
    QHash<quint64, QImage> jpegCache_;
};

// The page as an image at `dpi`, white paper.
QImage renderPageImage(const ReportDocument &doc, int pageIndex, double dpi);

// PDF output. The defaults are the report output's: images JPEG-coded at
// quality 90, at most 300 dpi.
struct PdfOptions {
    int imageQuality = 90;
    int imageDpi = 300;
    int resolution = 1200; // the PDF writer's device resolution
    QString creator = QStringLiteral("Quelmira");
};
// Throws EFCreateError when the file cannot be written.
void renderToPdf(const ReportDocument &doc, const QString &fileName, const PdfOptions &options = {});

// Page choice for printing: every page, a selection text ("1-3,5") or a
// range. Pages are 1-based.
struct PageChoice {
    enum Kind { All, Selection, Range } kind = All;
    QString selection;
    int from = 1;
    int to = 9999;
};
// The pages (1-based, in order, without repeats) a choice names in a document
// of `pageCount` pages; numbers outside the document are left out.
QList<int> choosePages(const PageChoice &choice, int pageCount);

struct PrintOptions {
    PageChoice pages;
    int copies = 1;
    bool collate = true;
    bool duplex = false;
};
// Prints the document on the printer (its name, output format and file as
// the caller set them). When the printer cannot make copies itself, the pages
// are sent once per copy, each send a numbered pass. Returns the passes made.
int printDocument(const ReportDocument &doc, QPrinter &printer, const PrintOptions &options);

} // namespace platform::report
