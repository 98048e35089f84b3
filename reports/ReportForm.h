#pragma once
// What every report form shares with the print centre: a small modal status
// window ("Utskriftstatus", label "Skrivarstatus", a Cancel button) with a
// printer output and a report-file output set up alike, which prints the whole
// report on its first activation, closes itself by its timer and returns 1
// when the job ran to its end or 2 when the user aborted it (a form that
// printed nothing after its own message closes at once with 2); and the output
// phase after a job (PDF beside the report file or saved where the user says,
// or the preview), which ends by deleting the report file.

#include "platform/report/ReportOutputs.h"

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace platform::ui {
class WaitCursor;
}

// One selection row ("Urval") of the print centre. Kind: 0 number, 1 date
// (Number holds the day count of the date), 2 text (at most 12 characters).
// After the print centre completed the rows, both bounds of every row hold
// valid values; Active and Description tell whether the row is printed.
struct TUrvalBound {
    quint8 Kind = 0;
    double Number = 0;
    QString Text;
};
struct TUrvalRow {
    quint8 Kind = 0;
    TUrvalBound Low;
    TUrvalBound High;
    QString Description;   // caption, a blank, the lower text, " - ", the upper text
    bool Active = false;
};

// The upper bound of an empty text row: twelve characters that compare above
// every name (Å, Ä and Ö included); UrvalTextCompare knows it.
QString UrvalTextMax();
// Compares a name with a text bound in the Swedish order without regard to
// case; the empty upper bound UrvalTextMax() lies above every name.
int UrvalTextCompare(const QString &name, const QString &bound);
// Whether a name lies within the text bounds of a row.
bool UrvalTextInRange(const TUrvalRow &row, const QString &name);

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
    int ColumnMargin = 0;     // KDKOLMARG, 0 when empty (a job then takes the layout's default)
    bool NotesRow = false;    // LANTRAD: a notes row per line

    // The chosen object: its id (-1 when none), and for a mixture its
    // formatted feedstuff id.
    int ObjectId = -1;
    QString SelectedMixtureFormattedId;
    bool ExtraOption = false;     // chkUrval: interpolated levels, or feeds up to 75 % DM in kg DM %
    int FeedAlternative = 0;      // line of "Fode&rstatsalternativ:" (0 "Alla")
    int FeedAlternativeId = 0;    // IDFSTGRP of that line (0 for "Alla")
    QString FeedFilter;           // the feed-kind filter of the feedstuff reports
    QString SortFields;           // the chosen sort line's field list
    QVariantMap BesVar;           // the herd settings row RV_BESVAR, by upper-case column name
    std::array<TUrvalRow, 5> Urval{};   // selection rows 1 to 5 at 0 to 4
    QStringList ReportParams;     // the report's PARAMIDs in SORTORDER
    QStringList ColumnCatalogue;  // the columns offered for the report
    QList<int> SelectedColumns;   // catalogue positions of the chosen columns, at most 121
    int SelectedColumnCount() const { return int(SelectedColumns.size()); }
    // Position of a catalogue entry among the chosen columns, -1 when not chosen.
    int SelectedColumnPos(int cataloguePosition) const { return int(SelectedColumns.indexOf(cataloguePosition)); }
    // The Description of every active row, each after a blank.
    QString UrvalDescriptions() const;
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
    // A form that stops after its own message (nothing to print, a missing
    // object) calls this: the window then closes at once with ResultAborted,
    // so that no "Rapportfil saknas!", preview or empty PDF follows.
    void SetNothingPrinted() { aborted_ = true; nothingPrinted_ = true; }
    bool NothingPrinted() const { return nothingPrinted_; }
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
    bool nothingPrinted_ = false;
    // The wait cursor of a job from its start until the window closes.
    std::unique_ptr<platform::ui::WaitCursor> printing_;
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
