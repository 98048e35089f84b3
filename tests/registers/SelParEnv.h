#pragma once
// The parameter-selection dialogs on a herd from the schema scripts and the
// shipped NorFor reference data (FeedStuffEnv.h), with helpers that read the
// selections and saved sets and script the name and set dialogs.

#include "FeedStuffEnv.h"

#include "app/EditText.h"
#include "registers/NyckGrpPick.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace regtest {

class SelParEnv : public FeedStuffEnv {
protected:
    // "SORTORDER:PARAMID" of a selection in order.
    QStringList rows(int group, int report)
    {
        QStringList list;
        QSqlQuery q = herd->herdDb().query(
            QStringLiteral("SELECT SORTORDER, PARAMID FROM rv_rappdefnf WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"),
            {group, report});
        while (q.next())
            list << q.value(0).toString() + u':' + q.value(1).toString();
        return list;
    }
    QStringList ids(int group, int report)
    {
        QStringList list;
        for (const QString &row : rows(group, report))
            list << row.section(u':', 1);
        return list;
    }
    // A saved NorFor set (header and rows) written straight into Common.
    void saveSet(int number, int group, int report, const QString &name, const QStringList &paramIds,
                 const QList<int> &sortOrders = {})
    {
        herd->commonExec(QStringLiteral("INSERT INTO rv_srappdhunf (IDLOPNR, IDGROUP, IDREPORT, BENAMN) VALUES (?, ?, ?, ?)"),
                         {number, group, report, name});
        for (int i = 0; i < paramIds.size(); ++i)
            herd->commonExec(QStringLiteral("INSERT INTO rv_srappdefnf (IDLOPNR, IDGROUP, IDREPORT, SORTORDER, PARAMID) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {number, group, report, sortOrders.isEmpty() ? i + 1 : sortOrders.at(i), paramIds.at(i)});
    }
    QStringList setIds(int number, int group, int report)
    {
        QStringList list;
        QSqlQuery q = herd->commonDb().query(
            QStringLiteral("SELECT PARAMID FROM rv_srappdefnf WHERE IDLOPNR = ? AND IDGROUP = ? AND IDREPORT = ? ORDER BY SORTORDER"),
            {number, group, report});
        while (q.next())
            list << q.value(0).toString();
        return list;
    }
    QVariant besvar(const QString &column) { return herd->herdScalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM rv_besvar")); }

    // The name dialog answers with a name.
    void answerName(const QString &name)
    {
        steps.push_back([name](QDialog &d) {
            auto &ask = dynamic_cast<TEditTextDlg &>(d);
            ask.TextEdit->setText(name);
            return int(QDialog::Accepted);
        });
    }
    // The set picker: OK on the named set.
    void pickSet(const QString &name)
    {
        steps.push_back([name](QDialog &d) {
            auto &pick = dynamic_cast<TNyckGrpPickDlg &>(d);
            const int index = pick.ComboBoxNyckelNamn->findText(name);
            if (index < 0)
                return int(QDialog::Rejected);
            pick.ComboBoxNyckelNamn->setCurrentIndex(index);
            return int(QDialog::Accepted);
        });
    }
    void cancelDialog()
    {
        steps.push_back([](QDialog &) { return int(QDialog::Rejected); });
    }
    platform::ui::ScriptedMessages &msg() { return herd->messages; }
};

} // namespace regtest
