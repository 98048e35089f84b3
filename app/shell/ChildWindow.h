#pragma once
// The child-window protocol as the frame's children see it, and the registry
// through which the windows and dialogs of the other parts of the program
// reach the frame without the frame including their headers.
//
// A data window derives from TShellChild, names its class ("TQlmstForm") and
// its tag (1 for the windows of one herd, closed before a herd switch), and
// overrides the operations the frame dispatches to it. On activation it calls
// the frame's SetChildButtons / SetActiveDataSource / SetChildEnabled /
// UpdateTabSet, on deactivation ClearActiveDataSource; the frame's
// AppActivate/AppDeactivate call its handlers with the frame as sender while
// AppActivating/AppDeactivating is set.
//
// Registration (from the program's main, once, before the frame is created):
//
//     shell::RegisterChildWindow(shell::wnd::Qlmst, [](shell::TMainForm &f) { return new TQlmstForm(f); });
//     shell::RegisterDialog(shell::wnd::GrpEdit, [](shell::TMainForm &f, QVariantMap &io) {
//         TGrpEditDlg d(&f); return d.exec(); });

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QMdiSubWindow;
class TReportForm;
struct TReportJobChoices;

namespace platform::ds {
class DataSource;
}

namespace shell {

class TMainForm;

// A data window of the frame (an MDI child).
class TShellChild : public QWidget {
    Q_OBJECT
public:
    TShellChild(TMainForm &frame, const QString &className, int tag);
    ~TShellChild() override;

    const QString &ChildClass() const { return className_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    TMainForm &Frame() const { return frame_; }
    QMdiSubWindow *SubWindow() const;
    bool Closing() const { return closing_; }

    // Activation and deactivation (sender: the child itself for a change of
    // child, the frame for an application switch, nullptr for printing).
    virtual void FormActivate(QObject *sender) {}
    virtual void FormDeactivate(QObject *sender) {}
    // Closing: false keeps the window open. Saving the layout belongs here.
    // Every close asks it only after the window settled what it holds typed
    // (TMainForm::SettleWindow): nothing typed is left to end here.
    virtual bool FormCloseQuery() { return true; }

    // --- What the frame dispatches on the class of the active child ---
    virtual void PostGrids() {}                          // ration windows: post their grids
    // What the window holds typed outside its grids (the budget's name and
    // period): stored as leaving the edit stores it. A refusal is shown once
    // and ends in EAbort, the text kept as typed in its edit. The frame posts
    // these and the grids before its commands and before another window is
    // chosen (TMainForm::PostActiveChildEdits).
    virtual void PostHeaderEdits() {}
    // What closing the window would write, written while it stays open: each
    // of its closes, the program's end and a herd switch settle it this way
    // (TMainForm::SettleWindow) before anything of it closes. The default
    // posts the header edits and the grids and ends every cell editor and
    // data control holding typed input
    // (platform::ui::EndPendingInput). False when something was refused or not written: told
    // once, the text kept where it was typed.
    virtual bool SettleBeforeClose();
    virtual void CommitActiveGrid() {}                   // feed budget
    virtual void RecalculateRation(int kind, const QString &selection) {}   // type rations, young stock
    virtual void RecalculateCurves() {}                  // lactation curves
    virtual void Calculate(int mode) {}                  // one-day check
    virtual void Recalculate() {}                        // feed budget
    virtual void RecalculateFeedStuffs() {}              // herd feedstuff table
    // A calculation's work was rolled back (its save failed): the window shows
    // again what the database holds. The default re-reads the bound data set.
    virtual void ReloadStored();
    virtual void EditRecord(QObject *sender) {}          // QlmstEdit / UdFstEdit / EfkEdit
    virtual void NewRecord() {}                          // feed budget
    virtual void DeleteRecord() {}                       // feed budget
    virtual void AddRemove() {}                          // AddRemoveFeedStuffs / EditRecipe
    virtual void EditFormClick() {}                      // detail window of the current feedstuff
    virtual void SetShowSelection(bool show) {}          // HideBtn's down state
    virtual void SaveSelection() {}
    virtual void ApplySelection() {}
    virtual void EndBatchEntry() {}
    virtual void CreateFeedMixture() {}
    virtual void QlmsmClick() {}                         // feed-amount dialog
    virtual void FstGrpEdit() {}                         // its alternatives command
    virtual void ControlsEdit() {}                       // its ration controls (dbgKontrollDblClick)
    virtual bool CheckFeedStuffs() { return true; }      // leave check of the herd feedstuff table
    // Whether the window shows archived records, and showing or hiding them (ration windows).
    virtual bool GetShowArchived() const { return false; }
    virtual void SetShowArchived(bool show) {}
    // Current values the frame reads: "IDQLMST", "IDQLMSTK", "IDFSTGRP",
    // "IDUDFST", "IDUDFSTK", "IDEFK", "IDFB", "FeedStuffID", "FormattedFeedStuffID".
    virtual QVariant CurrentValue(const QString &name) const { return {}; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TMainForm &frame_;
    QString className_;
    int tag_;
    bool closing_ = false;
};

// A window of its own that stays on top of the frame's windows and holds typed
// input outside them (the feedstuff detail editor, the NorFor feedstuff's
// detail window). The program's end and a herd switch ask it to settle before
// any window closes; settling is not closing: the window stays exactly as it
// was (its record, its page, its current cell).
class TSettlingWindow {
public:
    virtual ~TSettlingWindow() = default;
    // Writes what the window holds typed, as leaving it would: a write the disk
    // or the database failed is tried again at each call, and a text refused
    // is told again, in one box, and kept, with the focus in its field so that
    // Escape there drops it. False when something is still not written.
    virtual bool SettleTypedInput() = 0;
};

// The notes window (not an MDI child).
class TShellMemo : public QWidget {
    Q_OBJECT
public:
    explicit TShellMemo(QWidget *parent = nullptr) : QWidget(parent, Qt::Window) {}
    virtual int TextTab() const = 0;
    virtual int PageTab() const = 0;
    virtual void SetTabs(int textTab, int pageTab) = 0;
    virtual void SetStayOnTop(bool onTop) = 0;
    // What closing the window would write, written while it stays open (the
    // program's end and a herd switch, before any window closes): false when
    // it was refused or not written, told once, the text kept in the window.
    // The default ends the typed input of its controls.
    virtual bool SettleBeforeClose();
};

using TChildFactory = std::function<TShellChild *(TMainForm &)>;
using TMemoFactory = std::function<TShellMemo *(TMainForm &)>;
// A modal dialog: arguments in and results out through the map; returns the modal result.
using TDialogRunner = std::function<int(TMainForm &, QVariantMap &io)>;

// A report form of a (group, report): created for one job with the print
// centre as owner, its Choices taken from the job; nullptr when it cannot run.
using TReportFormFactory = std::function<TReportForm *(QWidget *owner, const TReportJobChoices &choices)>;

void RegisterChildWindow(const QString &className, TChildFactory factory);
// Report forms by report group and report number (each report folder's install function).
void RegisterReportForm(int group, int report, TReportFormFactory factory);
TReportFormFactory ReportFormFactory(int group, int report);
bool IsReportFormRegistered(int group, int report);
void UnregisterReportForm(int group, int report);
void RegisterMemoWindow(TMemoFactory factory);
void RegisterDialog(const QString &name, TDialogRunner runner);
// Removes a registration (tests).
void UnregisterWindow(const QString &name);
void ClearWindowRegistry();

bool IsWindowRegistered(const QString &name);
QStringList RegisteredWindows();
TChildFactory ChildFactory(const QString &className);
TMemoFactory MemoFactory();
TDialogRunner DialogRunner(const QString &name);

} // namespace shell
