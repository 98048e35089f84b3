/*
 * Supplies page measurements and sends finished pages either to a report document or to a printer.
 * Both outputs override the same steps: beginOutput prepares the target, outputPage takes one page
 * and endOutput completes the job. The filer collects pages and saves them at the end, while the
 * printer draws each page as it arrives. Both prefer a geometry set on the report over that of the
 * device.
 */
#include "platform/report/ReportOutputs.h"

#include "platform/core/Exceptions.h"
#include "platform/report/ReportRender.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace platform::report {

// Changes the printer's orientation and leaves it so, because the layout then reports the paper
// already turned. The units are set to millimetres before the margins are read, as minimumMargins
// answers in the layout's current unit.
PageGeometry printerGeometry(QPrinter &printer, Orientation o)
{
    printer.setPageOrientation(o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF waste = layout.minimumMargins();
    PageGeometry g;
    g.width = full.width();
    g.height = full.height();
    g.leftWaste = waste.left();
    g.topWaste = waste.top();
    g.rightWaste = waste.right();
    g.bottomWaste = waste.bottom();
    return g;
}

PageGeometry fallbackGeometry(Orientation o)
{
    PageGeometry a4;
    a4.leftWaste = a4.topWaste = a4.rightWaste = a4.bottomWaste = FallbackWasteMm;
    return o == Orientation::Landscape ? a4.rotated() : a4;
}

PageGeometry defaultDeviceGeometry(Orientation o)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return fallbackGeometry(o);
    QPrinter printer(info, QPrinter::HighResolution);
    return printerGeometry(printer, o);
}

// ---------------------------------------------------------------- file

ReportFiler::ReportFiler() = default;
ReportFiler::~ReportFiler() = default;

PageGeometry ReportFiler::deviceGeometry(Orientation o) const
{
    if (hasPortraitGeometry())
        return BaseReport::deviceGeometry(o);
    return defaultDeviceGeometry(o);
}

void ReportFiler::beginOutput()
{
    doc_ = ReportDocument();
    doc_.title = Title();
}

void ReportFiler::outputPage(ReportPage &&page) { doc_.pages.append(std::move(page)); }

// The images are fetched here, after the pages, so the table covers what they refer to. Without a
// file name the document stays in memory only.
void ReportFiler::endOutput(bool)
{
    doc_.images = jobImagesPng();
    if (!fileName_.isEmpty())
        doc_.save(fileName_);
}

// ---------------------------------------------------------------- printer

ReportPrinter::ReportPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}
ReportPrinter::~ReportPrinter()
{
    if (painter_.isActive())
        painter_.end();
}

PageGeometry ReportPrinter::deviceGeometry(Orientation o) const
{
    if (hasPortraitGeometry())
        return BaseReport::deviceGeometry(o);
    return printerGeometry(*printer_, o);
}

void ReportPrinter::beginOutput()
{
    printed_ = 0;
    if (!printer_->isValid())
        throw Exception(QStringLiteral("Det finns ingen giltig skrivare."));
    // Set again because measuring through deviceGeometry may have left the other orientation. All
    // of these settings must come before painter_.begin, which starts the job. Full page puts the
    // origin at the corner of the paper, where page coordinates start.
    printer_->setPageOrientation(GetOrientation() == Orientation::Landscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
    printer_->setDocName(Title());
    printer_->setFullPage(true);
    if (!painter_.begin(printer_.get()))
        throw Exception(QStringLiteral("Utskriften kunde inte startas på skrivaren %1.").arg(printer_->printerName()));
}

void ReportPrinter::outputPage(ReportPage &&page)
{
    // A new sheet is started before each page but the first, so none is left blank at the end.
    if (printed_ > 0)
        printer_->newPage();
    PageRenderer renderer(jobImages());
    // The scale is dots per millimetre: 600 dpi gives about 23.6.
    renderer.render(painter_, page, printer_->resolution() / 25.4);
    ++printed_;
}

// The painter is inactive when beginOutput failed, and there is nothing to end. An abort has to
// come before painter_.end, which would otherwise complete the job.
void ReportPrinter::endOutput(bool aborted)
{
    if (!painter_.isActive())
        return;
    if (aborted)
        printer_->abort();
    painter_.end();
}

} // namespace platform::report
