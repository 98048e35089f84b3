/*
 * Shows a report file in a preview widget with a toolbar, and carries zoom and window placement
 * from one run to the next. The constructor builds the controls and reads the settings, but the
 * report is loaded only when the window is first shown. Toolbar clicks go to the preview, whose
 * PageChanged and ZoomChanged signals come back to refresh the label, the paging buttons and the
 * zoom combo. Both ways of ending the window meet in FormClose, which stores the settings and
 * finishes the preview.
 */
#include "platform/report/PreviewForm.h"

#include "platform/core/Paths.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/FormGeometry.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace platform::report {

namespace {
const QString Section = QStringLiteral("Utskrift");
}

QString ReportFilePath(const QString &dataDir) { return paths::join(dataDir, QStringLiteral("RPFIL.RPT")); }

// The caller's text is completed even when no factor comes back. With current 100, "150%" gives
// 150, "75" becomes "75%" and gives 75, "100" becomes "100%" and gives nothing, and "abc" becomes
// "abc%" and gives nothing.
std::optional<double> PreviewFormLogic::zoomFromCombo(QString &shownText, double current)
{
    QString number;
    const qsizetype pct = shownText.indexOf(QLatin1Char('%'));
    if (pct >= 0) {
        number = shownText.left(pct);
    } else {
        number = shownText;
        shownText += QLatin1Char('%');
    }
    bool ok = false;
    const double v = number.trimmed().toDouble(&ok);
    if (!ok || std::abs(v - current) < 1e-9)
        return std::nullopt;
    return v;
}

// Rounds to whole percent for display only: a factor of 66.6 shows as "67%". Confirming that text
// then counts as a change, since 67 differs from 66.6, and sets the factor to 67.
QString PreviewFormLogic::zoomText(double zoom) { return QString::number(std::lround(zoom)) + QLatin1Char('%'); }

// Counts from the first page, so current 3 with first 1 and count 8 gives "Sidan 3 av 8".
QString PreviewFormLogic::pageLabel(int current, int first, int count)
{
    return QStringLiteral("Sidan ") + QString::number(current - first + 1) + QStringLiteral(" av ") + QString::number(count);
}

// The settings are held by reference and written again on closing, so the store must outlive the
// window.
TPreviewForm::TPreviewForm(const QString &reportFile, ReportSettingsStore &settings, QWidget *parent)
    : QDialog(parent), reportFile_(reportFile), settings_(settings)
{
    setWindowTitle(QStringLiteral("Förhandsgranska"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    // Each call appends to the bar at once, so the order of the calls, with the combo and label
    // between them, is the order on screen.
    auto button = [&](const QString &text, const QString &hint, auto slot) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint.isEmpty() ? text : hint);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    button(QStringLiteral("Skriv ut"), {}, [this] { SBPrintClick(); });
    // The zoom buttons are named against their effect.
    button(QStringLiteral("Förminska"), QStringLiteral("Förminska"), [this] { SBZoomInClick(); });
    button(QStringLiteral("Förstora"), QStringLiteral("Förstora"), [this] { SBZoomOutClick(); });
    button(QStringLiteral("Pappersbredd"), {}, [this] { SBZoomPageWidthClick(); });
    button(QStringLiteral("Helsida"), {}, [this] { SBZoomPageClick(); });
    zoomCombo_ = new QComboBox(this);
    zoomCombo_->setEditable(true);
    zoomCombo_->setToolTip(QStringLiteral("Zoomningskontroll"));
    zoomCombo_->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("80%"),
                          QStringLiteral("60%"), QStringLiteral("40%")});
    // Typed factors are applied but not added to the list of fixed choices.
    zoomCombo_->setInsertPolicy(QComboBox::NoInsert);
    bar->addWidget(zoomCombo_);
    prev_ = button(QStringLiteral("Föregående sida"), {}, [this] { SBPrevPageClick(); });
    prev_->setEnabled(false);
    next_ = button(QStringLiteral("Nästa sida"), {}, [this] { SBNextPageClick(); });
    button(QStringLiteral("&Stäng"), {}, [this] { close(); });
    pageLabel_ = new QLabel(QStringLiteral("Sidan 1 av 1"), this);
    bar->addWidget(pageLabel_);
    button(QStringLiteral("&Hjälp"), {}, [this] {
        if (onHelp)
            onHelp(HelpContext);
    });
    bar->addStretch();
    layout->addLayout(bar);
    preview_ = new ReportPreview(this);
    layout->addWidget(preview_, 1);

    connect(zoomCombo_, &QComboBox::activated, this, [this] { ComboBoxZoomClick(); });
    zoomCombo_->lineEdit()->installEventFilter(this);
    connect(preview_, &ReportPreview::PageChanged, this, &TPreviewForm::FilePreview1PageChange);
    connect(preview_, &ReportPreview::ZoomChanged, this, &TPreviewForm::FilePreview1ZoomChange);

    // FormCreate: zoom and placement from the settings.
    preview_->SetZoomFactor(settings_.ReadInteger(Section, QStringLiteral("ZoomFaktor"), 100));
    // Called directly so that the combo shows the starting factor without depending on a signal
    // from the preview.
    FilePreview1ZoomChange();
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    const int top = settings_.ReadInteger(Section, QStringLiteral("Top"), 50);
    // The default sizes match the default offset of 50: on a screen 1024 high the window gets 924
    // and leaves 50 pixels above and below.
    const int height = settings_.ReadInteger(Section, QStringLiteral("Height"), screen.height() - 100);
    const int left = settings_.ReadInteger(Section, QStringLiteral("Left"), 50);
    const int width = settings_.ReadInteger(Section, QStringLiteral("Width"), screen.width() - 100);
    // the bounds it had when it closed, or bounds on the screen: pixels, no designed size
    platform::ui::SetKeptGeometry(this, QRect(left, top, width, height));
    // Only remembered here and applied in showEvent. Without a stored value the window opens
    // maximized.
    maximized_ = settings_.ReadInteger(Section, QStringLiteral("Maximized"), 1) == 1;
}

// Clearing closed_ lets FormClose run again for this showing. The maximized state is added to the
// other state bits, so those are kept.
void TPreviewForm::showEvent(QShowEvent *event)
{
    closed_ = false;
    if (maximized_)
        setWindowState(windowState() | Qt::WindowMaximized);
    QDialog::showEvent(event);
    FormActivate();
}

// Runs on each showing, but activated_ limits the loading to the first. The page handler is called
// after LoadFile because the label and buttons take their values from the loaded report. Focus
// goes to the preview so that keys don't land in the zoom combo.
void TPreviewForm::FormActivate()
{
    if (activated_)
        return;
    activated_ = true;
    preview_->LoadFile(reportFile_);
    FilePreview1PageChange();
    preview_->setFocus();
}

QString TPreviewForm::PageLabelText() const { return pageLabel_->text(); }
bool TPreviewForm::PrevEnabled() const { return prev_->isEnabled(); }
bool TPreviewForm::NextEnabled() const { return next_->isEnabled(); }

// The callback comes before the validity check, so a printer it chooses is the one tested. The job
// prints the document the preview already holds; without a running preview or a valid printer
// nothing happens and no message is shown.
void TPreviewForm::SBPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    if (configurePrinter)
        configurePrinter(printer);
    if (!printer.isValid() || !preview_->Running())
        return;
    printDocument(preview_->Document(), printer, PrintOptions{});
}

void TPreviewForm::SBZoomInClick() { preview_->ZoomOut(); }
void TPreviewForm::SBZoomOutClick() { preview_->ZoomIn(); }
void TPreviewForm::SBZoomPageWidthClick() { preview_->SetZoomFactor(preview_->ZoomPageWidthFactor()); }
void TPreviewForm::SBZoomPageClick() { preview_->SetZoomFactor(preview_->ZoomPageFactor()); }
void TPreviewForm::SBPrevPageClick() { preview_->PrevPage(); }
void TPreviewForm::SBNextPageClick() { preview_->NextPage(); }

void TPreviewForm::ComboBoxZoomClick()
{
    QString text = zoomCombo_->currentText();
    const std::optional<double> z = PreviewFormLogic::zoomFromCombo(text, preview_->ZoomFactor());
    // Written back before the factor is set, so that on a zoom change the text from
    // FilePreview1ZoomChange is the one that stays.
    zoomCombo_->setEditText(text);
    if (z)
        preview_->SetZoomFactor(*z);
}

// Enter applies the typed zoom and selects the text, ready for the next entry. Returning true
// keeps the key from the line edit, so the combo's own Return handling doesn't run as well.
bool TPreviewForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == zoomCombo_->lineEdit() && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ComboBoxZoomClick();
            zoomCombo_->lineEdit()->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TPreviewForm::FilePreview1ZoomChange()
{
    zoomCombo_->setEditText(PreviewFormLogic::zoomText(preview_->ZoomFactor()));
    preview_->RedrawPage();
}

void TPreviewForm::FilePreview1PageChange()
{
    const int current = preview_->CurrentPage();
    pageLabel_->setText(PreviewFormLogic::pageLabel(current, preview_->FirstPage(), preview_->PageCount()));
    prev_->setEnabled(current > preview_->FirstPage());
    next_->setEnabled(current < preview_->PageCount());
}

// QDialog::closeEvent rejects a visible dialog, which leads on to done() and a second FormClose
// call; closed_ makes that one do nothing.
void TPreviewForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TPreviewForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// Must run before the base class hides the window, while its state and bounds are still those the
// user left.
void TPreviewForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    settings_.WriteInteger(Section, QStringLiteral("ZoomFaktor"), int(std::lround(preview_->ZoomFactor())));
    // A maximized window stores only the flag, so the bounds last stored for the normal window
    // survive and aren't replaced by the size of the screen.
    if (isMaximized()) {
        settings_.WriteInteger(Section, QStringLiteral("Maximized"), 1);
    } else {
        settings_.WriteInteger(Section, QStringLiteral("Maximized"), 0);
        const QRect g = geometry();
        settings_.WriteInteger(Section, QStringLiteral("Top"), g.top());
        settings_.WriteInteger(Section, QStringLiteral("Height"), g.height());
        settings_.WriteInteger(Section, QStringLiteral("Left"), g.left());
        settings_.WriteInteger(Section, QStringLiteral("Width"), g.width());
    }
    preview_->Finish();
}

} // namespace platform::report
