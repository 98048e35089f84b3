#pragma once
// The two small dialogs of the one-day check editor:
//  - TAddEfkDlg ("Ny endagars foderstatskontroll"): the kind of check, its
//    name and, optionally, a check of the same kind to copy from. It opens
//    with the focus in the name. OK refuses a name another check has
//    (compared exactly) while copying is allowed.
//  - TFodBortDlg ("Beräkna borttaget foder"): spreads a typed total of removed
//    feed over the ticked feed rows of a check in proportion to the amounts
//    fed; OK writes the amounts into the rows' VIBORT. Every change disables
//    OK until "&Beräkna" runs again.
// Both are created on demand by the editor, shown modally and freed.

#include "CommonSql/SqlDataSets.h"
#include "EFK/EfkEditCore.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform::ds {
class DataGrid;
}

namespace efk {

class TAddEfkDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddEfkDlg(QWidget *parent = nullptr);
    bool CopyAllowed = true;

    int Kind() const;
    int AgeBased() const;
    // The name as a one-line field stores it (a pasted tab or line break becomes a blank).
    QString CheckName() const;
    int CopyFromId() const;
    // Refills the copy list for the chosen kind (entering the list, clicking a radio button).
    void FillCopyList();

    QLineEdit *NameEdit() const { return edtName_; }
    QComboBox *CopyList() const { return cboEfk_; }
    QRadioButton *KindButton(int i) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRadioButton *rbnCows_, *rbnWeight_, *rbnAge_;
    QLineEdit *edtName_;
    QLabel *lblCopy_;
    QComboBox *cboEfk_;
};

class TFodBortDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFodBortDlg(QWidget *parent = nullptr, TClientDataSet *herdFeedStuffs = nullptr);
    ~TFodBortDlg() override;
    int CheckId = 0;

    // Reads the check's fed rows (FormActivate).
    void LoadRows();
    // "&Beräkna": the typed total spread over the ticked rows.
    void SpreadRemoved();
    TClientDataSet &Rows() { return cdsFodBort_; }
    QLineEdit *TotalEdit() const { return medViBort_; }
    QPushButton *OkButton() const { return btnOk_; }
    QPushButton *CalcButton() const { return btnCalc_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    TClientDataSet cdsFodBort_, feedNames_;
    std::unique_ptr<TDataSource> source_;
    platform::ds::DataGrid *grid_ = nullptr;
    QLineEdit *medViBort_;
    QPushButton *btnOk_, *btnCalc_;
    bool ready_ = false;
};

} // namespace efk
