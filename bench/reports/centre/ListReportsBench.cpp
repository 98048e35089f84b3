// Speed of two list reports written to the report file: the NorFor feed table
// column-wise with 60 parameters, and "Foderlista alt 1" of a type ration with
// 11 active columns and every whole yield between its levels. Compare the
// time per page with BM_WriteReportFile (50 pages) of the same program.
#include "platform/report/ReportOutputs.h"
#include "reports/centre/FeedStuffTableReport.h"
#include "reports/centre/RationList.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::report;

namespace {

// The static directory lives until the program ends and is then removed with its contents. Every
// run writes to the same file name in it, so reports do not pile up.
QString listFile()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("LIST.RPT"));
}

// Writes one report and returns its page count. It accepts any type with a Bind taking the filer.
// Bind has to come before Execute, which does the output, and the pages can be counted only after
// that.
template <class Layout>
int writeList(Layout &layout)
{
    ReportFiler r;
    r.SetPortraitGeometry({});
    r.SetFileName(listFile());
    r.SetMarginLeft(15);
    r.SetMarginRight(10);
    r.SetMarginTop(10);
    r.SetMarginBottom(10);
    layout.Bind(r);
    r.Execute();
    return r.Document().pageCount();
}

// Raises the upper ends of the four selections so that they do not shut out the test rows; the
// lower ends keep their defaults. Number 2 is switched to another kind and gets a text limit,
// while the others are numeric.
void openRows(TReportJobChoices &c)
{
    for (int i : {0, 1, 3})
        c.Urval[i].High.Number = 999999999;
    c.Urval[2].Kind = 2;
    c.Urval[2].High.Text = UrvalTextMax();
}

void BM_FeedTableColumnWise60(benchmark::State &state)
{
    TFeedTableData data;
    platform::ds::ClientDataSet feeds;
    feeds.AddField(QStringLiteral("FormattedFeedStuffID"), platform::ds::FieldType::String, 12);
    feeds.AddField(QStringLiteral("Name"), platform::ds::FieldType::String, 60);
    // The order in which fields are added is the order of the values in the rows appended below:
    // id, name, group, code, type, secrecy flag, then the 60 parameters.
    for (const char *f : {"FeedGroupID", "FeedCode", "FeedTypeID"})
        feeds.AddField(QString::fromLatin1(f), platform::ds::FieldType::Integer);
    feeds.AddField(QStringLiteral("SecretAnalysis"), platform::ds::FieldType::Boolean);
    TReportJobChoices c;
    for (int p = 0; p < 60; ++p) {
        const QString id = QStringLiteral("P%1").arg(p);
        feeds.AddField(id, platform::ds::FieldType::Float);
        // The last value puts ten parameters in each group: 0 to 9 in group 1, 50 to 59 in group
        // 6. The group name is inserted again for each parameter, which just replaces it with the
        // same text.
        data.Params.insert(id, {id, QStringLiteral("Parameter %1").arg(p), QStringLiteral("g/kg ts"), p % 3, 0, 999, 1 + p / 10});
        data.TypeNames.insert(1 + p / 10, QStringLiteral("Grupp %1").arg(1 + p / 10));
        c.ReportParams << id;
    }
    // The field list has to be complete before the data set is created, and rows can be appended
    // only afterwards.
    feeds.CreateDataSet();
    // Twenty feeds share a group, so feed 45 is in group 3 and gets the id 003-0045-001.
    for (int f = 0; f < 120; ++f) {
        QVariantList row{QStringLiteral("%1-%2-001").arg(1 + f / 20, 3, 10, QLatin1Char('0')).arg(f, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Foder %1, vall").arg(f), 1 + f / 20, f, 10, false};
        // Makes the values vary both ways: parameter 2 of feed 10 is 13.
        for (int p = 0; p < 60; ++p)
            row << 1.5 * p + f;
        feeds.AppendRecord(row);
    }
    SetFeedTableFeeds(data, feeds, QStringLiteral("FormattedFeedStuffID"), QString());
    openRows(c);
    c.ReportId = 0;
    int pages = 0;
    for (auto _ : state) {
        // The layout is constructed anew for each report, so its construction is timed, while the
        // data are prepared once.
        TFeedTableLayout layout(c, data, TReportPageSettings{});
        pages = writeList(layout);
    }
    state.counters["pages"] = pages;
    // The flags multiply the pages by the iterations, divide by the elapsed time and invert the
    // result, which leaves time per page. Ten iterations of 4 pages in 2 s give 0.05 s.
    state.counters["ms_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FeedTableColumnWise60)->Unit(benchmark::kMillisecond);

void BM_RationListInterpolated11(benchmark::State &state)
{
    TRationListData data;
    data.Found = true;
    data.Header = {{QStringLiteral("IDQLMST"), 1}, {QStringLiteral("BENAMN"), QStringLiteral("Vinter")},
                   {QStringLiteral("IDFSTGRP"), 1}, {QStringLiteral("KDAVKMJK"), false},
                   {QStringLiteral("VITAVKKO"), 40}, {QStringLiteral("ANTDEKLVKO"), 60}};
    TListCatalogues cat;
    // Sorts the ids by first letter: the controls K0 to K2 get 3000 and the prefixed feed ids
    // 2001. A new control id must therefore start with K.
    cat.ParamType = [](const QString &id) { return id.startsWith(QLatin1String("K")) ? 3000 : 2001; };
    TReportJobChoices c;
    c.ReportId = 0;
    for (int f = 0; f < 8; ++f) {
        const QString id = QStringLiteral("001-%1-001").arg(f + 1, 4, 10, QLatin1Char('0'));
        cat.Feeds.insert(id, {QStringLiteral("Foder %1").arg(f), 30.0 + f});
        // The chosen parameters carry the prefix 1_ before the feed id, whereas the catalogue and
        // the column data use the bare id.
        c.ReportParams << QStringLiteral("1_") + id;
    }
    for (int k = 0; k < 3; ++k) {
        const QString id = QStringLiteral("K%1").arg(k);
        cat.Params.insert(id, {QStringLiteral("Kontroll %1").arg(k), QStringLiteral("g"), 1});
        c.ReportParams << id;
    }
    for (int col = 1; col <= 11; ++col) {
        TRationListColumnData &k = data.Columns[col];
        // Columns 1 to 4 fall in category 1, 5 to 8 in category 2, and 9, 10 and 11 in categories
        // 3, 4 and 5.
        const int category = col <= 4 ? 1 : col <= 8 ? 2 : col == 9 ? 3 : col == 10 ? 4 : 5;
        k.Row = {{QStringLiteral("IDQLMSTK"), col}, {QStringLiteral("IDFSTTYP"), category}};
        for (int n = 1; n <= 6; ++n) {
            // Only columns 1 to 9 get yield levels, 20 to 45 in steps of 5; the yields
            // interpolated further down span the same range.
            if (category <= 3)
                k.Row.insert(QStringLiteral("VIAVK%1").arg(n), 15 + 5 * n);
            k.Row.insert(QStringLiteral("KDOPTTYP%1").arg(n), 2);
            k.Row.insert(QStringLiteral("KDOPTSTA%1").arg(n), 0);
        }
        for (int f = 0; f < 8; ++f) {
            QVariantMap feed;
            for (int n = 1; n <= 6; ++n)
                feed.insert(QStringLiteral("VIGIVA%1").arg(n), 1.0 + f + n);
            k.Feeds.insert(QStringLiteral("001-%1-001").arg(f + 1, 4, 10, QLatin1Char('0')), feed);
        }
        for (int kk = 0; kk < 3; ++kk) {
            QVariantMap control;
            for (int n = 1; n <= 6; ++n)
                control.insert(QStringLiteral("FKVARDE%1").arg(n), 100.0 + n);
            k.Controls.insert(QStringLiteral("K%1").arg(kk), control);
        }
    }
    // The amounts lie on the straight line through the levels' own: feed 0 has 2 at yield 20 and 3
    // at yield 25, so yield 22 gives 2.4. Changing the levels or VIGIVA above means changing this
    // formula.
    for (int y = 20; y <= 45; ++y)
        for (int f = 0; f < 8; ++f) {
            // Indexed directly by column number, so entry 0 stays empty and ten entries cover the
            // nine columns with levels.
            std::array<QVariant, 10> a;
            for (int col = 1; col <= 9; ++col)
                a[col] = 1.0 + f + (y - 15) / 5.0;
            data.Interpolated.insert({y, QStringLiteral("001-%1-001").arg(f + 1, 4, 10, QLatin1Char('0'))}, a);
        }
    // Eleven positions counted from 0, although data.Columns is keyed from 1.
    for (int i = 0; i <= 10; ++i)
        c.SelectedColumns << i;
    int pages = 0;
    for (auto _ : state) {
        TRationListLayout layout(c, data, cat, TReportPageSettings{}, true);
        pages = writeList(layout);
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RationListInterpolated11)->Unit(benchmark::kMillisecond);

} // namespace
