#pragma once
// "Ny quelmirastat": the name of a new type ration and, optionally, the
// ration whose settings and columns it copies. The copy list offers the
// rations that have a feed-ration alternative (archived rations have none).
// OK refuses a name that another ration already has, letter case counting.

#include "CommonSql/SqlUtils.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qlmst {

class TAddQlmstDlg : public QDialog {
    Q_OBJECT
public:
    TAddQlmstDlg(TSqlConnection *herd, QWidget *parent = nullptr);

    QString GetName() const;
    int GetCopyFromId() const;
    // Fills the copy list (done whenever the list gets the focus, and at once).
    void FillCopyList();

    QLineEdit *NameEdit() const { return edtName_; }
    QComboBox *CopyList() const { return cboQlmst_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSqlConnection *herd_;
    QLineEdit *edtName_ = nullptr;
    QComboBox *cboQlmst_ = nullptr;
    QCheckBox *chkShowArchived_ = nullptr;
};

} // namespace qlmst
