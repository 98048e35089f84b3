#pragma once
// The print set-up window "Skriv ut": destination (printer, preview, file in
// our report format or as PDF), copies, collation, duplex and the pages to
// print. `BvlSetupLogic` holds its rules; `TBvlSetupForm` only maps widgets.

#include "platform/report/ReportRender.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace platform::report {

enum class Destination { Printer = 0, Preview = 1, File = 2 };

// What a report system allows and presets for its set-up.
struct SetupChoices {
    bool allowCopies = true;
    bool allowCollate = true;
    bool allowDuplex = true;
    bool allowPrinter = true;
    bool allowPreview = true;
    bool allowFile = false;
    bool allowPrinterSetup = true;
    Destination defaultDestination = Destination::Printer;
    int copies = 1;
    bool collate = false;
    bool duplex = false;
};

class BvlSetupLogic {
public:
    enum class Mode { ReportSetup, PreviewPrinting };
    enum class Pages { All, Selection, Range };

    // File formats offered for the file destination: our report file and PDF.
    static QStringList formats();
    static QString saveFilter(); // for the save dialog, one filter per format
    static QString extensionOf(int format);

    BvlSetupLogic(Mode mode, const SetupChoices &choices, bool hasPrinter, const QString &printerName,
                  const QString &port, int pageCount);

    // The printer label: "%s on %s", the name alone without a port, or
    // "No printers installed!".
    QString printerLabel() const;

    Mode mode() const { return mode_; }
    // State the window edits.
    Destination destination = Destination::Printer;
    int format = 0;
    QString fileName;
    int copies = 1;
    bool collate = false;
    bool duplex = false;
    Pages pages = Pages::All;
    QString selection;
    QString from;
    QString to;

    struct Enabled {
        bool printerDest = false, previewDest = false, fileDest = false;
        bool fileName = false, browse = false, format = false;
        bool ok = true, printerSetup = false;
        bool copies = false, collate = false, duplex = false;
        bool selection = false, range = false;
    };
    Enabled enabled() const;

    // Key filters: copies, "Från" and "till" take digits and Backspace; the
    // selection also "-" and ",".
    static bool acceptNumberKey(QChar c);
    static bool acceptSelectionKey(QChar c);

    // After OK: the file name with the format's extension added when the
    // trimmed name has no "."; the page choice of preview printing.
    QString resultFileName() const;
    PageChoice pageChoice() const;

private:
    Mode mode_;
    SetupChoices choices_;
    bool hasPrinter_;
    QString printerName_;
    QString port_;
};

class TBvlSetupForm : public QDialog {
    Q_OBJECT
public:
    TBvlSetupForm(BvlSetupLogic &logic, QWidget *parent = nullptr);
    // Copies the widgets into the logic (also done on OK).
    void apply();

    // Printer set-up ("&Skrivare"): the caller may attach the platform's dialog.
    std::function<void()> onPrinterSetup;

private:
    void refresh();
    void browse();

    BvlSetupLogic &logic_;
    QLabel *printerLabel_ = nullptr;
    QSpinBox *copies_ = nullptr;
    QCheckBox *collate_ = nullptr;
    QCheckBox *duplex_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QRadioButton *destPrinter_ = nullptr;
    QRadioButton *destPreview_ = nullptr;
    QRadioButton *destFile_ = nullptr;
    QLineEdit *fileName_ = nullptr;
    QToolButton *browse_ = nullptr;
    QComboBox *format_ = nullptr;
    QRadioButton *all_ = nullptr;
    QRadioButton *sel_ = nullptr;
    QRadioButton *range_ = nullptr;
    QLineEdit *selection_ = nullptr;
    QLineEdit *from_ = nullptr;
    QLineEdit *to_ = nullptr;
    QLabel *fromLabel_ = nullptr;
    QLabel *toLabel_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *printerSetup_ = nullptr;
};

} // namespace platform::report
