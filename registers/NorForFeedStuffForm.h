#pragma once
// TNorForFeedStuffForm, "NorFor fodermedelstabell": the NorFor reference
// feedstuffs (the data module's cdsNorForFeedStuffs), read-only, one column
// per FST parameter; the twin of the herd table. Its detail window
// TNorForFeedStuffViewForm, "Fodermedelsuppgifter", shows the record and all
// parameter values of the current feedstuff and follows the table through
// the list's after-scroll slot, which it gives back when it goes.

#include "app/shell/ChildWindow.h"
#include "registers/FeedStuffTableForm.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QRadioButton;

namespace registers {

class TNorForFeedStuffViewForm;

class TNorForFeedStuffForm : public TFeedStuffTableForm {
    Q_OBJECT
public:
    TNorForFeedStuffForm(shell::TMainForm &frame, TNorForData &norFor);
    ~TNorForFeedStuffForm() override;

    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    void EditFormClick() override { ViewFormClick(); }

    void FilterClick(QObject *sender);
    void cboFeedGroupChange();
    void edtFeedGroupChange();
    void ViewFormClick();

    QCheckBox *chkConcentrates = nullptr;
    QCheckBox *chkRoughage = nullptr;
    QCheckBox *chkOrganic = nullptr;
    QRadioButton *rbNorFor = nullptr;
    QRadioButton *rbKrav = nullptr;
    TDigitEdit *edtFeedGroup = nullptr;
    TDigitEdit *edtFeedCode = nullptr;

protected:
    platform::ds::ClientDataSet &list() const override;
    int viewKind(bool selection) const override { return selection ? 2 : 3; }
    QList<TFixedColumn> fixedColumns() const override;
    QString sortSuffix() const override { return QStringLiteral(";FeedGroupID;FeedCode"); }
    platform::ds::ClientDataSet &parameterValueSource() const override;
    QString fixedCellHint(const QString &fieldName) override;
    void detailViewSetShowSelection(bool show) override;

private:
    bool opened_ = false;
    bool filtering_ = false;
    bool activatedOnce_ = false;
};

class TNorForFeedStuffViewForm : public QWidget, public shell::TSettlingWindow {
    Q_OBJECT
public:
    TNorForFeedStuffViewForm(QWidget *owner, TNorForData &norFor);
    ~TNorForFeedStuffViewForm() override;

    // Nothing is typed here (the window only shows); a control holding input
    // would end it as leaving it does.
    bool SettleTypedInput() override;

    bool ShowSelection() const { return showSelection_; }
    void SetShowSelection(bool show);
    void FeedStuffScrolled();

    TDBGridNew *dbgFeedParameterValues = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TNorForData &nf_;
    bool showSelection_ = false;
    class QLabel *fields_[7] = {};
};

extern QPointer<TNorForFeedStuffViewForm> NorForFeedStuffViewForm;

} // namespace registers
