#pragma once
// "Foderstatskontroller" (help 1050): the ration controls of the herd, the
// FRC parameters NorFor computes for every level of a type ration (tab
// "Mjölkkor", selection mode 10) or growth interval of a young-stock ration
// ("Ungdjur", mode 16), each with an optional lower and upper limit. The
// window and rules are the optimisation-limits dialog's (OptInst.h) with
// controls in place of limits.

#include "registers/OptInst.h"

class TFskEditDlg : public TParamLimitsDlg {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 1050;
    explicit TFskEditDlg(QWidget *parent = nullptr);
    // 10 dairy cows or 16 young stock; the tab changes at once.
    void SetSelParMode(int mode);
    int SelParMode() const { return Editor().SelParMode(); }

protected:
    int helpContext() const override { return kHelpContext; }
    QStringList columnLines() const override;
    QString pickerWord() const override { return QStringLiteral("foderstatskontroller"); }
    int pickerHelp() const override { return 1340; }
};

// The dialog on mode 10 or 16, shown modally; its result.
int ShowFskEditDlg(QWidget *owner, int selParMode);
