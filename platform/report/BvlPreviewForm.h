#pragma once
// "Förhandsgranska": the preview of a finished report with paging, zoom,
// printing (through "Skriv ut" in preview-printing mode) and saving as our
// report file or as PDF. `BvlPreviewLogic` holds the rules of its edits and
// keys; the window maps widgets and keys onto the preview.

#include "platform/report/BvlSetupForm.h"
#include "platform/report/ReportPreview.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QAction;
class QPrinter;

namespace platform::report {

class BvlPreviewLogic {
public:
    // What a typed character does in the window and its two edits.
    enum class CharCommand { Pass, Drop, Close, ZoomIn, ZoomOut, FirstPage, LastPage, FitPage, FitWidth, NextPage, PrevPage };
    static CharCommand commandForChar(QChar c);

    // The zoom edit keeps at most one decimal: the text a key would leave.
    static bool zoomTextAllowed(const QString &resultingText);
    static std::optional<double> parseZoom(const QString &text);
    // The page edit refuses "."; a valid page number is a whole number.
    static std::optional<int> parsePage(const QString &text);
    // "Gå till sida": a number of 0 or more; clamped to the pages there are.
    // Returns the page to show, or nothing when the text is no number or the
    // page is the current one.
    static std::optional<int> goToPage(const QString &text, int current, int pageCount);

    static QString pageCountText(int pageCount);       // "av N"
    static QString statusText(int page, int pageCount); // "Sidan n av N"
    static QString zoomText(double zoom);              // one decimal
    static QString saveFilter();                       // report file, then PDF
};

// How printing from the preview goes: whether it is allowed, whether the
// set-up window comes first, what it offers, and the printer to use (tests
// point it at a PDF file).
struct PreviewPrintSettings {
    bool allowPrint = true;
    bool allowSetup = true;
    SetupChoices choices;
    std::function<void(QPrinter &)> configurePrinter;
    // Runs the set-up window; replaced in tests. Default: TBvlSetupForm modal.
    std::function<bool(BvlSetupLogic &)> runSetup;
};

class TBvlPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TBvlPreviewForm(QWidget *parent = nullptr);

    ReportPreview *Preview() const { return preview_; }
    PreviewPrintSettings &PrintSettings() { return print_; }
    // The help shown by F1 and "&Förhandsgranska".
    std::function<void()> onHelp;

    // Starts the preview on a document unless it is running.
    void StartPreview(const ReportDocument &doc);
    // Stops the preview, reads the report file, restarts; the caption becomes
    // the application title, " - [ ", the file name and " ]".
    void OpenReportFile(const QString &fileName);

    // Save as: filter 0 writes the report file unchanged, filter 1 renders PDF.
    void SaveAs(const QString &fileName, int filterIndex);
    // Print: set-up first when allowed; returns the passes printed (0 when
    // cancelled or not allowed).
    int PrintReport();

    // Typed character handling (also used by the edits); true when consumed.
    bool HandleChar(QChar c);
    // Navigation and scroll keys; true when consumed.
    bool HandleKey(int key, Qt::KeyboardModifiers mods);
    void GoToPageDialog();
    bool CloseFlag() const { return closed_; }
    void ClearCloseFlag() { closed_ = false; }

    QLineEdit *ZoomEdit() const { return zoomEdit_; }
    QLineEdit *PageEdit() const { return pageEdit_; }
    QString StatusBarText() const;
    QString PageCountLabel() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void onPageChanged();
    void onZoomChanged();
    void applyZoomEdit();
    void applyPageEdit();
    void updateCommands();
    void saveDialog();
    void selectEdits();

    ReportPreview *preview_ = nullptr;
    QLineEdit *zoomEdit_ = nullptr;
    QLineEdit *pageEdit_ = nullptr;
    QLabel *pageCount_ = nullptr;
    QStatusBar *status_ = nullptr;
    QList<QAction *> runningActions_; // print, save, zoom
    QList<QAction *> pageActions_;
    QAction *first_ = nullptr, *prev_ = nullptr, *next_ = nullptr, *last_ = nullptr;
    QString fileName_;
    PreviewPrintSettings print_;
    bool closed_ = false;
};

} // namespace platform::report
