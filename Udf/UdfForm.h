#pragma once
// TUdFstForm ("Ungdjursfoderstat"): the MDI child in which the user feeds the
// herd's young stock: the list of young-stock rations on the left, the
// properties of the current ration and growth interval in the middle, and on
// the right the feed grid and the control grid of the ration, five grid
// columns per active interval. The window holds widgets and wiring; the data
// sets and every rule are TUdFstFormCore's (UdfFormCore.h) and the level
// grids' (Qlmst/QlmstLevelGrid.h).
//
// The frame reaches it through the child protocol: F11 and F12, New and
// Delete (the editor TUdFstEditDlg), "Skapa foderblandning", the alternatives,
// the breeds and the ration controls. It exists once per frame and is closed
// before a herd switch (Tag 1).

#include "Udf/UdfFormCore.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"

#include <memory>

class QLabel;
class QSplitter;
class QToolButton;
class TDBGridNew;
class TFoderstatNF;

namespace platform::ds {
class DataGrid;
class Field;
} // namespace platform::ds

namespace udf {

class TUdFstForm : public shell::TShellChild {
    Q_OBJECT
public:
    explicit TUdFstForm(shell::TMainForm &frame, std::unique_ptr<TFoderstatNF> calc = nullptr);
    ~TUdFstForm() override;

    TUdFstFormCore &Core() { return *core_; }

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    void PostGrids() override { core_->PostGrids(); }
    void RecalculateRation(int kind, const QString &selection) override;
    void EditRecord(QObject *sender) override { UdFstEdit(sender); }
    void CreateFeedMixture() override;
    void FstGrpEdit() override;
    void ControlsEdit() override;
    QVariant CurrentValue(const QString &name) const override;

    void UdFstEdit(QObject *sender);
    void RasEdit();
    bool GetShowArchived() const { return core_->GetShowArchived(); }
    void SetShowArchived(bool show);
    void BuildGridColumns();

    // ---- widgets, for the tests and the screenshots ----
    TDBGridNew *FeedGrid() const { return dbgFoder_; }
    TDBGridNew *ControlGrid() const { return dbgKontroll_; }
    TDBGridNew *SelectGrid() const { return dbgSelect_; }
    QString PropertyText(const QString &caption) const;
    QString PropertyCaption(const QString &caption) const;
    bool PropertyEnabled(const QString &caption) const;
    void EnterColumn(bool feedGrid, const QString &field);
    QStringList TitleMenuItems(bool feedGrid, const QString &field) const;
    void RunTitleMenuItem(bool feedGrid, const QString &field, int item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TProperty;
    void buildList();
    void buildProperties();
    void buildGrids();
    void wireGrids();
    void restoreLayout();
    void storeLayout();
    void applyArchivedState();
    void refreshPanel();
    void columnEntered(platform::ds::DataGrid &grid);
    void feedFieldChanged(platform::ds::Field *field);
    void controlFieldChanged(platform::ds::Field *field);
    void titleMouse(platform::ds::DataGrid &grid, Qt::MouseButton button, int x, int y, bool press);
    void guarded(const std::function<void()> &action);

    std::unique_ptr<TFoderstatNF> calc_;
    std::unique_ptr<TUdFstFormCore> core_;
    TClientDataSet feedStuffClone_;
    TDBGridNew *dbgSelect_ = nullptr, *dbgFoder_ = nullptr, *dbgKontroll_ = nullptr;
    QWidget *pnlSelect_ = nullptr, *pnlProperties_ = nullptr, *pnlDataTop_ = nullptr;
    QSplitter *splHorizontal_ = nullptr, *splVertical_ = nullptr;
    QToolButton *sbnShowArchived_ = nullptr;
    QLabel *lblName_ = nullptr, *lblInterval_ = nullptr, *lblBasis_ = nullptr;
    QList<TProperty *> properties_;
    QPoint titlePressFeed_{-1, -1}, titlePressControl_{-1, -1};
    bool layoutRestored_ = false;
    bool closing_ = false;
    bool activated_ = false;
};

shell::TShellChild *NewUdFstForm(shell::TMainForm &frame);

} // namespace udf
