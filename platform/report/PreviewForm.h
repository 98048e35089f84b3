#pragma once
// "Förhandsgranska" of the print centre: shows the report file page by page,
// zooms, pages and prints it, and keeps its placement and zoom in the settings
// file (section `Utskrift`). The settings come through `ReportSettingsStore`,
// which the program fills from its settings object.

#include "platform/report/ReportPreview.h"

#include <QDialog>
#include <QRect>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPrinter;
class QToolButton;

namespace platform::report {

// The few INI values the report windows keep.
class ReportSettingsStore {
public:
    virtual ~ReportSettingsStore() = default;
    virtual int ReadInteger(const QString &section, const QString &key, int defaultValue) = 0;
    virtual void WriteInteger(const QString &section, const QString &key, int value) = 0;
};

// The report file of a data folder: "<data folder>/RPFIL.RPT".
QString ReportFilePath(const QString &dataDir);

class PreviewFormLogic {
public:
    // The zoom combo's text on choosing or Enter: the text before "%" when
    // there is one, else the shown text gets "%" appended. Returns the new
    // factor when it is a number other than the current one.
    static std::optional<double> zoomFromCombo(QString &shownText, double current);
    static QString zoomText(double zoom); // "#0%"
    static QString pageLabel(int current, int first, int count);
};

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // reportFile: the report file both the preview and the printing read.
    TPreviewForm(const QString &reportFile, ReportSettingsStore &settings, QWidget *parent = nullptr);

    static constexpr int HelpContext = 151;
    std::function<void(int)> onHelp;
    std::function<void(QPrinter &)> configurePrinter;

    ReportPreview *Preview() const { return preview_; }
    QComboBox *ZoomCombo() const { return zoomCombo_; }
    QString PageLabelText() const;
    bool PrevEnabled() const;
    bool NextEnabled() const;

    // Handlers named after the controls.
    void FormActivate();
    void SBPrintClick();
    void SBZoomInClick();  // "Förminska": reduces
    void SBZoomOutClick(); // "Förstora": enlarges
    void SBZoomPageWidthClick();
    void SBZoomPageClick();
    void SBPrevPageClick();
    void SBNextPageClick();
    void ComboBoxZoomClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape and the modal result end the window without a close event: they
    // keep the settings all the same.
    void done(int result) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Zoom and placement into the settings, and the preview finished; once per showing.
    void FormClose();
    bool closed_ = false;
    void FilePreview1PageChange();
    void FilePreview1ZoomChange();

    QString reportFile_;
    ReportSettingsStore &settings_;
    ReportPreview *preview_ = nullptr;
    QComboBox *zoomCombo_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QToolButton *prev_ = nullptr;
    QToolButton *next_ = nullptr;
    bool activated_ = false;
    bool maximized_ = false;
};

} // namespace platform::report
