#pragma once
// The report system: one print job of a code-driven report with the set-up
// window first, a status window while it runs and the preview afterwards.
// Forms that print plain line lists use it; the windows are reached through
// `ReportSystemUi`, which tests replace so that nothing waits on a modal
// window.

#include "platform/report/BaseReport.h"
#include "platform/report/BvlSetupForm.h"

#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace platform::report {

class ReportSystem;

struct ReportSystemOptions {
    QString setupTitle = QStringLiteral("Utskriftsalternativ");
    QString statusTitle = QStringLiteral("Utskriftstatus");
    QString previewTitle = QStringLiteral("Förhandsgranska");
    SetupChoices choices;           // copies, collate, duplex, printer, preview, printer set-up; no file
    bool allowSetup = true;         // show the set-up window first
    bool showStatus = true;
    bool waitForConfirmation = false;
    bool modalPreview = true;
    bool allowPrintFromPreview = true;
    QString statusFormatFile = QStringLiteral("Skapar sidan %p");
    QString statusFormatPrinter = QStringLiteral("Skriver sidan %p");
    QString jobTitle = QStringLiteral("ReportPrinter Report");
    double previewZoom = 100;
};

class ReportSystemUi {
public:
    virtual ~ReportSystemUi() = default;
    // Modal set-up; false counts as an abort.
    virtual bool Setup(ReportSystem &system, BvlSetupLogic &logic) = 0;
    virtual void StatusStart(ReportSystem &system, std::function<void()> onCancel) = 0;
    virtual void StatusShow(const QString &text) = 0;
    virtual void StatusWaitForConfirmation() = 0;
    virtual void StatusEnd() = 0;
    virtual void Preview(ReportSystem &system, const ReportDocument &doc) = 0;
};

// The program's own windows: "Skriv ut", "Utskriftsstatus", "Förhandsgranska".
class WidgetReportSystemUi : public ReportSystemUi {
public:
    explicit WidgetReportSystemUi(QWidget *parent = nullptr) : parent_(parent) {}
    ~WidgetReportSystemUi() override;
    bool Setup(ReportSystem &system, BvlSetupLogic &logic) override;
    void StatusStart(ReportSystem &system, std::function<void()> onCancel) override;
    void StatusShow(const QString &text) override;
    void StatusWaitForConfirmation() override;
    void StatusEnd() override;
    void Preview(ReportSystem &system, const ReportDocument &doc) override;

private:
    QWidget *parent_;
    class TKtoStatusForm *status_ = nullptr;
};

class ReportSystem {
public:
    ReportSystem();
    ~ReportSystem();

    ReportSystemOptions options;
    BaseReport::Event OnBeforePrint;
    BaseReport::Event OnPrint;
    BaseReport::Event OnPrintHeader;
    BaseReport::Event OnPrintFooter;
    BaseReport::Event OnAfterPrint;
    // Called on the printer before a printer job (tests point it at a PDF file).
    std::function<void(QPrinter &)> configurePrinter;

    // Null: the widget windows with `parent`.
    void SetUi(ReportSystemUi *ui) { ui_ = ui; }
    void SetParent(QWidget *parent) { parent_ = parent; }
    // Portrait geometry for file and preview output (tests); unset: the
    // default printer's.
    void SetPortraitGeometry(const PageGeometry &g) { geometry_ = g; hasGeometry_ = true; }

    // Runs the job; true when it ran to its end.
    bool Execute();
    Destination LastDestination() const { return last_; }
    bool Aborted() const { return aborted_; }

private:
    void bind(BaseReport &r);

    ReportSystemUi *ui_ = nullptr;
    QWidget *parent_ = nullptr;
    PageGeometry geometry_;
    bool hasGeometry_ = false;
    Destination last_ = Destination::Printer;
    bool aborted_ = false;
};

// Prints text lines through a report system (margins in mm, by default left
// 15, top 8 and bottom 12), a new page whenever no line is left.
bool PrintStringList(ReportSystem &system, const QStringList &lines, double marginLeft = 15, double marginTop = 8,
                     double marginBottom = 12);

} // namespace platform::report
