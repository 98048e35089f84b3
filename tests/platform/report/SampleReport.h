#pragma once
// A report in the shape the report forms print: page header with brand, herd
// and page number, centred title, a tabbed table with shaded alternate rows
// and page breaks by the lines left, a box, a bitmap and wrapped notes.

#include "platform/report/BaseReport.h"

#include <QImage>

namespace sample {

// A small logo: a coloured gradient with a dark frame.
QImage logo();

// Binds the events of a report that prints `rows` table rows.
void bind(platform::report::BaseReport &r, int rows);

} // namespace sample
