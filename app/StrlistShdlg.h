#pragma once
// A read-only list of text lines with "&Stäng" and a print button ("Skriv ut "):
// the messages collected during a ration calculation, the installation
// instructions after a NorFor software download.
//
//     TDlgShowStrlist dlg;
//     dlg.setWindowTitle(QStringLiteral("Felmeddelanden från beräkningen!"));
//     dlg.SetWidth(580);
//     dlg.SetLines(messages);
//     dlg.exec();
//
// Printing goes through the report platform, which installs a printer with
// SetStrlistPrinter; until one is installed the print button is disabled.

#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;

// One print run of the list: its lines in order on as many pages as they
// need, with the margins and the print-job texts of the window.
struct StrlistPrintJob {
    QString caption;                       // the window's caption
    QStringList lines;
    double leftMarginMm = 15;
    double topMarginMm = 8;
    double bottomMarginMm = 12;
    QString setupTitle = QStringLiteral("Utskriftsalternativ");
    QString statusTitle = QStringLiteral("Utskriftstatus");
    QString previewTitle = QStringLiteral("Förhandsgranska");
    QString fileStatusText = QStringLiteral("Skapar sidan %p");
    QString printerStatusText = QStringLiteral("Skriver sidan %p");
    QString jobTitle = QStringLiteral("ReportPrinter Report");
};
using StrlistPrinter = std::function<void(QWidget *owner, const StrlistPrintJob &job)>;
void SetStrlistPrinter(StrlistPrinter printer);
bool HasStrlistPrinter();

class TDlgShowStrlist : public QDialog {
    Q_OBJECT
public:
    explicit TDlgShowStrlist(QWidget *parent = nullptr);

    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    void AddLine(const QString &line);
    void SetWidth(int width);

    // The print job the print button runs.
    StrlistPrintJob PrintJob() const;
    void Print();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *PrintBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
