/*
 * Builds report fonts and measures them in millimetres. Sizes become whole tenths of a point, used
 * as the pixel size, so Qt's metrics come out in renderer units and unitsToMm converts them.
 * Measuring goes through a cache of metrics that lasts as long as the program.
 */
#include "platform/report/ReportFont.h"

#include "platform/report/ReportDocument.h"

#include <QFontMetricsF>
#include <QHash>
#include <cmath>
#include <memory>

namespace platform::report {
namespace {

struct Key {
    QString family;
    int size10;
    quint8 style;
    bool operator==(const Key &o) const = default;
};
size_t qHash(const Key &k, size_t seed = 0) { return qHashMulti(seed, k.family, k.size10, k.style); }

// 10.5 pt gives 105. The minimum of 1 is there because Qt accepts only pixel sizes above zero.
int tenths(double sizePt) { return qMax(1, int(std::lround(sizePt * 10.0))); }

QFontMetricsF &metricsFor(const QString &family, double sizePt, quint8 style)
{
    static QHash<Key, std::shared_ptr<QFontMetricsF>> cache;
    // The key uses the rounded size, so 10 and 10.04 pt share one entry, and only the four style
    // bits that makeReportFont reads.
    const Key key{family, tenths(sizePt), quint8(style & 0x0f)};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<QFontMetricsF>(makeReportFont(family, sizePt, style)));
    return **it;
}

} // namespace

QFont makeReportFont(const QString &family, double sizePt, quint8 style)
{
    QFont f(family);
    f.setPixelSize(tenths(sizePt));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    f.setBold(style & StyleBold);
    f.setItalic(style & StyleItalic);
    f.setUnderline(style & StyleUnderline);
    f.setStrikeOut(style & StyleStrikeOut);
    return f;
}

FontMetricsMm reportFontMetrics(const QString &family, double sizePt, quint8 style)
{
    const QFontMetricsF &fm = metricsFor(family, sizePt, style);
    FontMetricsMm m;
    m.ascent = unitsToMm(fm.ascent());
    m.descent = unitsToMm(fm.descent());
    m.lineHeight = unitsToMm(fm.lineSpacing());
    return m;
}

double reportTextWidth(const QString &family, double sizePt, quint8 style, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return unitsToMm(metricsFor(family, sizePt, style).horizontalAdvance(text));
}

} // namespace platform::report
