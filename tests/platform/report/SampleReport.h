#pragma once
// A report in the shape the report forms print: page header with brand, herd
// and page number, centred title, a tabbed table with shaded alternate rows
// and page breaks by the lines left, a box, a bitmap and wrapped notes.

#include "platform/report/BaseReport.h"

#include <QImage>
#include "platform/report/ReportDocument.h"

namespace sample {

// A small logo: a coloured gradient with a dark frame.
QImage logo();

// Mean absolute difference of two images, 0..255, over their common area after
// both are reduced fourfold, so that two rasterisers' anti-aliasing evens out
// while anything misplaced still shows.
double meanDifference(const QImage &a, const QImage &b);

// Binds the events of a report that prints `rows` table rows.
void bind(platform::report::BaseReport &r, int rows);

// The sample with `rows` rows written into a document (A4 without borders).
platform::report::ReportDocument document(int rows,
                                          platform::report::Orientation o = platform::report::Orientation::Portrait);

// Runs a poppler tool; its standard output, or "<failed: ...>".
QString run(const QString &program, const QStringList &args);
// The page count pdfinfo reports, -1 when it fails.
int pdfPages(const QString &pdf);

} // namespace sample
