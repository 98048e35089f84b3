/*
 * Prints the herd's notes as wrapped text inside a frame. BindReport settles the sizes and fonts
 * and hooks the print callbacks, which then share base_, the fonts and prePagePending_. That flag
 * carries the cover page: while it is set, the header leaves page 1 without a title, and
 * printNotes prints the cover, starts the next page and clears it.
 */
#include "reports/centre/KoUppRap.h"

#include "platform/sql/Connection.h"

using platform::report::BaseReport;

TKoUppRappForm::TKoUppRappForm(const QString &reportFile, platform::sql::Connection &herd,
                               const TReportPageSettings &pageSettings, QWidget *parent)
    : TReportForm(reportFile, parent), herd_(herd), pageSettings_(pageSettings)
{
}

// The callbacks capture this, so the form has to outlive the printing of the report.
void TKoUppRappForm::BindReport(BaseReport &report)
{
    base_ = ReportBaseSize(Choices.FontSize);
    textFont_ = {QStringLiteral("Arial"), base_, 0};
    titleFont_ = {QStringLiteral("Arial"), ScaledFontSize(base_, 16), 0};
    headingFont_ = {QStringLiteral("Arial"), base_, 1};
    prePagePending_ = Choices.PrePage;
    report.ClearTabs();
    report.OnBeforePrint = [](BaseReport &r) { InitReportStatus(r); };
    report.OnPrintHeader = [this](BaseReport &r) { printHeader(r); };
    report.OnPrint = [this](BaseReport &r) { printNotes(r); };
}

void TKoUppRappForm::printHeader(BaseReport &r)
{
    PrintPageHeader(r, base_, textFont_, prePagePending_, pageSettings_);
    if (prePagePending_ && r.CurrentPage() == 1)
        return;
    ApplyReportFont(r, titleFont_);
    r.PrintCenter(Title(), r.PageWidth() / 2);
    r.ClearTabs();
    r.SetYPos(r.YPos() + base_ * 10.0 / 9.0);
    ApplyReportFont(r, headingFont_);
    r.NewLine();
    r.NewLine();
    r.SetYPos(r.YPos() + base_ / 9.0);
    r.SetBold(false);
}

void TKoUppRappForm::printNotes(BaseReport &r)
{
    if (prePagePending_) {
        PrintCoverPage(r, Title(), base_, pageSettings_);
        r.NewPage();
        // Cleared only after NewPage, so a header printed during that call still finds it set; the
        // page number, no longer 1, is what lets the title through.
        prePagePending_ = false;
    }
    const QString notes = herd_.scalar(QStringLiteral("SELECT MEMO FROM rv_besvar")).toString();
    ApplyReportFont(r, textFont_);
    r.SetMarginLeft(10);
    const double y0 = r.YPos();
    r.NewLine();
    const double left = r.MarginLeft() + 5;
    const double right = r.SectionRight() - 15;
    // Empty or null notes give no lines, yet the frame below is still drawn.
    const QStringList lines = notes.isEmpty() ? QStringList() : r.WrapText(notes, right - left);
    for (const QString &line : lines) {
        if (r.Aborted())
            return;
        if (r.LinesLeft() < 1) {
            r.NewPage();
            ApplyReportFont(r, textFont_);
        }
        r.PrintLeft(line, left);
        r.NewLine();
    }
    FrameTop = y0;
    FrameBottom = r.YPos() + 5;
    r.Rectangle(r.MarginLeft(), y0, r.SectionRight(), FrameBottom);
}
