#pragma once
// A herd for the list reports: the herd database of HerdEnv with rows the
// tests write, catalogues made by hand, and a report run on the report file
// whose pages are read back as lines of text (cells of one baseline, left to
// right, joined by " | ").

#include "../../app/HerdEnv.h"

#include "platform/report/ReportOutputs.h"
#include "reports/centre/RationListCommon.h"

#include <QMap>

namespace listtest {

using platform::report::ReportDocument;
using platform::report::ReportFiler;

inline const QString kSilage = QStringLiteral("001-0010-001");
inline const QString kConc = QStringLiteral("002-0020-001");
inline const QString kHay = QStringLiteral("003-0030-001");

inline TListCatalogues catalogues()
{
    TListCatalogues cat;
    cat.Feeds.insert(kSilage, {QStringLiteral("Ensilage vall"), 35.4});
    cat.Feeds.insert(kConc, {QStringLiteral("Kraftfoder, pellets"), 100.0});
    cat.Feeds.insert(kHay, {QStringLiteral("Hö"), 86.0});
    cat.Params.insert(QStringLiteral("NELAKTIV"), {QStringLiteral("NEL aktivitet"), QStringLiteral("MJ"), 1});
    cat.Params.insert(QStringLiteral("AATBAL"), {QStringLiteral("AAT balans"), QStringLiteral("g"), 0});
    cat.ParamType = [](const QString &id) {
        if (id == QLatin1String("NELAKTIV") || id == QLatin1String("AATBAL") || id == QLatin1String("OKAND"))
            return 3000;
        if (id.startsWith(QLatin1String("FL_")))
            return 1001;
        return 2001;
    };
    return cat;
}

// The text lines of a page: cells of one baseline in x order.
inline QStringList pageLines(const platform::report::ReportPage &page)
{
    QMap<int, QMap<double, QString>> rows;
    for (const auto &op : page.ops)
        if (op.code == platform::report::OpCode::Text)
            rows[qRound(op.b * 10)].insert(op.a, op.text);
    QStringList lines;
    for (const auto &row : rows)
        lines << QStringList(row.values()).join(QStringLiteral(" | "));
    return lines;
}
inline QStringList docLines(const ReportDocument &doc)
{
    QStringList all;
    for (const auto &page : doc.pages)
        all << pageLines(page) << QStringLiteral("=== page end");
    return all;
}
// The first line that starts with the text, or empty.
inline QString lineStarting(const QStringList &lines, const QString &start)
{
    for (const QString &l : lines)
        if (l.startsWith(start))
            return l;
    return QString();
}
inline int countStarting(const QStringList &lines, const QString &start)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.startsWith(start) ? 1 : 0;
    return n;
}

// A report file on A4 without unprintable borders, margins 15/10/10/10.
struct TestFiler : ReportFiler {
    explicit TestFiler(const QString &file)
    {
        SetFileName(file);
        SetMarginLeft(15);
        SetMarginRight(10);
        SetMarginTop(10);
        SetMarginBottom(10);
        SetPortraitGeometry({});
    }
};

// Binds a layout to a test report file, runs the report and keeps its pages.
template <class Layout>
ReportDocument runLayout(Layout &layout, const QString &file)
{
    TestFiler filer(file);
    layout.Bind(filer);
    filer.Execute();
    return filer.Document();
}

} // namespace listtest
