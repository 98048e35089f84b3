#pragma once
// Keys as a user types them: each key goes to the widget that has the focus
// when it is pressed (the cell editor a key opened, the next control after a
// Tab), as the window system delivers it. "\t" is Tab and "\n" Enter.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Types `keys`; with `pauseMs` above 0 the program's events run for that
// long between two keys (a slow typist), else the keys follow each other
// at once (a fast one).
inline void TypeKeys(const QString &keys, int pauseMs = 0)
{
    for (const QChar c : keys) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            return;
        if (c == QLatin1Char('\t'))
            QTest::keyClick(target, Qt::Key_Tab);
        else if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClicks(target, QString(c));
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
    }
}

// One key with modifiers to the widget that has the focus.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget *target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

// A text typed over the control's own (Ctrl+A, then the keys; Delete for an
// empty text), the control given the focus first and not left.
inline void TypeOver(QWidget *control, const QString &text)
{
    control->setFocus();
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(control, Qt::Key_Delete);
    else
        QTest::keyClicks(control, text);
}

} // namespace testsupport
