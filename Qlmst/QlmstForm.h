#pragma once
// TQlmstForm ("Quelmirastat"): the MDI child in which the user edits the
// herd's type rations: the list of rations on the left, the properties of the
// current ration, column and level in the middle, and on the right the feed
// grid and the control grid of the current column, five grid columns per
// level. The window holds widgets and wiring; the data sets and every rule are
// TQlmstFormCore's (QlmstFormCore.h) and the level grids' (QlmstLevelGrid.h).
//
// The frame reaches it through the child protocol (ChildWindow.h): its
// recalculation commands (F11, F12), New and Delete (the editor), the
// feed-amount dialog, "Skapa foderblandning", the alternatives and the ration
// controls. It exists once per frame and is closed before a herd switch (Tag 1).

#include "Qlmst/QlmstFormCore.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"

#include <QPoint>

#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class QWidget;
class TDBGridNew;
class TFoderstatNF;

namespace platform::ds {
class DataGrid;
class Field;
} // namespace platform::ds

namespace qlmst {

class TQlmstForm : public shell::TShellChild {
    Q_OBJECT
public:
    // calc: the window's calculation object (nullptr: one with the installed sources).
    explicit TQlmstForm(shell::TMainForm &frame, std::unique_ptr<TFoderstatNF> calc = nullptr);
    ~TQlmstForm() override;

    TQlmstFormCore &Core() { return *core_; }

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    void PostGrids() override { core_->PostGrids(); }
    void RecalculateRation(int kind, const QString &selection) override;
    void EditRecord(QObject *sender) override { QlmstEdit(sender); }
    void CreateFeedMixture() override;
    void QlmsmClick() override;
    void FstGrpEdit() override;
    void ControlsEdit() override;
    QVariant CurrentValue(const QString &name) const override;

    void QlmstEdit(QObject *sender);
    bool GetShowArchived() const override { return core_->GetShowArchived(); }
    void SetShowArchived(bool show) override;
    void BuildGridColumns();

    // ---- widgets, for the tests and the screenshots ----
    TDBGridNew *FeedGrid() const { return dbgFoder_; }
    TDBGridNew *ControlGrid() const { return dbgKontroll_; }
    TDBGridNew *SelectGrid() const { return dbgSelect_; }
    QWidget *SelectPanel() const { return pnlSelect_; }
    QWidget *PropertyPanel() const { return pnlProperties_; }
    QWidget *FeedPanel() const { return pnlDataTop_; }
    QToolButton *ArchivedButton() const { return sbnShowArchived_; }
    QToolButton *NextColumnButton() const { return dbnQlmstNext_; }
    QToolButton *PriorColumnButton() const { return dbnQlmstPrior_; }
    // The value text of a property ("Aktuell vikt kg") and its hint.
    QString PropertyText(const QString &caption) const;
    QString PropertyHint(const QString &caption) const;
    bool PropertyEnabled(const QString &caption) const;
    // Makes a grid column current (its level becomes the current level).
    void EnterColumn(bool feedGrid, const QString &field);
    // Runs a title-menu item: the menu of a title (feed or control grid, by the
    // column's field) and its item index.
    QStringList TitleMenuItems(bool feedGrid, const QString &field) const;
    void RunTitleMenuItem(bool feedGrid, const QString &field, int item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TProperty;
    void buildWidgets();
    void buildList();
    void buildProperties();
    void buildGrids();
    void wireGrids();
    void restoreLayout();
    void storeLayout();
    void applyArchivedState();
    void refreshPanel();
    void showList(bool show);
    void columnEntered(platform::ds::DataGrid &grid);
    void feedFieldChanged(platform::ds::Field *field);
    void controlFieldChanged(platform::ds::Field *field);
    void titleMouse(platform::ds::DataGrid &grid, Qt::MouseButton button, int x, int y, bool press);
    void openTitleMenu(bool feedGrid, const QString &field, const QPoint &globalPos);
    void controlHint(int x, int y);
    void runFrameCommand(shell::TCmd cmd, bool swallow = false);
    void guarded(const std::function<void()> &action);

    std::unique_ptr<TFoderstatNF> calc_;
    std::unique_ptr<TQlmstFormCore> core_;
    TClientDataSet feedStuffClone_;
    TDBGridNew *dbgSelect_ = nullptr, *dbgFoder_ = nullptr, *dbgKontroll_ = nullptr;
    QWidget *pnlSelect_ = nullptr, *pnlProperties_ = nullptr, *pnlData_ = nullptr, *pnlDataTop_ = nullptr,
            *pnlDataBottom_ = nullptr;
    QSplitter *splHorizontal_ = nullptr, *splVertical_ = nullptr;
    QToolButton *sbnShowArchived_ = nullptr, *sbnHideSelect_ = nullptr, *sbnShowSelect_ = nullptr,
                *dbnQlmstPrior_ = nullptr, *dbnQlmstNext_ = nullptr;
    QMenu *pmuSelect_ = nullptr;
    QLabel *lblName_ = nullptr, *lblColumn_ = nullptr;
    QList<TProperty *> properties_;
    QPoint titlePressFeed_{-1, -1}, titlePressControl_{-1, -1};
    bool layoutRestored_ = false;
    bool closing_ = false;
    bool activated_ = false;
};

// The window's factory for the frame (nullptr without a herd connection).
shell::TShellChild *NewQlmstForm(shell::TMainForm &frame);

} // namespace qlmst
