/*
 * Shows progress from code that keeps the GUI thread busy and does not return to the event loop
 * between steps. The text setters therefore repaint their label at once, and ShowNow paints the
 * whole window before the work begins. Reset puts the maximum back to 100, so SetMax has to come
 * after it.
 */
#include "app/GaugeDlg.h"

#include "platform/ui/MainWindowRef.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TGaugeProgressDlg::TGaugeProgressDlg(QWidget *parent) : QDialog(parent)
{
    // CustomizeWindowHint drops the default title-bar buttons and no close button is asked for, so
    // the title bar offers no way to close the window during a run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    LabelInfo = new QLabel(Bevel1);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setWordWrap(true);
    LabelGauge = new QLabel(this);
    LabelGauge->setObjectName(QStringLiteral("LabelGauge"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    // Opaque labels: their texts change between explicit repaints.
    for (QLabel *label : {LabelInfo, LabelGauge}) {
        label->setAutoFillBackground(true);
        label->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    auto *bevelLayout = new QVBoxLayout(Bevel1);
    bevelLayout->setContentsMargins(8, 8, 8, 8);
    bevelLayout->addWidget(LabelInfo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // The stretch of 1 gives the bevel all spare height; the step label and the bar keep their
    // own.
    layout->addWidget(Bevel1, 1);
    layout->addWidget(LabelGauge);
    layout->addWidget(ProgressBar);
    Reset(273, 143);
}

void TGaugeProgressDlg::SetMax(int steps) { ProgressBar->setMaximum(steps); }

int TGaugeProgressDlg::GetMax() const { return ProgressBar->maximum(); }

void TGaugeProgressDlg::StepIt()
{
    // Held at the maximum: with a maximum of 3, four calls give 1, 2, 3 and 3.
    ProgressBar->setValue(qMin(ProgressBar->value() + 1, ProgressBar->maximum()));
}

void TGaugeProgressDlg::Reset(int width, int height)
{
    LabelInfo->clear();
    LabelGauge->clear();
    // The labels and the bar are public, so a caller may have hidden them; a reset window shows
    // all three again.
    LabelInfo->show();
    LabelGauge->show();
    ProgressBar->show();
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    resize(width, height);
}

void TGaugeProgressDlg::SetInfo(const QString &text)
{
    LabelInfo->setText(text);
    LabelInfo->repaint();
}

void TGaugeProgressDlg::SetStepText(const QString &text)
{
    LabelGauge->setText(text);
    LabelGauge->repaint();
}

void TGaugeProgressDlg::ShowNow()
{
    platform::ui::centreOnMainWindow(this);
    show();
    repaint();
    // Lets pending window events through so that the window appears. User input stays queued, so
    // no click or key can start another action in the middle of the run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
