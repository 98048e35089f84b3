#pragma once
// The two dialogs through which NorFor feedstuffs enter the herd's table:
// TAddHerdFeedStuffDlg ("Lägg till fodermedel") picks one NorFor feedstuff,
// TSelectHerdFeedStuffDlg ("Besättningens fodermedel ") shows the herd's
// feedstuffs beside the NorFor table and collects what to include and what
// to exclude. Neither writes anything: the herd table window carries out the
// choice through the NorFor data module.
//
// Both list NorFor feedstuffs by region mode (1 Swedish, 2 complete, 3 all),
// by feed group, and search them by identity or name; each works on its own
// cursor clones of the data module's tables.

#include "app/DBGridNew.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNorForData;

namespace registers {

// The NorFor side shared by both dialogs.
class TNorForPickerDlg : public QDialog {
    Q_OBJECT
public:
    TNorForPickerDlg(QWidget *owner, TNorForData &norFor, bool accessKeys);

    int Mode() const { return mode_; }
    void SetMode(int mode);
    // The feed-group combo's filter (fromCombo: the combo itself was the sender).
    void cboFeedGroupClick(bool fromCombo = false);
    void edtFindNumberChange();
    void edtFindNameChange();
    platform::ds::ClientDataSet &NorForList() { return cdsNorForFeedStuff; }
    int ChosenGroupId() const;

    QLineEdit *edtFindNumber = nullptr;
    QLineEdit *edtFindName = nullptr;
    QComboBox *cboFeedGroup = nullptr;
    QGroupBox *grpNorFor = nullptr;
    TDBGridNew *dbgNorFor = nullptr;
    QRadioButton *btnMode[3] = {nullptr, nullptr, nullptr};

protected:
    virtual void modeChanged() {}
    virtual void norForScrolled() {}
    QWidget *buildSearchBox(int nameLength);
    QWidget *buildModeButtons();

    TNorForData &nf_;
    bool accessKeys_;
    platform::ds::ClientDataSet cdsFeedGroup, cdsNorForFeedStuff;
    platform::ds::DataSource dsrNorForFeedStuff;
    int mode_ = 1;
    bool searching_ = false;
};

class TAddHerdFeedStuffDlg : public TNorForPickerDlg {
    Q_OBJECT
public:
    TAddHerdFeedStuffDlg(QWidget *owner, TNorForData &norFor);
    QString SelectedFeedStuffId() const;
    QString SelectedFeedStuffName() const;
    QPushButton *OkButton = nullptr;
};

class TSelectHerdFeedStuffDlg : public TNorForPickerDlg {
    Q_OBJECT
public:
    TSelectHerdFeedStuffDlg(QWidget *owner, TNorForData &norFor);

    QStringList IncludeList;   // NorFor feedstuffs to add ("ggg-cccc")
    QStringList ExcludeList;   // herd feedstuffs to remove ("ggg-cccc-bbb")
    QString SelectionFilter;
    QString SelectionCaption;
    std::function<void(platform::ds::DataSet &, bool &accept)> SelectionRecordFilter;

    // The herd-side view: 0 "&Alla fodermedel", 1 "&Utvalda fodermedel".
    void rdgFilterClick(int item);
    void SetListFilter(const QString &filter, const QString &caption);
    void FormActivate();
    void sbnIncludeClick();
    void sbnExcludeClick();
    void sbnExcludeAllClick();
    void UpdateButtons();
    platform::ds::ClientDataSet &HerdList() { return cdsTempHerdFeedStuff; }
    // A drag from `source` over a list: accepted from the other list only.
    bool DragAccepted(platform::ds::DataGrid &target, QObject *source);
    // Dropped on the herd list: include; on the NorFor list: exclude.
    void DragDropped(platform::ds::DataGrid &target, QObject *source);

    QGroupBox *grpHerd = nullptr;
    TDBGridNew *dbgHerd = nullptr;
    QRadioButton *rdgAll = nullptr;
    QRadioButton *rdgSelected = nullptr;
    QPushButton *sbnInclude = nullptr;
    QPushButton *sbnExclude = nullptr;
    QPushButton *sbnExcludeAll = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void norForScrolled() override { UpdateButtons(); }

private:
    void fillHerdList();
    void excludeCurrent();

    platform::ds::ClientDataSet cdsTempHerdFeedStuff, allHerdRows_;
    platform::ds::DataSource dsrTempHerdFeedStuff;
    bool activated_ = false;
    bool doubleClick_ = false;
};

} // namespace registers
