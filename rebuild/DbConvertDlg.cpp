/*
 * Runs one database conversion from a fixed-size dialog, on the GUI thread. The first show event
 * queues FormActivate, which calls the conversion's Run and then either starts the exit timer or
 * brings out the OK button. The conversion gets the dialog as its view, so labels and progress bar
 * change while Run is still on the stack. running_ and the hidden OK button together decide
 * whether the window may close.
 */
#include "rebuild/DbConvertDlg.h"

#include "rebuild/Startup.h"

#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rebuild {

TDBConvertDlg::TDBConvertDlg(TDbGlobals &db, const TRebuildSettings &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint)
{
    setWindowTitle(kRebuildTitle);
    setFixedSize(257, 145);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 241, 26);
    lblInfo = new QLabel(Bevel1);
    lblInfo->setGeometry(6, 4, 229, 18);
    lblInfo->setAlignment(Qt::AlignCenter);
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);

    lblGauge = new QLabel(QStringLiteral("Rekonstruerar..."), this);
    lblGauge->setGeometry(8, 40, 241, 16);
    pbrProgress = new QProgressBar(this);
    pbrProgress->setGeometry(8, 58, 241, 16);
    pbrProgress->setTextVisible(false);
    pbrProgress->setRange(0, 1);
    pbrProgress->setValue(0);

    lblMsg = new QLabel(
        QStringLiteral("Viktigt! Denna funktion får ej avbrytas, om detta ändå sker kan befintliga data gå förlorade!"),
        this);
    lblMsg->setWordWrap(true);
    lblMsg->setGeometry(8, 80, 241, 56);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    bbnOk = new QPushButton(QStringLiteral("OK"), this);
    bbnOk->setGeometry(91, 108, 75, 25);
    bbnOk->setDefault(true);
    bbnOk->hide();
    connect(bbnOk, &QPushButton::clicked, this, &QDialog::accept);

    // The timer lets the dialog close from the event loop, after FormActivate has returned its
    // result.
    tmrAutoExit.setInterval(10);
    tmrAutoExit.setSingleShot(true);
    connect(&tmrAutoExit, &QTimer::timeout, this, &TDBConvertDlg::tmrAutoExitTimer);

    // Made after the widgets, because the view methods use them without a null check.
    conversion_ = std::make_unique<TDbConversion>(db, settings, *this);
}

TDBConvertDlg::~TDBConvertDlg() = default;

void TDBConvertDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again gets another show event; the flag keeps that from
    // queuing a second run.
    if (activated_)
        return;
    activated_ = true;
    // A zero timer starts the run after this handler has returned. With `this` as context the call
    // is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TDBConvertDlg::FormActivate()
{
    // Must be set before Repaint below, which can deliver a waiting Escape or close event.
    running_ = true;
    activated_ = true;
    {
        platform::ui::WaitCursor wait;
        Repaint();
        succeeded_ = conversion_->Run();
    }
    running_ = false;
    lblGauge->hide();
    lblMsg->hide();
    // A refused herd is worth a look before the program starts: the dialog waits for OK.
    if (AutoExit && succeeded_ && conversion_->RefusedHerds.isEmpty())
        tmrAutoExit.start();
    else {
        bbnOk->show();
        bbnOk->setFocus();
    }
    return succeeded_;
}

void TDBConvertDlg::tmrAutoExitTimer()
{
    tmrAutoExit.stop();
    // Calls done directly: on this path OK was never shown, so reject() would refuse. The dialog's
    // result is therefore Rejected even after a successful run; Succeeded() tells the outcome.
    done(QDialog::Rejected);
}

void TDBConvertDlg::reject()
{
    if (running_ || !bbnOk->isVisible())
        return;   // no way out while the run goes on
    QDialog::reject();
}

void TDBConvertDlg::closeEvent(QCloseEvent *event)
{
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TDBConvertDlg::SetInfo(const QString &text) { lblInfo->setText(text); }

void TDBConvertDlg::SetGauge(const QString &text) { lblGauge->setText(text); }

void TDBConvertDlg::HideGauge() { lblGauge->hide(); }

void TDBConvertDlg::SetProgressMax(int max)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so a maximum of 0 becomes 1.
    pbrProgress->setRange(0, qMax(1, max));
    pbrProgress->setValue(0);
}

// QProgressBar ignores a value above its maximum, so surplus steps leave the bar where it is.
void TDBConvertDlg::StepProgress() { pbrProgress->setValue(pbrProgress->value() + 1); }

// The run occupies the GUI thread, so the window is redrawn when events are processed here. Input
// is delivered too, which is why closing is guarded.
void TDBConvertDlg::Repaint() { QCoreApplication::processEvents(); }

} // namespace rebuild
