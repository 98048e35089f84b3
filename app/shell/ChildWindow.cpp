/*
 * Gives a data window its orderly close and keeps the tables through which windows, dialogs and
 * report forms are found. A close runs through closeEvent: the frame settles the typed input, the
 * window is asked, and then the frame drops its tab. The register functions fill one shared
 * registry; the lookups return copies, an empty one for an unknown key, so a result must be tested
 * before it is called.
 */
#include "app/shell/ChildWindow.h"

#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/InputRules.h"

#include <QCloseEvent>
#include <QHash>
#include <QMdiSubWindow>

namespace shell {

TShellChild::TShellChild(TMainForm &frame, const QString &className, int tag)
    : QWidget(nullptr), frame_(frame), className_(className), tag_(tag)
{
    // Drops the first letter: "TQlmstForm" gives the object name "QlmstForm".
    setObjectName(className.mid(1));
}

TShellChild::~TShellChild() = default;

void TShellChild::ReloadStored() { frame_.RefreshActiveData(); }

QMdiSubWindow *TShellChild::SubWindow() const { return qobject_cast<QMdiSubWindow *>(parentWidget()); }

bool TShellChild::SettleBeforeClose()
{
    // A refused header edit throws, so the grids after it are left unposted and false is returned.
    try {
        PostHeaderEdits();
        PostGrids();
    } catch (...) {
        ReportException(std::current_exception());   // a refusal was told already (EAbort)
        return false;
    }
    return platform::ui::EndPendingInput(this);
}

bool TShellMemo::SettleBeforeClose() { return platform::ui::EndPendingInput(this); }

void TShellChild::closeEvent(QCloseEvent *event)
{
    // every way a window is closed comes here: its typed input is settled
    // before anything of it closes, and no exception leaves the handler
    bool closes = closing_;
    if (!closes) {
        try {
            // The window is asked only once its input is settled; an exception leaves closes
            // false, so the window stays open.
            closes = frame_.SettleWindow(*this, frame_.ClosingWay()) && FormCloseQuery();
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    if (!closes) {
        event->ignore();
        return;
    }
    // Set before the frame is told, so that a further close skips the questions above.
    closing_ = true;
    event->accept();
    frame_.RemoveTab(this);
    frame_.ChildClosing(this);
}

namespace {

struct Registry {
    QHash<QString, TChildFactory> children;
    QHash<QString, TDialogRunner> dialogs;
    TMemoFactory memo;
    QHash<QPair<int, int>, TReportFormFactory> reportForms;
};

Registry &registry()
{
    // Built at the first use, so it exists for whichever registration comes first.
    static Registry r;
    return r;
}

} // namespace

void RegisterChildWindow(const QString &className, TChildFactory factory)
{
    // An existing name gets the new factory: the last registration wins.
    registry().children.insert(className, std::move(factory));
}

void RegisterReportForm(int group, int report, TReportFormFactory factory)
{
    registry().reportForms.insert({group, report}, std::move(factory));
}

TReportFormFactory ReportFormFactory(int group, int report) { return registry().reportForms.value({group, report}); }
bool IsReportFormRegistered(int group, int report) { return bool(ReportFormFactory(group, report)); }
void UnregisterReportForm(int group, int report) { registry().reportForms.remove({group, report}); }

void RegisterMemoWindow(TMemoFactory factory) { registry().memo = std::move(factory); }

void RegisterDialog(const QString &name, TDialogRunner runner) { registry().dialogs.insert(name, std::move(runner)); }

void UnregisterWindow(const QString &name)
{
    registry().children.remove(name);
    registry().dialogs.remove(name);
    if (name == wnd::Memo)
        registry().memo = nullptr;
}

void ClearWindowRegistry() { registry() = Registry(); }

bool IsWindowRegistered(const QString &name)
{
    // The memo factory lies outside the two tables, so its name needs a test of its own.
    if (name == wnd::Memo)
        return bool(registry().memo);
    return registry().children.contains(name) || registry().dialogs.contains(name);
}

QStringList RegisteredWindows()
{
    QStringList names = registry().children.keys() + registry().dialogs.keys();
    if (registry().memo)
        names << wnd::Memo;
    return names;
}

TChildFactory ChildFactory(const QString &className) { return registry().children.value(className); }
TMemoFactory MemoFactory() { return registry().memo; }
TDialogRunner DialogRunner(const QString &name) { return registry().dialogs.value(name); }

} // namespace shell
