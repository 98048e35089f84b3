#pragma once
// "Definiera rader [...]": choose and order the rows of a ration list from
// its catalogue. Chosen items on the left ("&Valda:"), available ones on the
// right ("&Att välja:", always in catalogue order); buttons, double-clicks
// and drag and drop move them. The choice can be saved as a named key-figure
// group in Common (header and rows in one transaction) and loaded again.
// The caller fills the dialog, shows it and, after OK, takes the chosen list.
// The names are numbered and listed by the key-figure group picker
// (registers/NyckGrpPick.h, classic mode).

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
namespace platform::sql {
class Connection;
}

class TPrintDefDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPrintDefDlg(QWidget *parent = nullptr);

    static constexpr int ColumnsMode = 0;
    static constexpr int RowsMode = 1;

    void SetReportName(const QString &name) { reportName_ = name; }
    void SetMode(int mode) { mode_ = mode; }
    void SetCatalogue(const QStringList &catalogue) { catalogue_ = catalogue; }
    void SetIdGroup(int group) { group_ = group; }
    void SetIdReport(int report) { report_ = report; }
    void SetDestination(const QStringList &items);
    QStringList Destination() const;
    QStringList Source() const;
    void SetShowExtras(bool show);
    void SetShowMemoLine(bool on);
    bool GetShowMemoLine() const;

    void FormActivate();
    void FillSourceList();
    void SetButtons();
    static int GetFirstSelection(QListWidget *list);
    void SelectItem(QListWidget *list, int index);
    int MoveSelected(QListWidget *from, QListWidget *to);
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExcAllBtnClick();
    // A drop on the chosen list: the first selected item of `from` goes to the
    // item under the drop point (targetRow; past the end: the end).
    void DropOnDestination(QListWidget *from, int targetRow);
    void SaveBtnClick();
    void GetBtnClick();
    // Writes a named group under its number (the picker numbered it): rows
    // and header in one transaction on Common; false (nothing written) on failure.
    bool SaveNamedGroup(int number, const QString &name);
    // The chosen list from a saved group (positions beyond the catalogue skipped).
    void LoadNamedGroup(const QString &name);

    // The name dialog (tests answer it); empty when cancelled.
    std::function<QString()> AskName;

    QListWidget *DstListBox = nullptr, *SrcListBox = nullptr;
    QToolButton *IncludeBtn = nullptr, *IncAllBtn = nullptr, *ExcludeBtn = nullptr, *ExAllBtn = nullptr;
    QGroupBox *GroupBoxDef = nullptr, *GroupBoxExtras = nullptr;
    QCheckBox *CheckBoxShowMemo = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr, *SaveBtn = nullptr, *GetBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::sql::Connection *commonDb() const;
    QStringList catalogue_;
    QString reportName_;
    int mode_ = 0;
    int group_ = -1;
    int report_ = -1;
    bool activated_ = false;
};
