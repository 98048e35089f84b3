#pragma once
// TAddFodBdgDlg "Ny foderbudget": asks for the name of a new, empty feed
// budget. OK is enabled while the name holds more than blanks; closing with
// OK refuses a name that any budget of the herd (archived ones included)
// already has, compared exactly. The name is kept as typed.

#include "CommonSql/SqlUtils.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TAddFodBdgDlg : public QDialog {
    Q_OBJECT
public:
    TAddFodBdgDlg(TSqlConnection &herd, QWidget *parent = nullptr);

    QString BudgetName() const;
    QLineEdit *edtName = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The close check of OK: false (after the message) keeps the dialog open.
    bool FormCloseQuery();
    void accept() override;

private:
    void edtNameChange();
    TSqlConnection &herd_;
};
