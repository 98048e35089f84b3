#pragma once
// The new-alternative dialog "Nytt foderstatsalternativ": a name (proposed
// "Alt " and the number the new alternative gets) and the alternative to copy
// from (the empty first item: none).

#include "CommonSql/SqlUtils.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TAddFstGrpDlg : public QDialog {
    Q_OBJECT
public:
    TAddFstGrpDlg(TSqlConnection *connection, QWidget *parent = nullptr);
    // Lists the alternatives of the period and proposes the name.
    void Setup(int period);
    QString GetName() const;
    // The alternative of the chosen item; 0 for none or the empty item.
    int SourceAlternative() const;
    // OK is enabled exactly when the name is not blank (on leaving the name).
    void edtNameExit();
    void accept() override;

    QLineEdit *edtName = nullptr;
    QComboBox *cboFstGrp = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TSqlConnection *connection_;
};
