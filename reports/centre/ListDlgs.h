#pragma once
// Print conditions of the ration lists: per list, feed amounts per meal
// ("Mål", 0) or per day ("Dag", 1), kept in the herd settings row RV_BESVAR.
// TQlmListDlg serves the four type-ration lists, TUdfListDlg the young-stock
// "Foderlista" and "Gruppfoderlista". A null column shows "Dag"; OK writes
// every list, Cancel nothing.

#include <QDialog>
#include <QStringList>

class QButtonGroup;
namespace platform::sql {
class Connection;
}

class TPrintListCondDlg : public QDialog {
    Q_OBJECT
public:
    TPrintListCondDlg(platform::sql::Connection &herd, const QString &caption, int helpContext,
                      const QStringList &columns, const QStringList &captions, QWidget *parent);
    QList<QButtonGroup *> Groups;
    void OKBtnClick();
    void accept() override;

private:
    platform::sql::Connection &herd_;
    QStringList columns_;
};

class TQlmListDlg : public TPrintListCondDlg {
    Q_OBJECT
public:
    TQlmListDlg(platform::sql::Connection &herd, QWidget *parent = nullptr);
};

class TUdfListDlg : public TPrintListCondDlg {
    Q_OBJECT
public:
    TUdfListDlg(platform::sql::Connection &herd, QWidget *parent = nullptr);
};
