#pragma once
// The search dialog "Sökning" of the main window's find command: it positions
// a data set (SQL table, query, in-memory or client data set) on a record by
// a chosen key. TSqlFinder holds the rules and works without a window; the
// form holds the widgets and forwards to it.
//
//     TSqlFindDlg dlg(owner);
//     dlg.SetCaseInsensitive(true);
//     dlg.SetIncremental(true);           // search while typing
//     dlg.SetDataSet(table);              // saves its position and order
//     dlg.SetKeys({"IDBONR"}, {"Löpnr"});
//     ExecSearchDialog(dlg);

#include "CommonSql/SqlDataSets.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QDialogButtonBox;
class QLineEdit;
class QVBoxLayout;
class QListWidget;
class QPushButton;

class TSqlFinder {
public:
    bool Incremental = false;
    bool CaseInsensitive = false;

    // Saves the data set's position and order; nothing is searched without one.
    void SetDataSet(TDataSet &dataSet);
    TDataSet *DataSet() const { return dataSet_; }
    // Parallel lists: each key's field list (";"-separated) and its caption.
    void SetKeys(const QStringList &fieldLists, const QStringList &captions);
    const QStringList &FieldLists() const { return fields_; }
    const QStringList &Captions() const { return captions_; }

    // A key was chosen: the data set is ordered by its fields (a query keeps
    // its order). -1 chooses none.
    void SelectKey(int index);
    int SelectedKey() const { return key_; }
    // The search text changed: with incremental search the first record whose
    // key begins with the text becomes current (nothing moves when none does).
    void TextChanged(const QString &text);
    // OK: true when the dialog may close. Without incremental search a
    // non-empty text must match a record's key exactly (case as the options
    // say); when none does, the data set goes back to where it was when the
    // dialog opened and the answer is false.
    bool Accept(const QString &text);
    // The dialog closes either way: the data set gets back its saved order.
    void Finish();

private:
    bool locate(const QString &text, bool partial);
    void goBack();

    TDataSet *dataSet_ = nullptr;
    QStringList fields_, captions_;
    int key_ = -1;
    bool finished_ = false;
    // where the dialog opened
    TUniBookmark savedKey_;
    platform::ds::Bookmark savedRow_;
    QString savedIndexFields_;
    QString savedIndexName_;
};

class TSqlFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSqlFindDlg(QWidget *parent = nullptr);
    ~TSqlFindDlg() override;

    void SetIncremental(bool on) { finder_.Incremental = on; }
    void SetCaseInsensitive(bool on) { finder_.CaseInsensitive = on; }
    void SetDataSet(TDataSet &dataSet) { finder_.SetDataSet(dataSet); }
    void SetKeys(const QStringList &fieldLists, const QStringList &captions);
    TSqlFinder &Finder() { return finder_; }

    void accept() override;
    void done(int result) override;

    QLineEdit *SearchEdit = nullptr;
    QListWidget *KeyList = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void keyClicked();
    TSqlFinder finder_;
    bool activated_ = false;
};

// The key list in its group box and the OK and "Avbryt" buttons of the search
// and sort dialogs, added to the dialog's layout.
QDialogButtonBox *AddKeyListAndButtons(QDialog &dialog, QVBoxLayout &layout, const QString &groupTitle,
                                       QListWidget *&list, QPushButton *&ok, QPushButton *&cancel);

// Runs a search or sort dialog modally and returns its result. Tests replace
// the runner so that no test waits on a modal window; the previous runner is
// returned.
using TSearchDialogRunner = std::function<int(QDialog &)>;
TSearchDialogRunner SetSearchDialogRunner(TSearchDialogRunner runner);
int ExecSearchDialog(QDialog &dialog);
