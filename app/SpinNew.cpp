/*
 * Provides a button that clicks on press and repeats while held, and a widget that stacks two of
 * them as an up/down pair. Mouse presses, timer ticks and keys all end in
 * TTimerSpeedButton::Click, which calls the handler the pair installed, and that passes the call
 * on to OnUpClick or OnDownClick. The pair also filters its buttons' events to move the focus
 * before a press is handled.
 */
#include "app/SpinNew.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

TTimerSpeedButton::TTimerSpeedButton(QWidget *parent) : QToolButton(parent) { setFocusPolicy(Qt::NoFocus); }

void TTimerSpeedButton::Click()
{
    if (OnClick)
        OnClick();
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent *e)
{
    QToolButton::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    if (AllowTimer) {
        if (!timer_) {
            timer_ = new QTimer(this);
            connect(timer_, &QTimer::timeout, this, [this] {
                // The first tick comes after the longer starting delay; from here on the short
                // interval applies.
                timer_->setInterval(100);
                if (isDown()) {
                    try {
                        Click();
                    } catch (...) {
                        // Without the stop, a handler that throws would be called again at each
                        // tick while the button is held.
                        timer_->stop();
                        throw;
                    }
                } else {
                    timer_->stop();
                }
            });
        }
        // Set at each press, because an earlier repeat has left the interval at 100.
        timer_->setInterval(400);
        timer_->start();
    }
    Click();
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (timer_)
        timer_->stop();
    // With the button already up, the base class handler emits no clicked signal.
    setDown(false);
    QAbstractButton::mouseReleaseEvent(e);   // no click on release: the press clicked
}

void TTimerSpeedButton::paintEvent(QPaintEvent *e)
{
    QToolButton::paintEvent(e);
    if (FocusRect) {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        const int shift = isDown() ? 1 : 0;
        p.drawRect(rect().adjusted(3 + shift, 3 + shift, -4 + shift, -4 + shift));
    }
}

TSpinButtonNew::TSpinButtonNew(QWidget *parent) : QWidget(parent)
{
    up_ = new TTimerSpeedButton(this);
    down_ = new TTimerSpeedButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->OnClick = [this] {
        if (OnUpClick)
            OnUpClick(*this);
    };
    down_->OnClick = [this] {
        if (OnDownClick)
            OnDownClick(*this);
    };
    up_->installEventFilter(this);
    down_->installEventFilter(this);
    focused_ = up_;
    setFocusPolicy(Qt::TabFocus);
    resize(13, 19);
}

void TSpinButtonNew::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int w = std::max(13, width());
    const int h = height();
    // For height 19 the up button covers rows 0 to 9 and the down button rows 9 to 18, sharing row
    // 9. For height 20 each gets 10 rows.
    if (h % 2) {
        // odd: the up button gets h div 2 + 1 and the down button overlaps it by one pixel
        up_->setGeometry(0, 0, w, h / 2 + 1);
        down_->setGeometry(0, h / 2, w, h - h / 2);
    } else {
        up_->setGeometry(0, 0, w, h / 2);
        down_->setGeometry(0, h / 2, w, h / 2);
    }
}

void TSpinButtonNew::setFocusButton(TTimerSpeedButton *b)
{
    focused_ = b;
    up_->FocusRect = hasFocus() && b == up_;
    down_->FocusRect = hasFocus() && b == down_;
    up_->update();
    down_->update();
}

void TSpinButtonNew::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
        setFocusButton(up_);
        up_->Click();
        return;
    case Qt::Key_Down:
        setFocusButton(down_);
        down_->Click();
        return;
    case Qt::Key_Space:
        // Space clicks the button last used by key or mouse, at first the up button.
        focused_->Click();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// Runs before the button sees the press, so the focus has moved by the time the click handler
// runs. FocusControl is preferred if it can take the focus, else the pair itself. The event is not
// consumed, so the button still handles it.
bool TSpinButtonNew::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *b = watched == up_ ? up_ : down_;
        if (FocusControl && FocusControl->isEnabled() && FocusControl->focusPolicy() != Qt::NoFocus)
            FocusControl->setFocus();
        else if (focusPolicy() & Qt::TabFocus)
            setFocus();
        setFocusButton(b);
    }
    return QWidget::eventFilter(watched, event);
}
