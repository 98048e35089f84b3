// Speed of the report platform on a 50-page tabular report: writing the
// report file, rendering it to PDF, and opening it in the preview.
#include "platform/report/ReportOutputs.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRender.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::report;

namespace {

// Generates a tabular report into a temporary folder and times the writing, the PDF rendering and
// the preview on it. All benchmarks use the same report file, and those that read it write it anew
// before their loop, so each can be run alone and in any order. The folder is a function static,
// made at first use and removed when the process ends.
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString reportFile() { return tempDir().filePath(QStringLiteral("RPFIL.RPT")); }

// Writes a tabular report of 50 pages: page header, eight columns, shaded
// alternate rows, page breaks by the lines left.
int writeTabularReport(const QString &file)
{
    ReportFiler r;
    r.SetPortraitGeometry({});
    r.SetFileName(file);
    r.SetMarginLeft(15);
    r.SetMarginRight(10);
    r.SetMarginTop(10);
    r.SetMarginBottom(10);
    int rows = 0;
    // The parameter hides the outer r. The header also sets the font and tab stops that the rows
    // printed after it depend on.
    r.OnPrintHeader = [](BaseReport &r) {
        r.SetFont(QStringLiteral("Arial"), 9);
        r.Home();
        r.PrintLeft(QStringLiteral("Gården Åkerö"), r.LeftWaste());
        r.PrintRight(QStringLiteral("Sida %1").arg(r.CurrentPage()), r.PageWidth() - r.RightWaste() - 2);
        r.NewLine();
        r.GotoXY(r.MarginLeft(), r.MarginTop() + 15);
        r.SetFont(QStringLiteral("Arial"), 16);
        r.PrintCenter(QStringLiteral("Foderlista"), r.PageWidth() / 2);
        r.NewLine();
        r.SetFont(QStringLiteral("Arial"), 9);
        // Old stops are cleared first, or each page would add eight more. One stop of 45 and seven
        // of 18 make a table 171 wide, one stop for each tab character in the title line and in
        // the rows.
        r.ClearTabs();
        r.SetTab(NA, Justify::Left, 45, 0, BoxLineNone, 0);
        for (int c = 0; c < 7; ++c)
            r.SetTab(NA, Justify::Right, 18, 1, BoxLineNone, 0);
        r.SetBold(true);
        r.Print(QStringLiteral("\tFodermedel\tkg ts\tkg/dag\tMJ\tg AAT\tg PBV\töre/kg\tSumma"));
        r.NewLine();
        r.SetBold(false);
    };
    r.OnPrint = [&](BaseReport &r) {
        // Runs until page 50 has fewer than two lines left. On earlier pages the same shortage
        // starts a new page instead, so the loop never asks for page 51.
        for (int i = 0; r.CurrentPage() < 50 || r.LinesLeft() >= 2; ++i) {
            if (r.LinesLeft() < 2)
                r.NewPage();
            r.SetTabShade(i % 2 == 0 ? 5 : 0);
            r.Print(QStringLiteral("\tEnsilage vall %1\t%2\t%3\t%4\t%5\t%6\t%7\t%8")
                        .arg(i)
                        .arg(20.5 + i % 7, 0, 'f', 1)
                        .arg(1.25 * (i % 9), 0, 'f', 2)
                        .arg(11.2, 0, 'f', 1)
                        .arg(80 + i % 13)
                        .arg(-10 + i % 21)
                        .arg(150 + i % 40)
                        .arg(1000 + i));
            r.Tab();
            r.NewLine();
            // Shading is set back after each row so that it does not carry over to a page header
            // printed before the next one.
            r.SetTabShade(0);
            ++rows;
        }
    };
    // Both handlers must be set before this call. The row handler refers to a local variable,
    // which is still alive because the report runs inside this function.
    r.Execute();
    return r.Document().pageCount();
}

void BM_WriteReportFile(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state)
        pages = writeTabularReport(reportFile());
    state.counters["pages"] = pages;
}
BENCHMARK(BM_WriteReportFile)->Unit(benchmark::kMillisecond);

void BM_RenderPdf(benchmark::State &state)
{
    writeTabularReport(reportFile());
    const ReportDocument doc = ReportDocument::load(reportFile());
    const QString pdf = tempDir().filePath(QStringLiteral("RPFIL.PDF"));
    for (auto _ : state)
        renderToPdf(doc, pdf);
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(BM_RenderPdf)->Unit(benchmark::kMillisecond);

void BM_OpenPreview(benchmark::State &state)
{
    writeTabularReport(reportFile());
    for (auto _ : state) {
        // The window is created inside the loop, so its construction counts towards the time of
        // opening.
        ReportPreview view;
        view.resize(1200, 900);
        view.LoadFile(reportFile());
        benchmark::DoNotOptimize(view.PageImage());
    }
}
BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMillisecond);

void BM_PreviewPageTurn(benchmark::State &state)
{
    writeTabularReport(reportFile());
    ReportPreview view;
    view.resize(1200, 900);
    view.LoadFile(reportFile());
    int page = 1;
    for (auto _ : state) {
        // Goes round the pages: 1 to 2, and with 50 pages from 50 back to 1. The first page drawn
        // in the loop is thus page 2.
        page = page % view.PageCount() + 1;
        view.SetPage(page);
        benchmark::DoNotOptimize(view.PageImage());
    }
}
BENCHMARK(BM_PreviewPageTurn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is made, so it has to be set before that.
    // No display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
