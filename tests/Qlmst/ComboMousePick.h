#pragma once
// Choosing an entry of a drop-down list with the mouse, as a user does: the
// window is made active, a click on the list opens its pop-up, and a click on
// the entry in the pop-up's view closes it again. The entry is looked up once
// the pop-up shows, since a list may refill as it gets the focus. A visit to
// another window and back makes the window active twice.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace combopick {

inline bool PickWithMouse(QComboBox *combo, const QString &text)
{
    QWidget *window = combo->window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    const int row = combo->findText(text);
    if (row < 0)
        return false;
    const QModelIndex index = view->model()->index(row, combo->modelColumn());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

// The user goes to another window and comes back to `window`: each is made
// the active window in turn.
inline bool VisitAnotherWindow(QWidget *window)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Annat fönster"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other) || window->isActiveWindow())
        return false;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QApplication::processEvents();
    return true;
}

} // namespace combopick
