#pragma once
// A choice in a drop-down list as the user makes it: the list dropped down and
// its line clicked with the mouse.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

inline void ChooseInList(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    combo->showPopup();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QAbstractItemView *list = combo->view();
    const QModelIndex item = list->model()->index(combo->findText(text), combo->modelColumn(), list->rootIndex());
    ASSERT_TRUE(item.isValid()) << text.toStdString();
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace testsupport
