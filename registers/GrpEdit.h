#pragma once
// The herd's animal groups ("Grupper"). Group 0 is the whole herd and mirrors
// the herd facts (rv_besupp: cow places, housing, pasture); it is brought in
// line with them when the editor opens, before its transaction, so that this
// stays also after Cancel. Everything else happens inside one undo
// transaction on the herd connection (a savepoint when one is open): OK
// writes group 0 back into the herd facts and commits, Cancel rolls back.
//
// TGrpEditor holds the rules and the tables; TGrpEditDlg is its window.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QDialog>

#include <memory>

class QPushButton;
class TDBGridNew;

namespace platform::ds {
class DataGrid;
}

class TGrpEditor {
public:
    // Opens the tables and synchronises group 0 (FormCreate).
    explicit TGrpEditor(TSqlConnection *herd);
    ~TGrpEditor();

    TUniTable &Groups() { return *uteBesDjGrp_; }
    TUniTable &Lookup() { return *uteBesDjGrpLookup_; }
    TDataSource &Source() { return *dsr_; }

    // The first activation: starts the undo transaction. False when it could
    // not be started (the message is shown; Cancel is then disabled).
    bool Activate();
    bool TransactionStarted() const { return SqlTransactionStarted(transaction_); }

    // A new group (the navigator's insert).
    void NewGroup();
    bool CanDelete() const;
    // Asks and deletes the current group; its type rations, one-day checks and
    // animals move to group 0. True when it was deleted.
    bool DeleteGroup();
    // The question asked before deleting group n with its counts.
    static QString DeleteQuestion(int group, int rations, int checks);
    // The grid changed a field (stall places are posted at once).
    void FieldChanged(TField *field);
    // Closing: true when the dialog may close (a pending edit that cannot be
    // posted keeps it open).
    bool Close(bool ok);

    // Group value of a herd-facts code and back (-1 leaves the code).
    static int GroupCode(const QVariant &herdCode);
    static int HerdCode(int groupValue);

private:
    void initGroupRow(TDataSet &ds);
    void writeHerdFacts();
    void updateNumberReadOnly();

    TSqlConnection *herd_;
    std::unique_ptr<TUniTable> uteBesDjGrp_;
    std::unique_ptr<TUniTable> uteBesDjGrpLookup_;
    std::unique_ptr<TDataSource> dsr_;
    TSqlTransaction transaction_;
    bool activated_ = false;
};

class TGrpEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGrpEditDlg(QWidget *parent = nullptr);
    ~TGrpEditDlg() override;
    TGrpEditor &Editor() { return *editor_; }

    void done(int result) override;

    TDBGridNew *dbgBesDjGrp = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnDelete = nullptr;

    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TGrpEditor> editor_;
};

// Registers the groups dialog.
void InstallGrpEdit();
