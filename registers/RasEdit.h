#pragma once
// The herd's breed settings ("Raser"): for every breed of the Common breed
// register and each sex a row of RV_BESRASINS (birth weight, adult weights,
// body-condition values). The editor works inside one undo transaction on the
// herd connection (a savepoint when one is open): OK commits, Cancel rolls
// back. The grid shows the active breeds of one sex; rows for breeds the
// register gained since are added on the first activation.
//
// A whole setting can be saved under a name in the Common database
// (RV_SRASINSHUV, RV_SRASINSDEF, numbers 1 to 99) and loaded back; that is
// final at once, outside the editor's transaction. A set's header and rows,
// and the old set a save replaces, are written in one Common transaction.
// The reserved set "Grundinställning" comes with the database.
//
// TRasEditor and TRasSets hold the rules; TRasEditDlg and TRasInsPickDlg are
// their windows.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QTabBar;
class TDBGridNew;

// The saved sets in the Common database.
class TRasSets {
public:
    TRasSets(TSqlConnection *common, TSqlConnection *herd);

    static const QString kReserved;   // "Grundinställning"

    // The names (ordered by name) and the free numbers 1 to 99.
    void LoadNames();
    QStringList Names;
    QList<int> FreeNumbers;
    QList<int> Numbers;   // the number of each name

    // The number to save `name` under, or -1 (messages shown). A name that is
    // already used (without regard to case) is asked about; Yes gives its
    // number and sets `replace`.
    int NumberForName(const QString &name, bool &replace);
    // Deletes the set with the name (without regard to case); its number or -1.
    int DeleteSet(const QString &name);
    // "S&para...": the whole save of the herd's settings under the name. False
    // when nothing was saved (messages shown).
    bool SaveSet(const QString &name);
    // "Hä&mta...": copies the set's values that are not null into the herd's
    // existing rows. False when the name is not found.
    bool LoadSet(const QString &name);
    // The columns the set table and the herd table share (key columns included).
    QStringList SharedColumns() const;

private:
    TSqlConnection *common_;
    TSqlConnection *herd_;
};

class TRasEditor {
public:
    TRasEditor(TSqlConnection *herd, TSqlConnection *common);
    ~TRasEditor();

    int KoenTab = 0;   // 0 "Hondjur", 1 "Handjur"

    TUniTable &BreedSettings() { return *uteBesRasIns_; }
    TDataSource &Source() { return *dsr_; }

    // The first activation: the transaction, the missing rows, the tab and
    // filter. False when the transaction could not be started.
    bool Activate();
    bool TransactionStarted() const { return SqlTransactionStarted(transaction_); }
    void AddMissingRows();
    // The sex code of the tab: tab 0 gives 2, tab 1 gives 1, no tab 0.
    int CurrentKoen() const;
    // A tab change: required flags and the grid's column lines.
    QStringList TabChange(int tab);
    int Tab() const { return tab_; }
    void FilterKoen();

    // Posts a pending edit (false when it fails; the error is reported).
    bool PostPending();
    // Closing: false keeps the dialog open.
    bool Close(bool ok);

    TRasSets Sets;
    // Saves under a name asked for (the text dialog is `askName`).
    void Save(const std::function<bool(QString &name)> &askName);
    // Loads the named set and refreshes the grid.
    void Load(const QString &name);

private:
    TSqlConnection *herd_;
    TSqlConnection *common_;
    std::unique_ptr<TUniTable> uteRasIns_;
    std::unique_ptr<TUniTable> uteBesRasIns_;
    std::unique_ptr<TDataSource> dsr_;
    QSet<int> activeBreeds_;
    TSqlTransaction transaction_;
    bool activated_ = false;
    int tab_ = -1;
};

class TRasInsPickDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRasInsPickDlg(TRasSets &sets, QWidget *parent = nullptr);
    void LoadNames();
    void btnDeleteClick();
    QComboBox *cboName = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnDelete = nullptr;

private:
    void updateButtons();
    TRasSets &sets_;
};

class TRasEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRasEditDlg(QWidget *parent = nullptr);
    ~TRasEditDlg() override;
    TRasEditor &Editor() { return *editor_; }
    void SetKoenTab(int tab) { editor_->KoenTab = tab; }

    void done(int result) override;
    void btnSaveClick();
    void btnGetClick();

    TDBGridNew *dbgBesRasIns = nullptr;
    QTabBar *tbsKoen = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnGet = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTab(int tab);
    std::unique_ptr<TRasEditor> editor_;
    bool applyingTab_ = false;
};

// Registers the breeds dialog (io "KoenTab").
void InstallRasEdit();
