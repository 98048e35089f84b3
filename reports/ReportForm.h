#pragma once
// What every report form shares with the print centre: a small modal status
// window ("Utskriftstatus", label "Skrivarstatus", a Cancel button) with a
// printer output and a report-file output set up alike, which prints the whole
// report on its first activation, closes itself by its timer and returns 1
// when the job ran to its end or 2 when the user aborted it; and the output
// phase after a job (PDF beside the report file or saved where the user says,
// or the preview), which ends by deleting the report file.

#include "platform/report/ReportOutputs.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The print centre's choices a report form reads.
struct TReportJobChoices {
    int GroupId = 0;
    int ReportId = -1;
    bool CreatePdf = false;   // "Skapa &PDF-fil"
    bool Preview = false;     // "&Förhandsgranska": write the report file instead of printing
    bool Landscape = false;   // "&Liggande utskrift"
    bool Shade = false;       // "Skugg&ning varannan rad"
    bool PrePage = false;     // "Skriv f&örsättsblad"
    int FontSize = 0;         // KDTYPSN, 0 when empty
    int ColumnMargin = 0;     // KDKOLMARG, 0 when empty
};

class TReportForm : public QDialog {
    Q_OBJECT
public:
    // reportFile: the data folder's "RPFIL.RPT".
    TReportForm(const QString &reportFile, QWidget *parent = nullptr);
    ~TReportForm() override;

    static constexpr int ResultDone = 1;
    static constexpr int ResultAborted = 2;

    TReportJobChoices Choices;
    platform::report::ReportPrinter ReportPrinter1;
    platform::report::ReportFiler ReportFiler1;
    QLabel *Label1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer *Timer1 = nullptr;

    // The output of the job: the report file when preview or PDF is chosen,
    // else the printer.
    platform::report::BaseReport &Report();
    // Prints the whole report now and starts the close timer; returns the
    // result the window closes with.
    int RunJob();
    bool JobAborted() const { return aborted_; }
    // The Cancel button: aborts the job.
    void BitBtn1Click();

protected:
    // Binds the report's events (the form's ReportBeforePrint, ReportPrint,
    // page header ...); RunJob then runs the report.
    virtual void BindReport(platform::report::BaseReport &report) = 0;
    void showEvent(QShowEvent *event) override;

private:
    bool activated_ = false;
    bool aborted_ = false;
};

// The report file's PDF: its path with the first ".RPT" replaced by ".PDF"
// (case ignored).
QString PdfFileFor(const QString &reportFile);

// The windows and the shell the output phase reaches; tests script them.
struct TReportOutputUi {
    // The save dialog "Spara PDF-fil som" (default extension "pdf"); empty when cancelled.
    std::function<QString()> askPdfFileName;
    // Opens a file with the desktop's viewer.
    std::function<void(const QString &)> openFile;
    // An information message with an OK button.
    std::function<void(const QString &)> showInfo;
    // The print centre's preview of the report file.
    std::function<void()> showPreview;
};

// After a job that returned `printed`: with PDF chosen, the report file is
// turned into a PDF (beside it and opened when preview is also chosen, else
// where the user saves it); otherwise with preview chosen the preview is
// shown. The report file is deleted at the end in every case.
void RunReportOutput(const QString &reportFile, bool createPdf, bool preview, bool printed, const TReportOutputUi &ui);
