#pragma once
// A compact up/down button pair with auto-repeat: a press clicks at once,
// again after 400 ms and then every 100 ms while the button is held.

#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class TTimerSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TTimerSpeedButton(QWidget *parent = nullptr);
    bool AllowTimer = true;       // auto-repeat allowed
    bool FocusRect = false;       // paints a focus rectangle
    std::function<void()> OnClick;
    void Click();
    bool Repeating() const { return timer_ && timer_->isActive(); }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QTimer *timer_ = nullptr;   // made on first use
};

class TSpinButtonNew : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButtonNew(QWidget *parent = nullptr);
    TTimerSpeedButton *UpButton() const { return up_; }
    TTimerSpeedButton *DownButton() const { return down_; }
    void SetUpGlyph(const QIcon &icon) { up_->setIcon(icon); }
    void SetDownGlyph(const QIcon &icon) { down_->setIcon(icon); }
    QWidget *FocusControl = nullptr;
    std::function<void(TSpinButtonNew &)> OnUpClick, OnDownClick;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFocusButton(TTimerSpeedButton *b);
    TTimerSpeedButton *up_, *down_, *focused_;
};
