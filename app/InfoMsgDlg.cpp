/*
 * Builds a fixed 257 x 65 window with one label inside a sunken frame; ShowNow() places and paints
 * it before returning, so the text should be set first.
 */
#include "app/InfoMsgDlg.h"

#include "platform/ui/MainWindowRef.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>

TInfoMsgDlg::TInfoMsgDlg(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(257, 65);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(16, 16, 225, 33);
    LabelInfo = new QLabel(this);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setGeometry(24, 26, 209, 17);
}

void TInfoMsgDlg::SetInfo(const QString &text) { LabelInfo->setText(text); }

void TInfoMsgDlg::ShowNow()
{
    platform::ui::centreOnMainWindow(this);
    show();
    repaint();
    // User input stays queued here, so a click or key cannot start another action from inside this
    // call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
