/*
 * Shows the dialog in which the user picks herds, sets options and starts the exchange with
 * NorFor. The work itself is done by Run, which calls back into the dialog through the TSyncRunUi
 * methods for status, login, token, timer and closing. Run.ChosenHerds holds the choice, and the
 * two list widgets are kept in step with it. RunSynchronizeDialog is the entry: it sets mode,
 * flags and preselected herd before the dialog is shown, because the first showEvent loads the
 * herds and may start the run.
 */
#include "synchronize/SynchronizeDlg.h"

#include "app/EditText.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/Password.h"
#include "app/StrlistShdlg.h"
#include "app/Trace.h"
#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Fpu.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// A data type of its own keeps foreign drags out: they carry no data under this name, so neither
// list accepts them. The content, "src" or "dst", tells where the drag began.
const char *kDragMime = "application/x-quelmira-herd";
}

// Run receives the dialog as its user interface before any widget exists. Callbacks such as
// SetStatus work only after the body below has created the widgets.
TSynchronizeDlg::TSynchronizeDlg(TGlobals &globals, QWidget *parent) : QDialog(parent), Run(globals, *this)
{
    setWindowTitle(QStringLiteral("Synkronisera NorFor Plan"));
    setFixedSize(474, kHeightShown);

    gbxSync = new QGroupBox(QStringLiteral("&Besättningar att synkronisera"), this);
    gbxSync->setGeometry(8, 8, 458, 300);
    auto *dstLabel = new QLabel(QStringLiteral("&Valda:"), gbxSync);
    dstLabel->setGeometry(12, 20, 180, 16);
    lbxDstList = new QListWidget(gbxSync);
    lbxDstList->setGeometry(12, 38, 190, 250);
    lbxDstList->setSortingEnabled(true);
    lbxDstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dstLabel->setBuddy(lbxDstList);
    auto *srcLabel = new QLabel(QStringLiteral("&Att välja:"), gbxSync);
    srcLabel->setGeometry(256, 20, 180, 16);
    lbxSrcList = new QListWidget(gbxSync);
    lbxSrcList->setGeometry(256, 38, 190, 250);
    lbxSrcList->setSortingEnabled(true);
    lbxSrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    srcLabel->setBuddy(lbxSrcList);
    const auto makeArrow = [this](const QString &text, int y) {
        auto *b = new QToolButton(gbxSync);
        b->setText(text);
        b->setGeometry(212, y, 34, 26);
        return b;
    };
    sbnInclude = makeArrow(QStringLiteral("<"), 70);
    sbnIncAll = makeArrow(QStringLiteral("<<"), 102);
    sbnExclude = makeArrow(QStringLiteral(">"), 150);
    sbnExAll = makeArrow(QStringLiteral(">>"), 182);
    // Both the list and its viewport are watched, because focus events reach the list while mouse
    // and drop events reach the viewport. The list's own dragging is off since eventFilter starts
    // the drags.
    for (QListWidget *list : {lbxDstList, lbxSrcList}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        list->setDragEnabled(false);
        list->viewport()->setAcceptDrops(true);
    }

    btnStart = new QPushButton(QStringLiteral("S&tarta"), this);
    btnStart->setGeometry(8, 318, 88, 25);
    btnStart->setDefault(true);
    btnInst = new QPushButton(QStringLiteral("&Inloggning"), this);
    btnInst->setGeometry(102, 318, 88, 25);
    btnSpecial = new QPushButton(QStringLiteral("Ava&ncerat >>"), this);
    btnSpecial->setGeometry(196, 318, 88, 25);
    bntHelp = new QPushButton(QStringLiteral("&Hjälp"), this);
    bntHelp->setGeometry(290, 318, 84, 25);
    btnClose = new QPushButton(QStringLiteral("&Stäng"), this);
    btnClose->setGeometry(380, 318, 86, 25);

    chkClearLocalDB = new QCheckBox(QStringLiteral("&Rensa lokal databas"), this);
    chkClearLocalDB->setGeometry(12, 356, 220, 20);
    chkEditToken = new QCheckBox(QStringLiteral("&Mata in nyckel"), this);
    chkEditToken->setGeometry(240, 356, 220, 20);
    rbnUpAndDown = new QRadioButton(this);
    rbnUpAndDown->setGeometry(12, 380, 454, 20);
    rbnUpAndDown->setText(QStringLiteral("Besättningsdata både sänds från Quelmira till NorFor och hämtas från NorFor"));
    // Sending and fetching is the default. The two radio buttons exclude each other because they
    // share the dialog as parent.
    rbnUpAndDown->setChecked(true);
    rbnOnlyDownLoad = new QRadioButton(QStringLiteral("Endast hämtning av besättningsdata från NorFor "), this);
    rbnOnlyDownLoad->setGeometry(12, 402, 454, 20);
    edtToken = new QLineEdit(this);
    edtToken->setGeometry(12, 428, 300, 21);
    edtToken->setReadOnly(true);
    edtToken->hide();
    btnCreateToken = new QPushButton(QStringLiteral("&Generera nyckel"), this);
    btnCreateToken->setGeometry(320, 426, 146, 25);
    btnCreateToken->hide();

    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    lblStatus = new QLabel(pnlStatus);
    lblProductVersion = new QLabel(this);
    lblProductVersion->setText(QStringLiteral("Version ") + globals.GetProductVersion());

    // A single shot after one millisecond lets the event loop take over first, so an automatic
    // start runs after showEvent has returned and not inside it.
    tmrStart.setSingleShot(true);
    tmrStart.setInterval(1);

    connect(sbnInclude, &QToolButton::clicked, this, &TSynchronizeDlg::Include);
    connect(sbnIncAll, &QToolButton::clicked, this, &TSynchronizeDlg::IncludeAll);
    connect(sbnExclude, &QToolButton::clicked, this, &TSynchronizeDlg::Exclude);
    connect(sbnExAll, &QToolButton::clicked, this, &TSynchronizeDlg::ExcludeAll);
    // A double click does not pass through the arrow buttons, so their being disabled would not
    // stop it; the flag has to be tested here too.
    connect(lbxSrcList, &QListWidget::itemDoubleClicked, this, [this] {
        if (Run.Flags & TSynchronizeRun::kEditableLists)
            Include();
    });
    connect(lbxDstList, &QListWidget::itemDoubleClicked, this, [this] {
        if (Run.Flags & TSynchronizeRun::kEditableLists)
            Exclude();
    });
    connect(btnStart, &QPushButton::clicked, this, &TSynchronizeDlg::btnStartClick);
    connect(btnInst, &QPushButton::clicked, this, &TSynchronizeDlg::btnInstClick);
    connect(btnSpecial, &QPushButton::clicked, this, [this] { ShowAdvanced(!AdvancedShown()); });
    connect(bntHelp, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(kHelpContext); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCreateToken, &QPushButton::clicked, this, &TSynchronizeDlg::btnCreateTokenClick);
    // Goes through click() and not straight to the slot, so a timed start does nothing while the
    // start button is disabled.
    connect(&tmrStart, &QTimer::timeout, this, [this] {
        tmrStart.stop();
        btnStart->click();
    });

    // Replaces the size set at the top and places the status line and version label, which have no
    // position until now.
    ShowAdvanced(false);
    Trace(QStringLiteral("-> ") + platform::fpu::ControlWordText(), TRACE_LOCATION);
    Run.CreateComponent();
    globals.ReadWebServiceLogin();
    UpdateButtons();
}

TSynchronizeDlg::~TSynchronizeDlg()
{
    // The counterpart of CreateComponent in the constructor.
    Run.ReleaseComponent();
    Trace(QStringLiteral("<- ") + platform::fpu::ControlWordText(), TRACE_LOCATION);
}

void TSynchronizeDlg::SetFlags(int bits)
{
    Run.Flags = bits;
    // The flags decide which buttons are enabled or visible, so the buttons must be refreshed with
    // them.
    UpdateButtons();
}

void TSynchronizeDlg::ShowAdvanced(bool show)
{
    const int height = show ? kHeightShown : kHeightHidden;
    setFixedSize(width(), height);
    // Everything below is placed from the new height, so the status line and version label follow
    // the lower edge.
    pnlStatus->setGeometry(0, height - 24, width(), 24);
    lblStatus->setGeometry(8, 2, width() - 16, 20);
    lblProductVersion->setGeometry(width() - 160, height - 44, 152, 16);
    lblProductVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget *w : std::initializer_list<QWidget *>{chkClearLocalDB, chkEditToken, rbnUpAndDown, rbnOnlyDownLoad})
        w->setVisible(show);
    // Hiding the options also hides the key field and its button. Showing them again does not
    // bring these back; that takes TokenCommand.
    if (!show) {
        edtToken->hide();
        btnCreateToken->hide();
    }
    btnSpecial->setText(show ? QStringLiteral("&Dölj  <<") : QStringLiteral("Ava&ncerat >>"));
}

// The height is the only record of the state, so kHeightShown must be at least 420 and
// kHeightHidden less than that.
bool TSynchronizeDlg::AdvancedShown() const { return height() >= 420; }

// --- Herd lists ------------------------------------------------------------------

void TSynchronizeDlg::UpdateButtons()
{
    // An arrow is enabled only if the lists may be edited and the list it takes from has items.
    // This must therefore be called after every change to the lists or flags.
    const bool editable = Run.Flags & TSynchronizeRun::kEditableLists;
    sbnInclude->setEnabled(editable && lbxSrcList->count() > 0);
    sbnIncAll->setEnabled(editable && lbxSrcList->count() > 0);
    sbnExclude->setEnabled(editable && lbxDstList->count() > 0);
    sbnExAll->setEnabled(editable && lbxDstList->count() > 0);
    btnInst->setVisible(Run.Flags & TSynchronizeRun::kShowLogin);
}

void TSynchronizeDlg::rebuildAvailable()
{
    // The available list is derived afresh as all herds minus the chosen ones. A herd that is in
    // ChosenHerds but not in AllHerds does not appear here once it is excluded.
    lbxSrcList->clear();
    for (const QString &herd : Run.AllHerds) {
        if (!Run.ChosenHerds.contains(herd))
            lbxSrcList->addItem(herd);
    }
}

void TSynchronizeDlg::moveSelected(QListWidget *from, bool include)
{
    // Finds the topmost selected row before anything is removed, whatever order selectedItems
    // uses. It stays -1 when nothing is selected.
    int oldRow = -1;
    const QList<QListWidgetItem *> selected = from->selectedItems();
    for (QListWidgetItem *item : selected) {
        const int row = from->row(item);
        if (oldRow < 0 || row < oldRow)
            oldRow = row;
    }
    for (QListWidgetItem *item : selected) {
        const QString text = item->text();
        if (include) {
            Run.ChosenHerds << text;
            lbxDstList->addItem(text);
            // takeItem gives up ownership, so the item must be deleted here. Its row is looked up
            // each time because earlier removals have shifted the rows.
            delete from->takeItem(from->row(item));
        } else {
            // The herd is only taken out of the choice here; the other list gets it back from the
            // rebuild below.
            Run.ChosenHerds.removeAll(text);
            delete from->takeItem(from->row(item));
        }
    }
    Run.ChosenHerds.sort();
    if (!include)
        rebuildAvailable();
    // The item now at the old position is selected (the first for none, the last past the end).
    from->clearSelection();
    if (from->count() > 0) {
        // With rows 2 and 4 of six selected, four items remain and row 2 is selected, the former
        // row 3. With rows 4 and 5 selected, the last remaining row, 3, is taken.
        const int row = oldRow < 0 ? 0 : std::min(oldRow, from->count() - 1);
        from->setCurrentRow(row);
        from->item(row)->setSelected(true);
    }
    UpdateButtons();
}

void TSynchronizeDlg::Include() { moveSelected(lbxSrcList, true); }

void TSynchronizeDlg::Exclude() { moveSelected(lbxDstList, false); }

void TSynchronizeDlg::IncludeAll()
{
    // All items are copied before the list is cleared, since clear deletes them.
    for (int i = 0; i < lbxSrcList->count(); ++i) {
        Run.ChosenHerds << lbxSrcList->item(i)->text();
        lbxDstList->addItem(lbxSrcList->item(i)->text());
    }
    Run.ChosenHerds.sort();
    lbxSrcList->clear();
    UpdateButtons();
}

void TSynchronizeDlg::ExcludeAll()
{
    Run.ChosenHerds.clear();
    lbxDstList->clear();
    // Must follow the clearing of ChosenHerds, as the rebuild leaves out whatever is still chosen.
    rebuildAvailable();
    UpdateButtons();
}

bool TSynchronizeDlg::eventFilter(QObject *watched, QEvent *event)
{
    const bool editable = Run.Flags & TSynchronizeRun::kEditableLists;
    for (QListWidget *list : {lbxDstList, lbxSrcList}) {
        // A list drops its selection when it loses focus. The arrow buttons still find it, because
        // a QToolButton does not take the focus when clicked with the mouse.
        if (watched == list && event->type() == QEvent::FocusOut) {
            list->clearSelection();
        } else if (watched == list->viewport() && editable) {
            // Static because press and move arrive as separate calls: the press stores the
            // position and a later move measures from it. Both lists share it.
            static QPoint pressAt;
            if (event->type() == QEvent::MouseButtonPress) {
                auto *e = static_cast<QMouseEvent *>(event);
                if (e->button() == Qt::LeftButton)
                    pressAt = e->position().toPoint();
            } else if (event->type() == QEvent::MouseMove) {
                auto *e = static_cast<QMouseEvent *>(event);
                // A drag starts only with the left button held, from a press that hit an item, and
                // after the pointer has gone far enough. The distance is the sum of both
                // directions, so 6 across and 4 down count as 10.
                if ((e->buttons() & Qt::LeftButton) && list->itemAt(pressAt)
                    && (e->position().toPoint() - pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                    auto *drag = new QDrag(list);
                    auto *mime = new QMimeData;
                    mime->setData(QLatin1String(kDragMime), list == lbxSrcList ? "src" : "dst");
                    drag->setMimeData(mime);
                    // Blocks until the drop is over. By then the Drop branch below may already
                    // have moved the items, so nothing here may touch them afterwards.
                    drag->exec(Qt::MoveAction);
                    return true;
                }
            } else if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
                auto *e = static_cast<QDropEvent *>(event);
                // Empty for a drag of another kind, which then ends in ignore().
                const QByteArray from = e->mimeData()->data(QLatin1String(kDragMime));
                // Only onto the other list.
                if ((list == lbxDstList && from == "src") || (list == lbxSrcList && from == "dst"))
                    e->acceptProposedAction();
                else
                    e->ignore();
                return true;
            } else if (event->type() == QEvent::Drop) {
                auto *e = static_cast<QDropEvent *>(event);
                const QByteArray from = e->mimeData()->data(QLatin1String(kDragMime));
                // The drop moves whatever is selected in the source list, the same as a click on
                // the arrow button does.
                if (list == lbxDstList && from == "src")
                    Include();
                else if (list == lbxSrcList && from == "dst")
                    Exclude();
                e->acceptProposedAction();
                return true;
            }
        }
    }
    // Everything not handled above goes on as usual, including the FocusOut event after the
    // selection is cleared.
    return QDialog::eventFilter(watched, event);
}

// --- Activation and commands --------------------------------------------------------

void TSynchronizeDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Any other mode keeps the title from the constructor.
    if (Run.Mode == 1)
        setWindowTitle(QStringLiteral("Synkronisera NorFor Plan (Test Server)"));
    else if (Run.Mode == 2)
        setWindowTitle(QStringLiteral("Synkronisera NorFor Plan (SWE Test Server)"));
    // Emptied at every showing, while the part after the activated_ test runs only at the first,
    // so showing the dialog again keeps the herds chosen so far.
    Run.ReportLines.clear();
    if (activated_)
        return;
    activated_ = true;
    platform::ui::centreOnMainWindow(this);
    // Has to come before the lists are filled, as both are built from Run's herds.
    Run.LoadHerds();
    lbxDstList->clear();
    lbxDstList->addItems(Run.ChosenHerds);
    rebuildAvailable();
    UpdateButtons();
    if (Run.Flags & TSynchronizeRun::kAutoStart)
        tmrStart.start();
}

void TSynchronizeDlg::btnStartClick()
{
    // The options reach Run only at this point; a box ticked later counts from the next start.
    Run.ClearLocalDb = chkClearLocalDB->isChecked();
    Run.EditToken = chkEditToken->isChecked();
    Run.OnlyDownload = rbnOnlyDownLoad->isChecked();
    try {
        // An EAbort ends the run without any message. Its handler stands first so that the wider
        // ones after it do not report it as an error.
        Run.StartSynchronize();
    } catch (const platform::EAbort &) {
    } catch (const platform::Exception &e) {
        // The program's error handling: the error's text as an error, in Swedish.
        ShowMessageDlg(ErrorTextInSwedish(e), mtError, mbOKOnly, e.helpContext);
    } catch (const std::exception &e) {
        ShowMessageDlg(ErrorTextInSwedish(e), mtError, mbOKOnly);
    }
}

void TSynchronizeDlg::btnInstClick() { Run.Login(true); }

void TSynchronizeDlg::TokenCommand()
{
    if (!AdvancedShown())
        ShowAdvanced(true);
    // Back to the state before a key was fetched: the button is shown and the field with the
    // earlier result is hidden.
    edtToken->hide();
    btnCreateToken->show();
}

void TSynchronizeDlg::btnCreateTokenClick()
{
    // Emptied first so that a key from an earlier attempt cannot pass for a new one in the test
    // below.
    Run.Token.clear();
    try {
        Run.GetServiceToken();
    } catch (const platform::Exception &e) {
        ShowMessageDlg(ErrorTextInSwedish(e), mtError, mbOKOnly);
    }
    // Also reached after an exception, so a failed fetch shows the error first and then this
    // message.
    if (Run.Token.trimmed().isEmpty()) {
        ShowMessageDlg(QStringLiteral("Lyckades inte erhålla nyckel!"), mtInformation, mbOKOnly);
        return;
    }
    // Only whether a token came: a token is a secret and is never shown.
    edtToken->setText(QStringLiteral("Nyckel erhållen"));
    edtToken->show();
    btnCreateToken->hide();
}

void TSynchronizeDlg::mouseReleaseEvent(QMouseEvent *event)
{
    // Of the four modifiers, exactly Shift and Control must be held; adding Alt or Meta makes the
    // comparison fail.
    if (event->button() == Qt::RightButton
        && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
               == (Qt::ShiftModifier | Qt::ControlModifier))
        TokenCommand();
    QDialog::mouseReleaseEvent(event);
}

// --- TSyncRunUi ------------------------------------------------------------------------

void TSynchronizeDlg::SetStatus(const QString &text)
{
    lblStatus->setText(text);
    // Paints at once and does not wait for the event loop, so the text appears even if the run
    // keeps the loop busy right after.
    lblStatus->repaint();
}

void TSynchronizeDlg::SetStartEnabled(bool enabled) { btnStart->setEnabled(enabled); }

bool TSynchronizeDlg::LoginDialog(QString &user, QString &password)
{
    TPasswordDlg dlg(this);
    dlg.SetUserId(user);
    dlg.SetPassword(password);
    // On cancel, user and password keep the values they came in with.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    user = dlg.UserId();
    password = dlg.Password();
    return true;
}

bool TSynchronizeDlg::AskToken(QString &token)
{
    TEditTextDlg dlg(this);
    dlg.setWindowTitle(QStringLiteral("Ange nyckel"));
    dlg.SetPrompt(QStringLiteral("Nyckel:"));
    // Opens empty whatever token holds, and token is changed only if the user accepts.
    dlg.SetText(QString());
    dlg.SetMaxLength(50);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    token = dlg.GetText();
    return true;
}

void TSynchronizeDlg::ShowLines(const QString &caption, const QStringList &lines)
{
    TDlgShowStrlist dlg(this);
    dlg.setWindowTitle(caption);
    dlg.SetLines(lines);
    dlg.exec();
}

// Lets Run ask for a start that comes later, through the event loop and the start button.
void TSynchronizeDlg::StartTimer() { tmrStart.start(); }

// Ends the dialog with Accepted, whereas the close button gives Rejected.
void TSynchronizeDlg::CloseDialog() { accept(); }

// --- The main window's entry -------------------------------------------------------------

int RunSynchronizeDialog(QWidget *parent, QVariantMap &io, const std::function<int(QDialog &)> &exec)
{
    // In this case io is left as it was, without a "Success" entry.
    if (!Globals)
        return QDialog::Rejected;
    TSynchronizeDlg dlg(*Globals, parent);
    // Mode, flags and herd must be in place before the dialog is executed, because showEvent works
    // from them.
    dlg.SetMode(io.value(QStringLiteral("TestMode")).toInt());
    // Flags are passed on only if the caller gave them; otherwise Run keeps its own, which a
    // missing value read as 0 would overwrite.
    if (io.contains(QStringLiteral("Flags")))
        dlg.SetFlags(io.value(QStringLiteral("Flags")).toInt());
    dlg.SetPreselectedHerd(io.value(QStringLiteral("HerdNumber")).toString());
    if (io.value(QStringLiteral("HideProductVersion")).toBool())
        dlg.lblProductVersion->hide();
    // A caller may pass a function that runs the dialog in place of its own exec.
    const int result = exec ? exec(dlg) : dlg.exec();
    // Reported apart from the return value, which only tells how the dialog was closed.
    io[QStringLiteral("Success")] = dlg.Succeeded();
    return result;
}
