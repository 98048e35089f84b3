#pragma once
// The herd dialog ("Besättningsval") with its three small dialogs for a new
// herd, a changed herd and a deleted herd. The list shows the herds of this
// program from the herd register in Common; the buttons change the current
// herd already while the dialog is open, and closing the dialog does the
// switch (closing the previous herd's windows, opening the chosen herd's
// database, marking it for the backup at exit, reading its settings). What
// the previous herd's windows hold typed is settled before anything of
// another herd is opened: before a button opens one and before the switch.

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QLabel;

namespace shell {

class TMainForm;

// One row of the list.
struct THerdRow {
    int association = 0;
    int herd = 0;
    QString name;
    QString numberText;     // " 7 - 123"
    QString lastSync;       // "yy-MM-dd hh:mm:ss"
    QString fetched;        // HAMTAD (hidden)
    bool dbExists = false;
};

// The number and farm-name fields of the new-herd and change-herd dialogs.
class THerdNumberDlg : public QDialog {
    Q_OBJECT
public:
    THerdNumberDlg(QWidget *owner, const QString &caption, int helpContext);
    QLineEdit *NumberEdit() const { return number_; }
    QLineEdit *NameEdit() const { return name_; }
    // Decides whether OK may close the dialog (it shows its own message when not).
    std::function<bool()> CanClose;
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *number_;
    QLineEdit *name_;
};

// The delete-herd dialog: shows the herd and asks "Är du säker?" on OK.
class TRadKlientDlg : public QDialog {
    Q_OBJECT
public:
    TRadKlientDlg(QWidget *owner, const QString &numberText, const QString &name);
    void accept() override;
};

class TKlientDlg : public QDialog {
    Q_OBJECT
public:
    explicit TKlientDlg(TMainForm &frame);

    // While true only choosing is allowed (herd windows are open).
    void SetHerdWindowsOpen(bool open);
    // The highlighted herd becomes the current one and its database is opened.
    void SelectRowHerd(bool withMessages);
    // The same without opening; then the herd database is closed.
    void SelectRowHerdClosed();
    // Moves the highlight to the herd; false when it is not listed.
    bool GotoHerd(int association, int herd);
    // Re-reads the list, keeping the highlighted herd when it is still there.
    void RefreshList();
    const QList<THerdRow> &Rows() const { return rows_; }
    const THerdRow *Highlighted() const;
    int HighlightedIndex() const;
    void SetHighlightedIndex(int row);
    QTableWidget *List() const { return list_; }
    QPushButton *OkButton() const { return ok_; }
    QPushButton *NewButton() const { return new_; }
    QPushButton *ChangeButton() const { return change_; }
    QPushButton *DeleteButton() const { return delete_; }

    void NewClick();
    void ChangeClick();
    void DeleteClick();

    void done(int result) override;

private:
    // The switch held: the list back on the current herd, the chooser closed
    // without a choice.
    void holdSwitch();
    // Before a button makes a herd current: what the open herd's windows hold
    // typed is settled; false when it held the switch (told, the chooser closed).
    bool settledBeforeHerdOpens();
    void updateButtons();
    void fillList();
    bool authorized(int association, int herd, const QString &deniedText);
    // The rights check of a herd chosen to be opened.
    bool openAuthorized(const THerdRow &h);
    // The rights check of a herd typed to be made ("Ny...").
    bool newAuthorized(int association, int herd, const QString &name);

    TMainForm &frame_;
    QTableWidget *list_;
    QPushButton *ok_, *new_, *change_, *delete_;
    QList<THerdRow> rows_;
    bool herdWindowsOpen_ = false;
    // The herd current when the dialog opened: the buttons may make another
    // one current before the dialog closes.
    int openedAssociation_ = 0, openedHerd_ = 0;
    bool openedConnected_ = false;
};

} // namespace shell
