#pragma once
// The two limit dialogs: TOptInstDlg "Optimering" (help 640), the
// optimisation limits, and TFskEditDlg "Foderstatskontroller" (help 1050,
// FskEdit.h), the ration controls. They share this window, TParamLimitsDlg:
// the grid of the tab's rows ("&Valda:"), "<" and ">", the type drop-down and
// the offer tree ("&Att välja:"), OK, "Avbryt", "&Hjälp", "S&para...",
// "Hä&mta..." and the tabs "Mjölkkor" and "Ungdjur". The rules sit in
// TParamLimitsEditor (OptInstEditor.h); the dialog forwards to it.

#include "registers/OptInstEditor.h"

#include <QDialog>
#include <QTreeWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTabBar;
class QToolButton;
class TParamLimitsDlg;

namespace platform::ds {
class DataGrid;
class DataSource;
}

// The offer tree: drags its parameter nodes, takes drops from the grid.
class TLimitsOfferTree : public QTreeWidget {
    Q_OBJECT
public:
    TLimitsOfferTree(TParamLimitsDlg &dialog, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TParamLimitsDlg &dialog_;
    QPoint pressPos_;
    bool armed_ = false;
};

class TParamLimitsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGroupRole = Qt::UserRole;
    static constexpr int kTypeRole = Qt::UserRole + 1;
    static constexpr int kParamRole = Qt::UserRole + 2;

    ~TParamLimitsDlg() override;
    TParamLimitsEditor &Editor() { return *editor_; }
    const TParamLimitsEditor &Editor() const { return *editor_; }

    // The first activation (run by the first show).
    void FirstActivation();
    void TabChanged(int tab);
    // The offer for the drop-down's text ("Alla": the grouped tree); fill: the
    // drop-down gets the types too.
    void BuildOffer(bool fill);
    void TypeChosen(const QString &text);
    // "<" (and a double-click on a parameter node): the selected offer node at the end.
    void IncludeClick();
    // ">" (and a double-click on a row): the current row.
    void ExcludeClick();
    // Adds an offer node at a grid position (-1: at the end).
    void AddNode(QTreeWidgetItem *node, int position);
    // Removes the row and gives the parameter back to the offer.
    void RemoveRow(int sortOrder);
    // The grid's delete key (Ctrl+Delete, optimisation limits only): removes
    // the current row after the question.
    void DeleteKey();
    // Drops: on the grid over row `sortOrder` (-1: titles or below the rows)
    // from the tree or the grid itself; on the tree from the grid.
    void DropOnGrid(QObject *source, int sortOrder);
    void DropOnTree();
    bool TreeAccepts(QObject *source);
    void SaveClick();
    void GetClick();
    void UpdateButtons();
    void done(int result) override;

    platform::ds::DataGrid *dbgValda = nullptr;
    QToolButton *sbnInclude = nullptr;
    QToolButton *sbnExclude = nullptr;
    QComboBox *cboParameterTyp = nullptr;
    TLimitsOfferTree *tvwSrcList = nullptr;
    QGroupBox *gbxOptInst = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnGet = nullptr;
    QTabBar *tbsOptParMode = nullptr;

protected:
    TParamLimitsDlg(TParamLimitsEditor::TKind kind, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual int helpContext() const = 0;
    virtual QStringList columnLines() const = 0;
    virtual QString pickerWord() const = 0;
    virtual int pickerHelp() const = 0;
    void selectTab(int tab);
    // A column line at least as wide as each line of its title.
    QString entry(const QString &field, int width, const QString &title, bool readOnly) const;

private:
    friend class TLimitsOfferTree;
    void buildWidgets();
    void wireGrid();
    QTreeWidgetItem *newNode(const TParamLimitsEditor::TOfferEntry &e, QTreeWidgetItem *parent);
    void giveBack(const QString &id);
    int rowAt(int x, int y) const;
    void guarded(const std::function<void()> &work);

    std::unique_ptr<TParamLimitsEditor> editor_;
    std::unique_ptr<platform::ds::DataSource> source_;
    bool syncingTabs_ = false;
};

class TOptInstDlg : public TParamLimitsDlg {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 640;
    explicit TOptInstDlg(QWidget *parent = nullptr);
    // 0 dairy cows, 1 young stock; before the dialog is shown.
    void SetOptParMode(int mode);

protected:
    int helpContext() const override { return kHelpContext; }
    QStringList columnLines() const override;
    QString pickerWord() const override { return QStringLiteral("optimeringsparameterar"); }
    int pickerHelp() const override { return 2150; }
};

// The dialog on the tab (0 dairy cows, 1 young stock), shown modally; its result.
int ShowOptInstDlg(QWidget *owner, int optParMode);
