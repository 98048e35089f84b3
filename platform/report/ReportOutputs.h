#pragma once
// The two outputs of the page engine: the report file and the printer.

#include "platform/report/BaseReport.h"

#include <QPainter>
#include <memory>

class QPrinter;

namespace platform::report {

// The device geometry of a printer for an orientation (paper and its
// unprintable borders, mm).
PageGeometry printerGeometry(QPrinter &printer, Orientation o);
// The default printer's geometry, or the fallback below when the machine has
// no printer.
PageGeometry defaultDeviceGeometry(Orientation o);
// A4 with the unprintable borders of an ordinary office printer (1/6 inch on
// every side), so that text placed at the borders survives a later print of
// the PDF.
inline constexpr double FallbackWasteMm = 25.4 / 6;
PageGeometry fallbackGeometry(Orientation o);

// Writes the pages into the report file (`FileName`); the finished document
// also stays in memory for the caller.
class ReportFiler : public BaseReport {
public:
    ReportFiler();
    ~ReportFiler() override;

    QString FileName() const { return fileName_; }
    void SetFileName(const QString &f) { fileName_ = f; }
    const ReportDocument &Document() const { return doc_; }

protected:
    PageGeometry deviceGeometry(Orientation o) const override;
    void beginOutput() override;
    void outputPage(ReportPage &&page) override;
    void endOutput(bool aborted) override;

private:
    QString fileName_;
    ReportDocument doc_;
};

// Prints every page on the printer as soon as it is finished.
class ReportPrinter : public BaseReport {
public:
    ReportPrinter();
    ~ReportPrinter() override;

    // The printer (default printer, high resolution); callers set copies,
    // collation, duplex or a PDF file on it before Execute.
    QPrinter &Printer() { return *printer_; }
    int PagesPrinted() const { return printed_; }

protected:
    PageGeometry deviceGeometry(Orientation o) const override;
    void beginOutput() override;
    void outputPage(ReportPage &&page) override;
    void endOutput(bool aborted) override;

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    int printed_ = 0;
};

} // namespace platform::report
