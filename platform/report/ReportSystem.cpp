/*
 * Runs a report job from set-up window to finished output. ReportSystem::Execute picks the
 * destination, builds a printer or filer report, gives it the caller's event handlers and runs it,
 * then writes a PDF or opens the preview if that was chosen. Windows are reached through a
 * ReportSystemUi, either the one the caller set or a widget version made for the call. Cancelling
 * in the status window aborts the running report, which works because each status text also
 * processes pending events.
 */
#include "platform/report/ReportSystem.h"

#include "platform/core/Exceptions.h"
#include "platform/report/BvlPreviewForm.h"
#include "platform/report/KtoStatusForm.h"
#include "platform/report/ReportOutputs.h"
#include "platform/report/ReportRender.h"

#include <QApplication>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>

namespace platform::report {

// ---------------------------------------------------------------- widget windows

WidgetReportSystemUi::~WidgetReportSystemUi() { delete status_; }

bool WidgetReportSystemUi::Setup(ReportSystem &system, BvlSetupLogic &logic)
{
    TBvlSetupForm form(logic, parent_);
    form.setWindowTitle(system.options.setupTitle);
    return form.exec() == QDialog::Accepted;
}

void WidgetReportSystemUi::StatusStart(ReportSystem &system, std::function<void()> onCancel)
{
    // A window left from an earlier start is removed first, so at most one is open.
    delete status_;
    status_ = new TKtoStatusForm(parent_);
    status_->setWindowTitle(system.options.statusTitle);
    status_->onCancel = std::move(onCancel);
    status_->SetCancelButton();
    status_->show();
}

void WidgetReportSystemUi::StatusShow(const QString &text)
{
    if (!status_)
        return;
    status_->SetStatusText(text);
    // The report runs without returning to the event loop, so this is where the status window gets
    // repainted and a click on Cancel reaches the report.
    QApplication::processEvents();
}

void WidgetReportSystemUi::StatusWaitForConfirmation()
{
    if (status_)
        status_->WaitForConfirmation();
}

void WidgetReportSystemUi::StatusEnd()
{
    delete status_;
    // Cleared so that later status calls do nothing and the destructor does not delete the window
    // twice.
    status_ = nullptr;
}

// Returns after the window is done with in both modes, so Execute does not go on while the preview
// is open.
void WidgetReportSystemUi::Preview(ReportSystem &system, const ReportDocument &doc)
{
    auto *form = new TBvlPreviewForm(parent_);
    // A modal window is deleted by hand after exec, so it must not also delete itself on closing;
    // a modeless one does.
    form->setAttribute(Qt::WA_DeleteOnClose, !system.options.modalPreview);
    form->setWindowTitle(system.options.previewTitle);
    form->Preview()->SetZoomFactor(system.options.previewZoom);
    PreviewPrintSettings &print = form->PrintSettings();
    print.allowPrint = system.options.allowPrintFromPreview;
    print.allowSetup = system.options.allowSetup;
    print.choices = system.options.choices;
    print.configurePrinter = system.configurePrinter;
    form->StartPreview(doc);
    if (system.options.modalPreview) {
        form->exec();
        delete form;
        return;
    }
    // Modeless: wait until the window closes.
    form->ClearCloseFlag();
    form->show();
    // The window may be destroyed while events are processed. The guarded pointer then turns null
    // and ends the loop, while the close flag ends it if the window still exists. Waiting for more
    // events keeps the loop from spinning.
    QPointer<TBvlPreviewForm> guard(form);
    while (guard && !guard->CloseFlag())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// ---------------------------------------------------------------- the job

ReportSystem::ReportSystem() = default;
ReportSystem::~ReportSystem() = default;

// Copies the handlers as they are now, empty ones included; later changes to the system do not
// reach this report. Without a geometry set here the report keeps its own.
void ReportSystem::bind(BaseReport &r)
{
    r.SetTitle(options.jobTitle);
    r.OnBeforePrint = OnBeforePrint;
    r.OnPrint = OnPrint;
    r.OnPrintHeader = OnPrintHeader;
    r.OnPrintFooter = OnPrintFooter;
    r.OnAfterPrint = OnAfterPrint;
    if (hasGeometry_)
        r.SetPortraitGeometry(geometry_);
}

// False means that the set-up window was cancelled or the report aborted, and Aborted is then
// true. Exceptions from the report are passed on.
bool ReportSystem::Execute()
{
    aborted_ = false;
    WidgetReportSystemUi widgets(parent_);
    ReportSystemUi &ui = ui_ ? *ui_ : widgets;

    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    bool hasPrinter = !info.isNull();
    QString printerName = info.printerName();
    if (configurePrinter) {
        // A trial printer is configured just to learn whether it is valid and what to call it in
        // the set-up. Output to a file may have no printer name, so the file name stands in.
        QPrinter probe;
        configurePrinter(probe);
        hasPrinter = probe.isValid();
        printerName = probe.printerName().isEmpty() ? probe.outputFileName() : probe.printerName();
    }
    BvlSetupLogic logic(BvlSetupLogic::Mode::ReportSetup, options.choices, hasPrinter, printerName, QString(), 0);
    if (options.allowSetup) {
        if (!ui.Setup(*this, logic)) {
            aborted_ = true;
            return false;
        }
    }
    // When set-up is not allowed, this is the destination the logic starts with.
    last_ = logic.destination;

    std::unique_ptr<BaseReport> report;
    ReportFiler *filer = nullptr;
    if (last_ == Destination::Printer) {
        auto printer = std::make_unique<ReportPrinter>();
        // Runs before the choices are applied, so copies, collation and duplex from the set-up
        // override it, while choices that are not allowed keep what it configured.
        if (configurePrinter)
            configurePrinter(printer->Printer());
        if (options.choices.allowCopies)
            printer->Printer().setCopyCount(logic.copies);
        if (options.choices.allowCollate)
            printer->Printer().setCollateCopies(logic.collate);
        if (options.choices.allowDuplex)
            printer->Printer().setDuplex(logic.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
        printer->SetStatusFormat(options.statusFormatPrinter);
        report = std::move(printer);
    } else {
        auto f = std::make_unique<ReportFiler>();
        // Format 0 is written by the filer itself and needs the name before the run. Format 1 is
        // rendered from the filer's document afterwards.
        if (last_ == Destination::File && logic.format == 0)
            f->SetFileName(logic.resultFileName());
        f->SetStatusFormat(options.statusFormatFile);
        filer = f.get();
        report = std::move(f);
    }
    bind(*report);
    BaseReport *r = report.get();
    if (options.showStatus) {
        // The handlers hold a plain pointer to the report and a reference to the user interface;
        // both outlive the run because they belong to this call or to the caller.
        ui.StatusStart(*this, [r] { r->Abort(); });
        r->OnStatus = [&ui](const QString &text) { ui.StatusShow(text); };
        // The existing handler is kept and called first, then the status is refreshed for the new
        // page. It may be empty, and calling an empty std::function throws, hence the check.
        auto userNewPage = r->OnNewPage;
        r->OnNewPage = [userNewPage](BaseReport &rep) {
            if (userNewPage)
                userNewPage(rep);
            rep.UpdateStatus();
        };
    }
    try {
        r->Execute();
    } catch (...) {
        // Closes the status window before passing the error on; a user interface set by the caller
        // would otherwise get no StatusEnd.
        if (options.showStatus)
            ui.StatusEnd();
        throw;
    }
    aborted_ = r->Aborted();
    if (options.showStatus) {
        if (options.waitForConfirmation && !aborted_)
            ui.StatusWaitForConfirmation();
        ui.StatusEnd();
    }
    // Leaves before the PDF and preview steps, so an aborted job produces neither.
    if (aborted_)
        return false;
    if (filer && last_ == Destination::File && logic.format == 1)
        renderToPdf(filer->Document(), logic.resultFileName());
    if (filer && last_ == Destination::Preview)
        ui.Preview(*this, filer->Document());
    return true;
}

// Replaces the system's OnBeforePrint and OnPrint, which stay set after the call; the other
// handlers and the options apply as they are. The handlers keep their own copies of the lines and
// margins.
bool PrintStringList(ReportSystem &system, const QStringList &lines, double marginLeft, double marginTop,
                     double marginBottom)
{
    system.OnBeforePrint = [=](BaseReport &r) {
        r.SetMarginLeft(marginLeft);
        r.SetMarginTop(marginTop);
        r.SetMarginBottom(marginBottom);
    };
    system.OnPrint = [lines](BaseReport &r) {
        for (const QString &line : lines) {
            // Tested before each line rather than after, so lines that exactly fill a page do not
            // leave an empty one behind.
            if (r.LinesLeft() == 0)
                r.NewPage();
            r.PrintLn(line);
        }
    };
    return system.Execute();
}

} // namespace platform::report
