/*
 * Runs a report job behind a modal status window and then deals with the report file the job
 * leaves. The first show event queues RunJob, which applies the choices to the output picked by
 * Report(), lets the derived form bind its events, wraps two of them and executes the report. A
 * one-second timer then closes the dialog, while a form that printed nothing closes at once.
 * Choices must be filled in before the window is shown, because the job reads them as soon as it
 * starts. RunReportOutput is a separate step for after the dialog and owns the deletion of the
 * file.
 */
#include "reports/ReportForm.h"

#include "platform/dataset/Collation.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/WaitCursor.h"
#include "reports/PReport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform::report;

TReportForm::TReportForm(const QString &reportFile, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Utskriftstatus"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Skrivarstatus"), this);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1, 1);
    BitBtn1 = new QPushButton(QStringLiteral("Avbryt"), this);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    connect(BitBtn1, &QPushButton::clicked, this, &TReportForm::BitBtn1Click);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    // aborted_ is read when the timer fires, so the dialog's result follows the state at closing
    // time, not the state when the timer was started.
    connect(Timer1, &QTimer::timeout, this, [this] {
        printing_.reset();
        done(aborted_ ? ResultAborted : ResultDone);
    });

    // Both outputs are prepared here because Choices is still at its defaults; which of them is
    // used is settled later by Report().
    for (BaseReport *r : {static_cast<BaseReport *>(&ReportPrinter1), static_cast<BaseReport *>(&ReportFiler1)}) {
        r->SetMarginLeft(15);
        r->SetMarginRight(10);
        r->SetMarginTop(10);
        r->SetMarginBottom(10);
        r->SetTitle(QStringLiteral("Moskelvard Rapport"));
        r->SetStatusFormat(QStringLiteral("Skriver sidan %p"));
        r->OnStatus = [this](const QString &text) {
            Label1->setText(text);
            // Execute() runs inside RunJob on the GUI thread, so without this call the label would
            // not repaint and a click on Cancel would wait until the job was over.
            QApplication::processEvents();
        };
    }
    ReportFiler1.SetFileName(reportFile);
}

// Defined here because the header only forward-declares WaitCursor, and the unique_ptr needs the
// complete type to destroy it.
TReportForm::~TReportForm() = default;

BaseReport &TReportForm::Report()
{
    if (Choices.Preview || Choices.CreatePdf)
        return ReportFiler1;
    return ReportPrinter1;
}

int TReportForm::RunJob()
{
    // An empty column spacing takes the layout's default.
    Choices.ColumnMargin = ReportColumnMargin(Choices.ColumnMargin);
    BaseReport &r = Report();
    const auto orientation = Choices.Landscape ? Orientation::Landscape : Orientation::Portrait;
    r.SetOrientation(orientation);
    ReportPrinter1.Printer().setPageOrientation(Choices.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Binding must come before the two wrappers below: they copy the handlers the form has set and
    // call them. A form that assigned OnNewPage or OnBeforePrint later would drop the wrapper.
    BindReport(r);
    // Every new page shows its number in the status window, whose events
    // (the Cancel button among them) get through there.
    auto newPage = r.OnNewPage;
    r.OnNewPage = [newPage](BaseReport &rep) {
        if (newPage)
            newPage(rep);
        rep.UpdateStatus();
    };
    // The margins never lie inside the device's unprintable borders.
    auto before = r.OnBeforePrint;
    // The margins are widened before the form's own handler runs, so that it lays out with the
    // final values. A left margin of 15 with an unprintable border of 18 becomes 18; with a border
    // of 5 it stays 15.
    r.OnBeforePrint = [before](BaseReport &rep) {
        if (rep.LeftWaste() > rep.MarginLeft())
            rep.SetMarginLeft(rep.LeftWaste());
        if (rep.RightWaste() > rep.MarginRight())
            rep.SetMarginRight(rep.RightWaste());
        if (before)
            before(rep);
    };
    try {
        // The form may already have called SetNothingPrinted() while binding; the report is then
        // not started at all.
        if (!nothingPrinted_) {
            printing_ = std::make_unique<platform::ui::WaitCursor>();
            r.Execute();
        }
        // nothingPrinted_ is tested again because a handler can set it during Execute(); taking
        // r.Aborted() alone would overwrite the aborted_ that SetNothingPrinted() set.
        aborted_ = r.Aborted() || nothingPrinted_;
    } catch (...) {
        printing_.reset();   // the error's message shows the normal cursor
        aborted_ = true;
        // The window still has to close after an error, and with aborted_ set the timer closes it
        // with ResultAborted.
        Timer1->start();
        throw;
    }
    if (nothingPrinted_) {
        // the form has told why nothing is printed: its status window goes at once, so that no
        // modal window lingers in front of the print centre and takes the user's next click
        printing_.reset();
        done(ResultAborted);
        return ResultAborted;
    }
    r.SetStatusFormat(aborted_ ? QStringLiteral("\\rRapporten avbruten!") : QStringLiteral("\\rRapporten klar!"));
    r.UpdateStatus();
    Timer1->start();
    return aborted_ ? ResultAborted : ResultDone;
}

// Only requests the abort; RunJob learns of it through r.Aborted() once Execute() has returned,
// and sets the final text and starts the timer there.
void TReportForm::BitBtn1Click()
{
    Report().Abort();
    Report().SetStatusFormat(QStringLiteral("Rapportutskrift avbruten!"));
    Label1->setText(QStringLiteral("Rapportutskrift avbruten!"));
}

void TReportForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    // The zero delay lets the show event finish first, since RunJob processes events itself and
    // may close the dialog. activated_ keeps a later show from starting a second job.
    QTimer::singleShot(0, this, [this] { RunJob(); });
}

QString UrvalTextMax() { return QString(12, QChar(0xFFFF)); }

// The sentinel is matched by equality before any collation, because a language's sort order need
// not place U+FFFF last. Two sentinels compare equal, so the result stays consistent when the name
// is the sentinel too.
int UrvalTextCompare(const QString &name, const QString &bound)
{
    static const QString max = UrvalTextMax();
    if (bound == max)
        return name == max ? 0 : -1;
    if (name == max)
        return 1;
    return platform::ds::detail::CompareText(name, bound, true);
}

// Both bounds are inclusive. With the sentinel as the upper bound, only the lower one restricts
// the names.
bool UrvalTextInRange(const TUrvalRow &row, const QString &name)
{
    return UrvalTextCompare(name, row.Low.Text) >= 0 && UrvalTextCompare(name, row.High.Text) <= 0;
}

QString TReportJobChoices::UrvalDescriptions() const
{
    QString text;
    for (const TUrvalRow &row : Urval)
        if (row.Active)
            text += QLatin1Char(' ') + row.Description;
    return text;
}

QString PdfFileFor(const QString &reportFile)
{
    QString pdf = reportFile;
    const qsizetype at = pdf.indexOf(QStringLiteral(".RPT"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        pdf.replace(at, 4, QStringLiteral(".PDF"));
    return pdf;
}

void RunReportOutput(const QString &reportFile, bool createPdf, bool preview, bool printed, const TReportOutputUi &ui)
{
    // The destructor deletes the file on every way out, also when loading or rendering throws.
    struct RemoveReportFile {
        const QString &file;
        ~RemoveReportFile()
        {
            if (QFile::exists(file))
                QFile::remove(file);
        }
    } cleanup{reportFile};

    // PDF takes precedence over the preview; when both are chosen, preview only decides that the
    // PDF goes beside the report file and is opened.
    if (createPdf && printed) {
        if (!QFile::exists(reportFile)) {
            if (ui.showInfo)
                ui.showInfo(QStringLiteral("Rapportfil saknas!"));
            printed = false;
        }
        if (printed) {
            const ReportDocument doc = ReportDocument::load(reportFile);
            if (preview) {
                const QString pdf = PdfFileFor(reportFile);
                renderToPdf(doc, pdf);
                if (ui.openFile)
                    ui.openFile(pdf);
            } else {
                // A missing callback counts as a cancelled dialog: the name is empty and no PDF is
                // written.
                const QString name = ui.askPdfFileName ? ui.askPdfFileName() : QString();
                if (!name.isEmpty()) {
                    renderToPdf(doc, name);
                    if (ui.showInfo)
                        ui.showInfo(QStringLiteral("Acrobat reader fil skapad med namnet: ") + name);
                }
            }
        }
    } else if (preview && printed) {
        // The report file is deleted as soon as this function returns, so showPreview must be
        // finished with it by then.
        if (QFile::exists(reportFile) && ui.showPreview)
            ui.showPreview();
    }
}
