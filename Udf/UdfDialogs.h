#pragma once
// The young-stock editor's small dialogs.
//
// TAddUdFstDlg ("Ny ungdjursfoderstat"): the basis, the name and optionally a
// ration of the same basis to copy; the copy list is filled when it gets the
// focus or the basis changes (so a change of basis drops an earlier choice)
// and offers named rations with an alternative. It opens with the focus in
// the name. OK refuses a blank name ("Namn måste anges!") and a name that any
// ration of the herd has, letter case counting; the dialog then stays. It
// writes nothing (Qlmst/NewRationDlg.h).
//
// TUdfTillvBerDlg ("Tillväxtberäkning"): from a start weight and date, the
// third of growth, end weight and end date from the two last left
// (RecalcGrowth, UdfDerived.h). It writes nothing back.

#include "CommonSql/SqlUtils.h"
#include "Qlmst/NewRationDlg.h"
#include "Udf/UdfDerived.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace udf {

class TAddUdFstDlg : public qlmst::TNewRationDlg {
    Q_OBJECT
public:
    TAddUdFstDlg(TSqlConnection *herd, QWidget *parent = nullptr);

    int GetBasis() const;
    void FillCopyList() override;
    void done(int result) override;

    QRadioButton *AgeButton() const { return rbnAalder_; }

private:
    QRadioButton *rbnVikt_ = nullptr, *rbnAalder_ = nullptr;
};

class TUdfTillvBerDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUdfTillvBerDlg(QWidget *parent = nullptr);

    void SetStartWeight(int kg);
    void SetStartDate(const QDate &date);
    // Leaving growth (1), end weight (2) or end date (3). A field that does not
    // hold a whole number shows its message and computes nothing; false when
    // that is the field left, which then keeps its text to be corrected.
    bool FieldLeft(int edited);
    int LastEdited() const { return lastEdited_; }

    QLineEdit *edtStartVikt = nullptr, *edtTillvPerDag = nullptr, *edtSlutVikt = nullptr;
    QDateEdit *dtpStartDatum = nullptr, *dtpSlutDatum = nullptr;

private:
    int lastEdited_ = 0;
};

} // namespace udf
