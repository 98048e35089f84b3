/*
 * Holds the rules of the print set-up window and maps its widgets onto them. The logic picks a
 * starting destination from the mode, the choices and whether there is a printer, and the window
 * fills its widgets from it once. After that a toggled radio button, a new file name or another
 * format copies the widgets back through apply(), and refresh() asks enabled() which controls to
 * switch on. The window edits the caller's logic object in place, so that object must outlive it.
 * After OK, resultFileName() and pageChoice() turn the raw texts into a file name and a page
 * choice.
 */
#include "platform/report/BvlSetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::report {

// ---------------------------------------------------------------- logic

QStringList BvlSetupLogic::formats()
{
    // The position in this list is the format number: 0 is the report file, 1 is PDF.
    // extensionOf(), browse() and the combo box rely on the same order.
    return {QStringLiteral("Quelmira rapportfil (RPT)"), QStringLiteral("PDF-dokument (PDF)")};
}

QString BvlSetupLogic::saveFilter()
{
    return QStringLiteral("Quelmira rapportfil (RPT) (*.rpt *.RPT);;PDF-dokument (PDF) (*.pdf *.PDF)");
}

// Any number other than 1 falls back to the report file's extension.
QString BvlSetupLogic::extensionOf(int format) { return format == 1 ? QStringLiteral(".pdf") : QStringLiteral(".rpt"); }

BvlSetupLogic::BvlSetupLogic(Mode mode, const SetupChoices &choices, bool hasPrinter, const QString &printerName,
                             const QString &port, int pageCount)
    : mode_(mode), choices_(choices), hasPrinter_(hasPrinter), printerName_(printerName), port_(port)
{
    copies = qMax(1, choices.copies);
    collate = choices.collate;
    duplex = choices.duplex;
    // Printing from the preview has a fixed destination and presets the page texts: with 12 pages,
    // from is "1", to is "12" and the selection is "1-12". The early return skips the destination
    // rules below.
    if (mode == Mode::PreviewPrinting) {
        destination = Destination::Printer;
        from = QStringLiteral("1");
        to = QString::number(pageCount);
        selection = QStringLiteral("1-") + QString::number(pageCount);
        return;
    }
    // Without a printer the preview is chosen whatever the default says; enabled() then also
    // switches off the printer and file destinations.
    if (!hasPrinter) {
        destination = Destination::Preview;
        return;
    }
    auto allowed = [&](Destination d) {
        return d == Destination::Printer ? choices.allowPrinter
                                         : d == Destination::Preview ? choices.allowPreview : choices.allowFile;
    };
    destination = choices.defaultDestination;
    // A default that is not allowed gives way to the first allowed one in the order printer,
    // preview, file. With default File, allowFile false and allowPrinter true, the result is
    // Printer. If none is allowed, the default stays.
    if (!allowed(destination))
        for (Destination d : {Destination::Printer, Destination::Preview, Destination::File})
            if (allowed(d)) {
                destination = d;
                break;
            }
}

QString BvlSetupLogic::printerLabel() const
{
    if (!hasPrinter_ || printerName_.isEmpty())
        return QStringLiteral("No printers installed!");
    if (port_.isEmpty())
        return printerName_;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a printer name is not
    // replaced by the port.
    return QStringLiteral("%1 on %2").arg(printerName_, port_);
}

BvlSetupLogic::Enabled BvlSetupLogic::enabled() const
{
    Enabled e;
    const bool setup = mode_ == Mode::ReportSetup;
    e.printerDest = setup && hasPrinter_ && choices_.allowPrinter;
    e.fileDest = setup && hasPrinter_ && choices_.allowFile;
    e.previewDest = setup && choices_.allowPreview;
    // Preview printing counts as going to the printer whatever the destination field holds, so
    // copies, collation and duplex depend only on the printer and the choices there.
    const bool toPrinter = !setup || destination == Destination::Printer;
    e.copies = hasPrinter_ && choices_.allowCopies && toPrinter;
    e.collate = hasPrinter_ && choices_.allowCollate && toPrinter;
    e.duplex = hasPrinter_ && choices_.allowDuplex && toPrinter;
    const bool toFile = setup && destination == Destination::File;
    // Printer set-up stays available for the preview destination too; only writing to a file
    // switches it off.
    e.printerSetup = hasPrinter_ && choices_.allowPrinterSetup && !toFile;
    e.fileName = e.browse = e.format = toFile;
    // Only the file destination can block OK: a name of nothing but spaces counts as empty.
    e.ok = !toFile || !fileName.trimmed().isEmpty();
    e.selection = pages == Pages::Selection;
    e.range = pages == Pages::Range;
    return e;
}

// QChar(0x08) is Backspace, which arrives as a character in the key's text.
bool BvlSetupLogic::acceptNumberKey(QChar c) { return c.isDigit() || c == QChar(0x08); }

bool BvlSetupLogic::acceptSelectionKey(QChar c)
{
    return acceptNumberKey(c) || c == QLatin1Char('-') || c == QLatin1Char(',');
}

QString BvlSetupLogic::resultFileName() const
{
    QString name = fileName.trimmed();
    // Only the last path component is searched for a dot: "out.d/report" becomes
    // "out.d/report.rpt" in format 0, while "report.txt" stays as typed. An empty name stays
    // empty, so no bare extension results.
    if (!name.isEmpty() && !QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += extensionOf(format);
    return name;
}

PageChoice BvlSetupLogic::pageChoice() const
{
    PageChoice c;
    switch (pages) {
    case Pages::All:
        c.kind = PageChoice::All;
        break;
    case Pages::Selection:
        c.kind = PageChoice::Selection;
        c.selection = selection;
        break;
    case Pages::Range:
        c.kind = PageChoice::Range;
        // toInt() gives 0 for an empty or unreadable text. An empty "till" means an open end: from
        // "3" and nothing in to gives 3 to 9999.
        c.from = from.toInt();
        c.to = to.isEmpty() ? 9999 : to.toInt();
        break;
    }
    return c;
}

// ---------------------------------------------------------------- window

namespace {

// Drops the characters a key filter refuses.
class KeyFilter : public QObject {
public:
    // The filter is a child of the widget it watches, so Qt deletes the two together.
    KeyFilter(QObject *parent, bool (*accept)(QChar)) : QObject(parent), accept_(accept) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            const QString t = k->text();
            // Returning true swallows the key before the widget sees it. Keys without text, such
            // as the arrows, and control characters such as Backspace or Tab are not printable and
            // pass without asking accept_.
            if (!t.isEmpty() && t.at(0).isPrint() && !accept_(t.at(0)))
                return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool (*accept_)(QChar);
};

} // namespace

TBvlSetupForm::TBvlSetupForm(BvlSetupLogic &logic, QWidget *parent) : QDialog(parent), logic_(logic)
{
    setWindowTitle(QStringLiteral("Skriv ut"));
    resize(297 + 60, 241 + 40);
    auto *root = new QVBoxLayout(this);

    auto *printerBox = new QGroupBox(QStringLiteral("Skrivare"), this);
    auto *pl = new QHBoxLayout(printerBox);
    printerLabel_ = new QLabel(logic.printerLabel(), printerBox);
    pl->addWidget(printerLabel_);
    root->addWidget(printerBox);

    auto *settings = new QGroupBox(QStringLiteral("Inställningar"), this);
    auto *sl = new QHBoxLayout(settings);
    auto *copiesLabel = new QLabel(QStringLiteral("&Kopior"), settings);
    copies_ = new QSpinBox(settings);
    // The spin box clamps what it is given, so a preset of 1500 copies shows, and comes back from
    // apply(), as 999.
    copies_->setRange(1, 999);
    copiesLabel->setBuddy(copies_);
    collate_ = new QCheckBox(QStringLiteral("S&ortera"), settings);
    duplex_ = new QCheckBox(QStringLiteral("&Duplicera"), settings);
    sl->addWidget(copiesLabel);
    sl->addWidget(copies_);
    sl->addWidget(collate_);
    sl->addWidget(duplex_);
    root->addWidget(settings);

    pages_ = new QStackedWidget(this);
    // The radio buttons exclude each other within their parent widget. Keeping the destinations
    // and the page choices in separate group boxes lets one of each be checked at once.
    auto *destPage = new QGroupBox(QStringLiteral("Utskriftsdestination"));
    auto *dl = new QGridLayout(destPage);
    destPrinter_ = new QRadioButton(QStringLiteral("&Skrivare"));
    destPreview_ = new QRadioButton(QStringLiteral("F&örhandsgranska"));
    destFile_ = new QRadioButton(QStringLiteral("&Fil"));
    fileName_ = new QLineEdit;
    browse_ = new QToolButton;
    browse_->setText(QStringLiteral("..."));
    format_ = new QComboBox;
    format_->addItems(BvlSetupLogic::formats());
    dl->addWidget(destPrinter_, 0, 0);
    dl->addWidget(destPreview_, 1, 0);
    dl->addWidget(destFile_, 2, 0);
    dl->addWidget(fileName_, 2, 1);
    dl->addWidget(browse_, 2, 2);
    dl->addWidget(new QLabel(QStringLiteral("Format:")), 3, 0);
    dl->addWidget(format_, 3, 1, 1, 2);
    pages_->addWidget(destPage);

    auto *pagesPage = new QGroupBox(QStringLiteral("Skriv sidor"));
    auto *gl = new QGridLayout(pagesPage);
    all_ = new QRadioButton(QStringLiteral("&Alla"));
    sel_ = new QRadioButton(QStringLiteral("&Urval"));
    range_ = new QRadioButton(QStringLiteral("&Sidor"));
    selection_ = new QLineEdit;
    from_ = new QLineEdit;
    to_ = new QLineEdit;
    fromLabel_ = new QLabel(QStringLiteral("Från"));
    toLabel_ = new QLabel(QStringLiteral("till"));
    gl->addWidget(all_, 0, 0);
    gl->addWidget(sel_, 1, 0);
    gl->addWidget(selection_, 1, 1, 1, 4);
    gl->addWidget(range_, 2, 0);
    gl->addWidget(fromLabel_, 2, 1);
    gl->addWidget(from_, 2, 2);
    gl->addWidget(toLabel_, 2, 3);
    gl->addWidget(to_, 2, 4);
    pages_->addWidget(pagesPage);
    root->addWidget(pages_);

    auto *buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Avbryt"));
    printerSetup_ = new QPushButton(QStringLiteral("&Skrivare"));
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(printerSetup_);
    root->addLayout(buttons);

    for (QLineEdit *e : {from_, to_})
        e->installEventFilter(new KeyFilter(e, &BvlSetupLogic::acceptNumberKey));
    copies_->installEventFilter(new KeyFilter(copies_, &BvlSetupLogic::acceptNumberKey));
    selection_->installEventFilter(new KeyFilter(selection_, &BvlSetupLogic::acceptSelectionKey));

    // Fill from the logic.
    copies_->setValue(logic.copies);
    collate_->setChecked(logic.collate);
    duplex_->setChecked(logic.duplex);
    format_->setCurrentIndex(logic.format);
    fileName_->setText(logic.fileName);
    selection_->setText(logic.selection);
    from_->setText(logic.from);
    to_->setText(logic.to);
    all_->setChecked(true);
    destPrinter_->setChecked(logic.destination == Destination::Printer);
    destPreview_->setChecked(logic.destination == Destination::Preview);
    destFile_->setChecked(logic.destination == Destination::File);
    // The index follows the order of the addWidget() calls above: 0 is the destination page, 1 the
    // page choice.
    pages_->setCurrentIndex(logic.mode() == BvlSetupLogic::Mode::PreviewPrinting ? 1 : 0);

    // Connected only after the widgets are filled. Earlier, the first setChecked() or setText()
    // would run apply() and overwrite the logic with half-filled widgets.
    auto changed = [this] {
        apply();
        refresh();
    };
    // Copies, collation, duplex and the page texts are not connected, because enabled() does not
    // depend on them. They reach the logic with the next apply(), at the latest on OK.
    for (QRadioButton *b : {destPrinter_, destPreview_, destFile_, all_, sel_, range_})
        connect(b, &QRadioButton::toggled, this, changed);
    connect(fileName_, &QLineEdit::textChanged, this, changed);
    connect(format_, &QComboBox::currentIndexChanged, this, changed);
    connect(browse_, &QToolButton::clicked, this, &TBvlSetupForm::browse);
    connect(ok_, &QPushButton::clicked, this, [this] {
        apply();
        accept();
    });
    // Cancel does not restore the logic; it keeps what earlier apply() calls have copied.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(printerSetup_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the button does nothing until a handler is
        // attached.
        if (onPrinterSetup)
            onPrinterSetup();
    });
    refresh();
}

void TBvlSetupForm::apply()
{
    // Printer is the fallback when neither of the other two buttons is checked; the page choice
    // below falls back to all pages the same way.
    logic_.destination = destFile_->isChecked()      ? Destination::File
                         : destPreview_->isChecked() ? Destination::Preview
                                                     : Destination::Printer;
    // A combo box without a current item reports -1, which is no valid format number.
    logic_.format = qMax(0, format_->currentIndex());
    logic_.fileName = fileName_->text();
    logic_.copies = copies_->value();
    logic_.collate = collate_->isChecked();
    logic_.duplex = duplex_->isChecked();
    logic_.pages = sel_->isChecked()     ? BvlSetupLogic::Pages::Selection
                   : range_->isChecked() ? BvlSetupLogic::Pages::Range
                                         : BvlSetupLogic::Pages::All;
    logic_.selection = selection_->text();
    logic_.from = from_->text();
    logic_.to = to_->text();
}

void TBvlSetupForm::refresh()
{
    // Works from the logic and not from the widgets, so apply() must run first for a change to
    // show.
    const BvlSetupLogic::Enabled e = logic_.enabled();
    destPrinter_->setEnabled(e.printerDest);
    destPreview_->setEnabled(e.previewDest);
    destFile_->setEnabled(e.fileDest);
    fileName_->setEnabled(e.fileName);
    browse_->setEnabled(e.browse);
    format_->setEnabled(e.format);
    ok_->setEnabled(e.ok);
    printerSetup_->setEnabled(e.printerSetup);
    copies_->setEnabled(e.copies);
    collate_->setEnabled(e.collate);
    duplex_->setEnabled(e.duplex);
    selection_->setEnabled(e.selection);
    // The list type is spelled out because line edits and labels have no common pointer type the
    // compiler could deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{from_, to_, fromLabel_, toLabel_}) {
        w->setVisible(e.range);
        w->setEnabled(e.range);
    }
}

void TBvlSetupForm::browse()
{
    // The preselected filter must match an entry of saveFilter() character for character, so a
    // change to the patterns there has to be made here too.
    QString selected = BvlSetupLogic::formats().value(logic_.format) + (logic_.format == 1 ? QStringLiteral(" (*.pdf *.PDF)")
                                                                                          : QStringLiteral(" (*.rpt *.RPT)"));
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Spara fil"), fileName_->text(),
                                                      BvlSetupLogic::saveFilter(), &selected);
    // A cancelled dialog returns an empty name and leaves the edit alone. A new name fires
    // textChanged, which updates the logic and can enable OK.
    if (!name.isEmpty())
        fileName_->setText(name);
}

} // namespace platform::report
