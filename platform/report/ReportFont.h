#pragma once
// Fonts of the page engine. Text is laid out with device-independent metrics:
// a font is built with its pixel size in tenths of a point (1/720 inch), so the
// widths the engine measures are the widths every renderer draws, whatever
// its resolution.

#include <QFont>
#include <QString>

namespace platform::report {

// Renderer units per millimetre: the renderers draw in tenths of a point.
inline constexpr double UnitsPerMm = 720.0 / 25.4;

inline double mmToUnits(double mm) { return mm * UnitsPerMm; }
inline double unitsToMm(double units) { return units / UnitsPerMm; }

// The Qt font for a report font (face, size in points, FontStyleBits).
QFont makeReportFont(const QString &family, double sizePt, quint8 style);

// Metrics in millimetres of a report font.
struct FontMetricsMm {
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0; // ascent + descent + leading: the baseline-to-baseline step
};
FontMetricsMm reportFontMetrics(const QString &family, double sizePt, quint8 style);
double reportTextWidth(const QString &family, double sizePt, quint8 style, const QString &text);

} // namespace platform::report
