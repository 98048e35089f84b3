#pragma once
// TRationWindow: what the type-ration window (TQlmstForm) and the young-stock
// window (TUdFstForm, Udf/) share. Both are MDI children laid out alike: the
// list of rations on the left, the property panel of the current ration in
// the middle, and on the right the feed grid above the control grid, five
// grid columns per level. The base builds the list with its pop-up menu
// ("&Inställningar...", "&Visa arkiverade"), the "<" and ">" buttons that
// hide and show it, the grids with the control grid's hint (a parameter's
// full name and unit) and the panel's frame, and runs what both do the same
// way: the frame's protocol (activation, closing with the stored layout; a
// layout that cannot be saved is a trace line), the new/delete/settings
// editor, the alternatives and controls dialogs, the recalculation and the
// amount edit under the wait cursor, the level edits of the grids, the title
// menus and the archived state. A concrete window
// adds its panel's titles and lines, its grid columns and what its Parts
// make different; its core (a TRationCore, RationCore.h) holds the data sets
// and the rules.
//
// The window owns its core and its calculation object; the core borrows the
// calculation object. Errors of a command are reported to the user where the
// command started; the grids' edits refuse a value by aborting the edit.

#include "Qlmst/RationGridNames.h"
#include "Qlmst/RationCore.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"

#include <QPoint>

#include <cstdint>
#include <memory>

class QHBoxLayout;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TDBGridNew;
class TFoderstatNF;

namespace platform::ds {
class DataGrid;
class Field;
struct CellAttributes;
struct TitleAttributes;
} // namespace platform::ds

namespace qlmst {

class TPropertyLines;

// Whether a herd is connected, so that a ration window can open.
bool HerdConnected();
// A ration window for the frame; nullptr without a herd connection.
template <class TWindow>
shell::TShellChild *NewRationWindow(shell::TMainForm &frame)
{
    return HerdConnected() ? new TWindow(frame) : nullptr;
}

// The ration controls' parameter-selection modes (the controls dialog's "SelParMode").
inline constexpr int kCowControls = 10;
inline constexpr int kYoungStockControls = 16;

// What tells the two ration windows apart in the frame.
struct TRationWindowKind {
    QString WindowClass;         // shell::wnd::Qlmst
    QString Editor;              // the editor of basic data: shell::wnd::QlmstEdit
    QString EditorId;            // the editor's io key of the ration: "IdQlmst"
    std::uint16_t Buttons = 0;   // the capability word (shell::cap)
    int ControlsMode = kCowControls;
};

class TRationWindow : public shell::TShellChild {
    Q_OBJECT
public:
    ~TRationWindow() override;

    TRationCore &RationCore() { return *ration_; }

    // ---- the frame's protocol ----
    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    bool FormCloseQuery() override;
    void PostGrids() override { ration_->PostGrids(); }
    void RecalculateRation(int kind, const QString &selection) override;
    void ReloadStored() override;
    // New, Delete (the frame's tool button or menu item as sender) or the
    // settings of the current ration: the editor of basic data, then the list
    // re-read at the ration the editor ended on.
    void EditRecord(QObject *sender) override;
    void FstGrpEdit() override;
    void ControlsEdit() override;
    bool GetShowArchived() const override { return ration_->GetShowArchived(); }
    void SetShowArchived(bool show) override;
    // The grids' columns for the current ration's levels.
    virtual void BuildGridColumns() = 0;

    // ---- widgets, for the tests and the screenshots ----
    TDBGridNew *FeedGrid() const { return dbgFoder_; }
    TDBGridNew *ControlGrid() const { return dbgKontroll_; }
    TDBGridNew *SelectGrid() const { return dbgSelect_; }
    QWidget *SelectPanel() const { return pnlSelect_; }
    QWidget *PropertyPanel() const { return pnlProperties_; }
    QWidget *FeedPanel() const { return pnlDataTop_; }
    QToolButton *ArchivedButton() const { return sbnShowArchived_; }
    QToolButton *HideListButton() const { return sbnHideSelect_; }
    QToolButton *ShowListButton() const { return sbnShowSelect_; }
    // A property line's value text ("Aktuell vikt kg"), hint, caption and state.
    QString PropertyText(const QString &key) const;
    QString PropertyHint(const QString &key) const;
    QString PropertyCaption(const QString &key) const;
    bool PropertyEnabled(const QString &key) const;
    // Makes a grid column current (its level becomes the current level).
    void EnterColumn(bool feedGrid, const QString &field);
    // The title menu of a grid column (by its field) and running one of its items.
    QStringList TitleMenuItems(bool feedGrid, const QString &field) const;
    void RunTitleMenuItem(bool feedGrid, const QString &field, int item);

protected:
    // calc: the window's calculation object (nullptr: one with the installed sources).
    TRationWindow(const TRationWindowKind &kind, shell::TMainForm &frame, std::unique_ptr<TFoderstatNF> calc,
                  std::unique_ptr<TRationCore> core);
    // Builds the widgets round the core, opens it and shows the first ration;
    // the concrete constructor calls it once. `sizes`: the horizontal splitter's.
    void build(const QList<int> &sizes);
    // The current herd's connection and the planning period (the month after
    // the current one), for the cores.
    static TSqlConnection *herdConnection();
    static int planPeriod();

    // ---- what a concrete window builds and decides ----
    // The titles above the property lines and the lines themselves (lines_).
    virtual void buildPanel(QVBoxLayout *panel) = 0;
    // Wiring of its own after the shared wiring of the grids.
    virtual void wireOwnGrids() {}
    // The look of a grid title (the current level's is lit) and of a control
    // cell (the base colours a value by its control state).
    virtual void styleTitle(platform::ds::Field *f, platform::ds::TitleAttributes &a) const = 0;
    virtual void styleControlCell(platform::ds::Field *f, platform::ds::CellAttributes &a) const;
    // The panel's titles other than the ration's name.
    virtual void refreshTitles() {}
    // A grid column of `level` was entered: the level becomes current.
    virtual void enterLevel(int level) = 0;
    // The feed grid's amount of `level` changed, before its consequence calculation.
    virtual void amountEditedAt(int level) {}
    // On activation, after the capability word is set.
    virtual void onActivate() {}
    // The removal captions of a title menu, and running one (item: its index among them).
    virtual QStringList removalCaptions(TGridKind grid, TRemoval what) const = 0;
    virtual void removeSettings(TGridKind grid, TRemoval what, int item, int level) = 0;

    // ---- shared steps ----
    // The panel's top row: "<" and ">", which hide and show the list, then the ration's name.
    QHBoxLayout *newNameRow();
    // Shows or hides the list of rations, with the button that brings it back.
    void showList(bool show);
    void rowsChanged();
    void applyArchivedState();
    void refreshPanel();
    void columnEntered(platform::ds::DataGrid &grid);
    // The grid lines of the levels with titles, their fields tagged with the level.
    void setGridLines(const QStringList &titles);
    // The amount editors of the feed grid's levels with titles, stepped as the herd's settings say.
    void installAmountEditors(const QStringList &titles);
    // The feed grid column selected before a rebuild, or else `level`'s amount.
    void reselect(const QString &selected, int level);
    QString selectedFeedField() const;
    void feedFieldChanged(platform::ds::Field *field);
    void controlFieldChanged(platform::ds::Field *field);
    // Runs `work` with the feed grid held still; a failure is reported.
    void withFeedRowsHeld(const std::function<void()> &work);
    void runFrameCommand(shell::TCmd cmd, bool swallow = false);
    // The panel's "Sen beräkning" line: the date of the current level's last
    // calculation and its kind ("2026-12-15  Aut"), or the calculation note
    // while it applies; its hint the status, a double-click the optimisation
    // settings. `stamp` reads a field of the current level by its base name
    // ("DAOPT"; null without a level); `noted`: the note applies to it.
    void addCalcLine(std::function<QVariant(const char *)> stamp, std::function<bool()> noted);
    // Runs an action of the window; a failure is reported and gives false.
    bool guarded(const std::function<void()> &action);
    QLabel *newTitleLabel(const QString &objectName);
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<TFoderstatNF> calc_;
    std::unique_ptr<TRationCore> ration_;
    THerdFeedNames feedNames_;
    std::unique_ptr<TPropertyLines> lines_;
    TDBGridNew *dbgSelect_ = nullptr, *dbgFoder_ = nullptr, *dbgKontroll_ = nullptr;
    QWidget *pnlSelect_ = nullptr, *pnlProperties_ = nullptr, *pnlData_ = nullptr, *pnlDataTop_ = nullptr,
            *pnlDataBottom_ = nullptr;
    QSplitter *splHorizontal_ = nullptr, *splVertical_ = nullptr;
    QToolButton *sbnShowArchived_ = nullptr, *sbnHideSelect_ = nullptr, *sbnShowSelect_ = nullptr;
    QMenu *pmuSelect_ = nullptr;
    QLabel *lblName_ = nullptr;
    bool closing_ = false;

private:
    void buildList();
    void buildGrids();
    void wireGrids();
    void restoreLayout();
    void storeLayout();
    // The control grid's hint over a parameter's label: its full name and unit.
    void controlHint(int x, int y);
    void titleMouse(platform::ds::DataGrid &grid, Qt::MouseButton button, int x, int y, bool press);
    void openTitleMenu(bool feedGrid, const QString &field, const QPoint &globalPos);
    TEditOutcome applyLevelEdit(TGridKind grid, TUniTable &rows, platform::ds::Field *field);
    QStringList removalCaptionsOf(TGridKind grid, TLevelRole role) const;

    TRationWindowKind kind_;
    QPoint titlePressFeed_{-1, -1}, titlePressControl_{-1, -1};
    bool layoutRestored_ = false;
    bool activated_ = false;
};

} // namespace qlmst
