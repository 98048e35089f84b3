/*
 * Lets the user pick, create, renumber or delete a herd, and carries out the switch to the chosen
 * one. The chooser lists the herds from the common register, and most of its work goes through the
 * highlighted row: SelectRowHerd() turns it into the current herd in Globals and opens its
 * database when needed. The buttons change the current herd while the chooser is still up, through
 * two small dialogs. OK and Cancel both end in done(), which compares the herd and connection
 * noted when the chooser opened with what holds now, settles and closes the old herd's windows,
 * and then opens, loads and records the herd that stays. Texts typed in open windows are settled
 * before another herd is opened, and one that cannot be settled ends the chooser with the old herd
 * still current.
 */
#include "app/shell/HerdDlg.h"

#include "app/Globals.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/HerdServices.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellHooks.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/DisabledWhileBusy.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

const QString kFormatMessage =
    u"Nummer ska anges i formen: FF-BBBBBB"_s + u"\r"_s + u"där FF är föreningsnummer och BBBBBB är besättningsnummer!"_s;

// A null value gives an invalid QDateTime, and callers test isValid() before showing it. A value
// that converts only to a date is taken as midnight of that day; one that converts to neither
// stays invalid.
QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    QDateTime d = v.toDateTime();
    return d.isValid() ? d : QDateTime(v.toDate(), QTime(0, 0));
}

// A false return from ParseHerdNumber() and a conversion error both come out as false, so
// ChangeClick() can chain two parses in one condition. Other exceptions pass through.
bool parses(const QString &text, int &association, int &herd)
{
    try {
        return herd::ParseHerdNumber(text, association, herd);
    } catch (const platform::EConvertError &) {
        return false;
    }
}

// Whether the herd connection has this herd's database open.
bool herdDatabaseOpen(int herd)
{
    // The open herd is recognised by its database name, which is built from the herd number alone.
    // The association number plays no part, so the answer is the same for a herd whose association
    // has just been changed.
    return DbGlobals && DbGlobals->CurBesConnected()
           && DbGlobals->CurBesConnection->databaseName().compare(TDbGlobals::HerdDbName(herd), Qt::CaseInsensitive) == 0;
}

// Builds the button row shared by the number and delete dialogs; the caller places it in its
// layout. OK is connected to the virtual accept(), so the checks in the dialogs' own accept() run
// before anything closes.
QDialogButtonBox *okCancelHelp(QDialog *dialog, int helpContext)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Avbryt"_s, QDialogButtonBox::RejectRole);
    QPushButton *help = buttons->addButton(u"&Hjälp"_s, QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The dialog is the context object, so the connection ends with it. Help leaves the dialog
    // open and its result unset.
    QObject::connect(help, &QPushButton::clicked, dialog, [helpContext] { ShowHelp(helpContext); });
    return buttons;
}

} // namespace

// ---------------------------------------------------------------------------

THerdNumberDlg::THerdNumberDlg(QWidget *owner, const QString &caption, int helpContext) : QDialog(owner)
{
    setWindowTitle(caption);
    // HelpContextOf() climbs from the focused control to the window looking for this property, so
    // F1 in either field shows the same page as the help button.
    setProperty("helpContext", helpContext);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    number_ = new QLineEdit(this);
    number_->setObjectName(u"NumberEdit"_s);
    // Nine characters is the full form FF-BBBBBB: two digits, the dash and six digits.
    number_->setMaxLength(9);
    number_->installEventFilter(this);
    name_ = new QLineEdit(this);
    name_->setObjectName(u"NameEdit"_s);
    name_->setMaxLength(28);
    auto *numberLabel = new QLabel(u"&Nr:"_s, this);
    numberLabel->setBuddy(number_);
    auto *nameLabel = new QLabel(u"&Gårdsnamn:"_s, this);
    nameLabel->setBuddy(name_);
    form->addRow(numberLabel, number_);
    form->addRow(nameLabel, name_);
    layout->addLayout(form);
    layout->addWidget(okCancelHelp(this, helpContext));
}

// Sees the number field's keys before the field does and swallows printable characters other than
// digits and the dash. Keys without text, such as the arrows, and control characters, such as
// Backspace, go on to the field. Pasted text does not come as single characters, so the form as a
// whole is judged by CanClose when OK is pressed.
bool THerdNumberDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == number_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() && text.at(0) != u'-') {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// CanClose both checks and acts: the callers' versions make the typed herd current in Globals when
// they return true. After an Accepted result the caller therefore reads the new numbers from
// Globals. A false return keeps the dialog open, and with no CanClose set OK closes it at once.
void THerdNumberDlg::accept()
{
    if (CanClose && !CanClose())
        return;
    QDialog::accept();
}

TRadKlientDlg::TRadKlientDlg(QWidget *owner, const QString &numberText, const QString &name) : QDialog(owner)
{
    setWindowTitle(u"Radera besättning"_s);
    setProperty("helpContext", 88);
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(u"Vald besättning för radering"_s, this);
    auto *form = new QFormLayout(box);
    auto *number = new QLabel(numberText, box);
    number->setObjectName(u"HerdNumber"_s);
    auto *farm = new QLabel(name, box);
    farm->setObjectName(u"HerdName"_s);
    form->addRow(u"Besättning:"_s, number);
    form->addRow(u"Gårdsnamn:"_s, farm);
    layout->addWidget(box);
    layout->addWidget(okCancelHelp(this, 88));
}

// OK asks once more, and an answer other than yes leaves the dialog open rather than rejecting it.
void TRadKlientDlg::accept()
{
    if (ShellMessage(u"Är du säker?"_s, smConfirmation, sbYesCancel) == srYes)
        QDialog::accept();
}

// ---------------------------------------------------------------------------

TKlientDlg::TKlientDlg(TMainForm &frame) : QDialog(&frame), frame_(frame)
{
    platform::ui::WaitCursor wait;
    setObjectName(u"KlientDlg"_s);
    setWindowTitle(u"Besättningsval"_s);
    setProperty("helpContext", 6);
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    list_ = new QTableWidget(this);
    list_->setObjectName(u"HerdList"_s);
    list_->setColumnCount(5);
    list_->setHorizontalHeaderLabels({u" Nr"_s, u"Gårdsnamn"_s, u"Synkroniserad"_s, u"Hämtad"_s, u"Uppdaterad"_s});
    // Columns 3 and 4 are hidden but still get their cells in fillList(), so the column numbers
    // there must match these headings.
    list_->setColumnHidden(3, true);
    list_->setColumnHidden(4, true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setVisible(false);
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->setColumnWidth(0, 90);
    list_->setColumnWidth(2, 130);
    // A double click counts as OK and so runs the whole switch in done(); with an empty list there
    // is no herd to choose.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!rows_.isEmpty())
            accept();
    });
    layout->addWidget(list_, 1);

    auto *buttons = new QHBoxLayout;
    ok_ = new QPushButton(u"OK"_s, this);
    ok_->setDefault(true);
    auto *cancel = new QPushButton(u"Avbryt"_s, this);
    auto *help = new QPushButton(u"&Hjälp"_s, this);
    new_ = new QPushButton(u"&Ny..."_s, this);
    change_ = new QPushButton(u"&Ändra..."_s, this);
    delete_ = new QPushButton(u"&Radera"_s, this);
    for (QPushButton *b : {new_, change_, delete_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton *b : {ok_, cancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel also passes through done(), since the buttons may have changed or closed the current
    // herd by then.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(6); });
    connect(new_, &QPushButton::clicked, this, &TKlientDlg::NewClick);
    connect(change_, &QPushButton::clicked, this, &TKlientDlg::ChangeClick);
    connect(delete_, &QPushButton::clicked, this, &TKlientDlg::DeleteClick);

    fillList();
    // These three fields keep the state from before any button is used. done() compares them with
    // Globals to see whether the buttons have moved the program to another herd.
    openedAssociation_ = Globals ? Globals->IDFORNR : 0;
    openedHerd_ = Globals ? Globals->IDBESNR : 0;
    openedConnected_ = DbGlobals && DbGlobals->CurBesConnected();
    int association = Globals ? Globals->IDFORNR : 0;
    int herd = Globals ? Globals->IDBESNR : 0;
    // When either number is zero there is no current herd, and the numbers read here only decide
    // which row to highlight. If that herd is not listed, the first row stays highlighted.
    if ((association == 0 || herd == 0) && Globals)
        Globals->ReadCurrentHerd(association, herd);
    if (association > 0 && herd > 0)
        GotoHerd(association, herd);
    updateButtons();
}

// Reads the register into rows_ and then builds the table from it in the same order. The table
// must not be sorted on its own, because Highlighted() uses the table's row as an index into
// rows_. Without an open common connection the list becomes empty.
void TKlientDlg::fillList()
{
    rows_.clear();
    if (DbGlobals && DbGlobals->CommonConnection && DbGlobals->CommonConnection->isOpen()) {
        QSqlQuery q = DbGlobals->CommonConnection->query(
            u"SELECT IDFORNR, IDBESNR, BEBESNAMN, DAANDRING, DAHAMTNING, KDIMPORT, DAPROV, DTLASTSYNC FROM rv_besreg "
            u"WHERE KDAPPL1 = 1 ORDER BY IDFORNR, IDBESNR"_s);
        while (q.next()) {
            THerdRow r;
            r.association = q.value(0).toInt();
            r.herd = q.value(1).toInt();
            r.name = q.value(2).toString();
            r.numberText = u" "_s + QString::number(r.association) + u" - "_s + QString::number(r.herd);
            const QDateTime sync = toDateTime(q.value(7));
            r.lastSync = sync.isValid() ? sync.toString(u"yy-MM-dd hh:mm:ss"_s) : QString();
            const QDateTime fetched = toDateTime(q.value(4));
            // An import flag of 1 adds a mark after the date, for example "24-03-05  !", and the
            // colouring below looks for that mark. Without a valid date the text stays empty, mark
            // included.
            if (fetched.isValid())
                r.fetched = fetched.toString(u"yy-MM-dd"_s) + (q.value(5).toInt() == 1 ? u"  !"_s : QString());
            r.dbExists = DbGlobals->HerdDbExists(r.herd);
            rows_ << r;
        }
    }
    const QSignalBlocker block(list_);
    list_->setRowCount(int(rows_.size()));
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < rows_.size(); ++i) {
        const THerdRow &r = rows_[i];
        const QString cells[] = {r.numberText, r.name, r.lastSync, r.fetched, QString()};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // A missing database takes precedence: such a row is grey in all its cells, even where
            // the fetched date carries the mark that would make it red.
            if (!r.dbExists)
                item->setForeground(grey);
            else if (c == 3 && r.fetched.contains(u'!'))
                item->setForeground(Qt::red);
            // The table takes ownership of the item and deletes the one it replaces, so refilling
            // needs no clean-up.
            list_->setItem(i, c, item);
        }
    }
    // A list with rows gets a current row here if it has none, so the buttons and OK have a herd
    // to work on.
    if (!rows_.isEmpty() && list_->currentRow() < 0)
        list_->setCurrentCell(0, 0);
}

void TKlientDlg::RefreshList()
{
    // The numbers are copied out before fillList() runs, because the pointer leads into rows_,
    // which is cleared there.
    const THerdRow *h = Highlighted();
    const int association = h ? h->association : 0, herd = h ? h->herd : 0;
    const int row = HighlightedIndex();
    fillList();
    // When the herd is gone, the highlight stays at the same position, limited to the last row. If
    // row 4 of five was deleted, four rows remain and qBound(0, 4, 3) gives row 3.
    if (!GotoHerd(association, herd) && !rows_.isEmpty())
        SetHighlightedIndex(qBound(0, row, int(rows_.size()) - 1));
    updateButtons();
}

// Returns a pointer into rows_, good only until the next fillList() or RefreshList(). Callers that
// refill the list copy the numbers first. Null means that no row is highlighted.
const THerdRow *TKlientDlg::Highlighted() const
{
    const int row = HighlightedIndex();
    return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

int TKlientDlg::HighlightedIndex() const { return rows_.isEmpty() ? -1 : list_->currentRow(); }

void TKlientDlg::SetHighlightedIndex(int row)
{
    if (row >= 0 && row < rows_.size())
        list_->setCurrentCell(row, 0);
}

// Moves the highlight only; the herd becomes current first when SelectRowHerd() follows. Both
// numbers must match, and when none does the highlight stays where it was and false is returned.
bool TKlientDlg::GotoHerd(int association, int herd)
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].association == association && rows_[i].herd == herd) {
            list_->setCurrentCell(i, 0);
            return true;
        }
    return false;
}

// While data windows of the herd are open, the three buttons that switch or alter herds are off.
// OK stays available, as done() closes those windows itself.
void TKlientDlg::SetHerdWindowsOpen(bool open)
{
    herdWindowsOpen_ = open;
    updateButtons();
}

void TKlientDlg::updateButtons()
{
    const bool any = !rows_.isEmpty();
    ok_->setEnabled(any);
    change_->setEnabled(any && !herdWindowsOpen_);
    delete_->setEnabled(any && !herdWindowsOpen_);
    // New needs no highlighted row, so the first herd can be made from an empty list.
    new_->setEnabled(!herdWindowsOpen_);
}

// Makes the highlighted herd current with values read afresh from the register, as the row may be
// older than what has been written since. It does nothing when no row is highlighted, so callers
// set the highlight first.
void TKlientDlg::SelectRowHerd(bool withMessages)
{
    const THerdRow *h = Highlighted();
    if (!h || !Globals)
        return;
    QSqlQuery q = DbGlobals->CommonConnection->query(
        u"SELECT BEBESNAMN, DAANDRING, DAHAMTNING, KDIMPORT, DAPROV, DTLASTSYNC FROM rv_besreg "
        u"WHERE IDFORNR = ? AND IDBESNR = ?"_s,
        {h->association, h->herd});
    herd::TRegisterValues v;
    // The name in the list serves if the register no longer has the herd; the dates and the import
    // flag then keep their default values.
    QString name = h->name;
    if (q.next()) {
        name = q.value(0).toString();
        v.DAANDRING = toDateTime(q.value(1));
        v.DAHAMTNING = toDateTime(q.value(2));
        v.KDIMPORT = q.value(3).toInt() == 1;
        v.DAPROV = toDateTime(q.value(4));
        v.DTLASTSYNC = toDateTime(q.value(5));
    }
    // The herd whose database is open already stays open as it is: closing
    // and opening it again would ask the disk for room it may not have.
    herd::SelectHerd(*Globals, h->association, h->herd, name, v, !herdDatabaseOpen(h->herd), withMessages);
}

// Makes the highlighted herd current without opening its database, then closes the herd
// connection. DeleteClick() needs this, since it deletes only when that connection is closed.
void TKlientDlg::SelectRowHerdClosed()
{
    const THerdRow *h = Highlighted();
    if (h && Globals)
        herd::SelectHerd(*Globals, h->association, h->herd, h->name, {}, false, false);
    DbGlobals->CloseCurBes();
}

// False covers two cases: a refusal, told here with deniedText, and a check that could not be
// carried out, for which no refusal is shown. Callers that must tell them apart ask
// HerdCheckFailed() afterwards. Without a NorFor object the check is left out and the answer is
// true.
bool TKlientDlg::authorized(int association, int herd, const QString &deniedText)
{
    TShellNorFor *norFor = ShellNorFor();
    if (!norFor) {
        SHELL_TRACE(u"Herd rights not checked: NorFor Plan not available"_s);
        return true;
    }
    if (norFor->IsHerdAuthorized(TDbGlobals::HerdKey(association, herd)))
        return true;
    // a check the disk stopped was told as such: the user is not refused the herd
    if (!norFor->HerdCheckFailed())
        ShellMessage(deniedText, smInformation);
    return false;
}

bool TKlientDlg::openAuthorized(const THerdRow &h)
{
    // a check the disk stopped names the herd, in the box that tells the
    // disk, with where to open it once mended
    platform::ui::MessageNote note(u"Besättningen "_s + TDbGlobals::HerdNumberText(h.association, h.herd) + u' ' + h.name
                                   + u" har inte öppnats.\rÖppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat."_s);
    // The note above must exist before this call, because the box it adds to is shown during the
    // check.
    if (authorized(h.association, h.herd, u"Du är inte behörig till vald besättning!"_s))
        return true;
    // the herd open already stays open: the disk's box is told as it is
    const bool stays = h.association == Globals->IDFORNR && h.herd == Globals->IDBESNR && herdDatabaseOpen(h.herd);
    // The note is held only for a failed check on a herd that is not already current and open.
    // After a plain refusal the user has had the message from authorized().
    if (TShellNorFor *norFor = ShellNorFor(); norFor && norFor->HerdCheckFailed() && !stays)
        note.Held();
    return false;
}

// Called once the number dialog has made the new number current but before anything is created, so
// a refusal leaves no database or register row to remove.
bool TKlientDlg::newAuthorized(int association, int herd, const QString &name)
{
    // a check the disk stopped names the herd, in the box that tells the
    // disk, with where to make it once mended
    platform::ui::MessageNote note(u"Besättningen "_s + TDbGlobals::HerdNumberText(association, herd) + u' ' + name
                                   + u" har inte skapats.\rSkapa den med Ny... i Arkiv - Besättningsval... när felet "
                                     u"ovan är åtgärdat."_s);
    if (authorized(association, herd, u"Du är inte behörig till denna besättning!"_s))
        return true;
    if (TShellNorFor *norFor = ShellNorFor(); norFor && norFor->HerdCheckFailed())
        note.Held();
    return false;
}

void TKlientDlg::holdSwitch()
{
    // A herd window that keeps its typed text (refused, or not written) stops
    // the switch: the current herd stays, and so does the choice written.
    if (Globals->IDFORNR > 0 && Globals->IDBESNR > 0)
        GotoHerd(Globals->IDFORNR, Globals->IDBESNR);
    frame_.UpdateStatusPanels(7);
    // The base class is called directly: this class's done() would start the switch again and
    // could end up back here.
    QDialog::done(QDialog::Rejected);
}

// On false the chooser has already been closed by holdSwitch(), so the caller must return at once
// without touching the current herd.
bool TKlientDlg::settledBeforeHerdOpens()
{
    // The buttons open the herd they make current in the connection the open
    // herd's notes write through (they are off while a data window of the
    // herd is open): a text the notes hold is written first, into its own
    // herd. One that cannot be holds the switch before anything of another
    // herd is opened: the chooser goes, and the notes, kept from the keys
    // while the chooser is up, come in front once it is gone.
    if (frame_.SettleOpenWindows(true))
        return true;
    holdSwitch();
    // The zero timer waits until control is back in the event loop, after the chooser has closed.
    // With the notes as context object, nothing runs if they are destroyed before that.
    if (QWidget *notes = frame_.findChild<TShellMemo *>(QString(), Qt::FindDirectChildrenOnly))
        QTimer::singleShot(0, notes, [notes] {
            notes->raise();
            notes->activateWindow();
        });
    return false;
}

void TKlientDlg::NewClick()
{
    if (!Globals || !settledBeforeHerdOpens())
        return;
    // The highlighted herd is current while the dialog is up, and the highlight stays on it. The
    // SelectRowHerd() calls below can therefore return to it whenever no herd is made.
    SelectRowHerd(false);
    THerdNumberDlg dlg(this, u"Ny besättning"_s, 13);
    dlg.setObjectName(u"NyKlientDlg"_s);
    // Accepting the typed number also makes that herd current, which is why association and herd
    // are read from Globals further down. When the number is refused, the text is selected for
    // retyping.
    dlg.CanClose = [&] {
        if (herd::SelectHerdByNumber(*Globals, dlg.NumberEdit()->text(), dlg.NameEdit()->text(), {}))
            return true;
        ShellMessage(kFormatMessage, smError);
        dlg.NumberEdit()->setFocus();
        dlg.NumberEdit()->selectAll();
        return false;
    };
    QString made;   // the herd made, as its box names it
    if (ExecDialog(dlg) == QDialog::Accepted) {
        platform::ui::WaitCursor wait;
        const int association = Globals->IDFORNR, herd = Globals->IDBESNR;
        const QString name = dlg.NameEdit()->text();
        if (!newAuthorized(association, herd, name)) {
            // the herd highlighted stays the current one, its database open
            SelectRowHerd(false);
            frame_.UpdateStatusPanels(7);
            return;
        }
        bool exists = false;
        // Only the herd number is compared, since the database name is built from it alone. With
        // 12-345 in the list, 34-345 is turned down as well.
        for (const THerdRow &r : rows_)
            exists = exists || r.herd == herd;
        // The new herd's database is made on a connection of its own: one that
        // cannot be made leaves the open herd's database as it is.
        TSqlConnectionPtr created;
        QString failure;
        if (exists) {
            ShellMessage(u"Besättningen finns redan med annat föreningsnummer!"_s, smInformation);
        } else if (DbGlobals->AddBesSQLDatabase(DbGlobals->CommonConnection, created, association, herd, name, true,
                                                &failure)) {
            // The connection used for creating is let go before SelectRowHerd() opens the new
            // database through the herd connection.
            created.reset();
            RefreshList();
            // RefreshList() keeps the earlier herd highlighted, so the highlight has to be moved
            // to the new one before it is selected.
            GotoHerd(association, herd);
            updateButtons();
            SelectRowHerd(false);
            made = u"Besättningen "_s + TDbGlobals::HerdNumberText(association, herd) + u' ' + name;
        } else {
            const QString cause = TranslateDbErrorText(failure);
            ShellMessage(u"Fel vid skapande av ny besättning!"_s + (cause.isEmpty() ? QString() : u"\r\r"_s + cause),
                         smError);
        }
    }
    // If no herd was made, the highlight is still on the earlier herd, and this makes it current
    // again in place of the typed number. If one was made and is open, its database is not opened
    // a second time.
    SelectRowHerd(false);
    // A herd made on a disk near full: the box of what cannot be written after
    // it (the settings file) says that the herd is made and whether it is
    // open; one that did not open is told so in any case.
    const bool open = !made.isEmpty() && herdDatabaseOpen(Globals->IDBESNR);
    const QString notOpen = made + u" har skapats men har inte öppnats.\rÖppna den med Arkiv - Besättningsval..."_s;
    std::optional<platform::ui::MessageNote> note;
    if (!made.isEmpty())
        note.emplace(open ? made + u" har skapats och är öppen."_s : notOpen + u" när felet ovan är åtgärdat."_s);
    Globals->WriteSettings();
    Globals->KDFSTFLAG = Globals->KDPARAFLAG = false;
    herd::WriteCalcFlags(*Globals);
    frame_.UpdateStatusPanels(7);
    if (note && note->Told() > 0)
        note->Held();
    else if (!made.isEmpty() && !open)
        ShellMessage(notOpen, smError);
}

// Changes the association number and the name of the highlighted herd; the herd number is fixed.
// As in NewClick(), CanClose puts the typed values into Globals, so each way out after the dialog
// selects the highlighted herd again to bring back what the register holds.
void TKlientDlg::ChangeClick()
{
    if (!Globals || !Highlighted() || !settledBeforeHerdOpens())
        return;
    SelectRowHerd(false);
    const int oldAssociation = Globals->IDFORNR;
    const int herdNumber = Globals->IDBESNR;
    // Taken before the dialog opens, because CanClose changes the current herd that this text is
    // made from.
    const QString shown = Globals->CurrentHerdNumberText();
    const bool wasImported = Globals->KDIMPORT;
    THerdNumberDlg dlg(this, u"Ändra besättningsinformation"_s, 89);
    dlg.setObjectName(u"KliAndraDlg"_s);
    dlg.NumberEdit()->setText(shown);
    dlg.NameEdit()->setText(Globals->CurrentHerdName);
    dlg.CanClose = [&] {
        int a1 = 0, h1 = 0, a2 = 0, h2 = 0;
        // Both texts are parsed and the herd numbers compared, leaving the association free. From
        // 12-345, 14-345 passes and 12-346 is refused; a text that cannot be parsed gets the same
        // message.
        if (!parses(dlg.NumberEdit()->text(), a1, h1) || !parses(shown, a2, h2) || h1 != h2) {
            ShellMessage(u"Besättningsnummer får inte ändras!"_s, smInformation);
            return false;
        }
        // Starts from the current register values, so the dates go along when the herd is selected
        // under its new number.
        herd::TRegisterValues v = herd::CurrentValues(*Globals);
        v.KDIMPORT = wasImported && shown == Globals->CurrentHerdNumberText();
        if (herd::SelectHerdByNumber(*Globals, dlg.NumberEdit()->text(), dlg.NameEdit()->text(), v))
            return true;
        ShellMessage(kFormatMessage, smError);
        return false;
    };
    if (ExecDialog(dlg) != QDialog::Accepted) {
        SelectRowHerd(false);
        return;
    }
    const int newAssociation = Globals->IDFORNR;
    if (!authorized(newAssociation, herdNumber, u"Du är inte behörig till angivet besättningsnummer!"_s)) {
        GotoHerd(oldAssociation, herdNumber);
        SelectRowHerd(false);
        return;
    }
    {
        platform::ui::DisabledWhileBusy busy({list_});
        bool ok = false;
        // The search for an existing herd is made only when the association changes. With a new
        // name alone it would find the herd itself and refuse the change.
        if (newAssociation != oldAssociation && herd::HerdExists(newAssociation, herdNumber)) {
            ShellMessage(u"Besättningen finns redan!"_s, smInformation);
        } else {
            try {
                ok = DbGlobals->ChangeHerd(DbGlobals->CommonConnection.get(), DbGlobals->CurBesConnection.get(),
                                           oldAssociation, newAssociation, herdNumber, dlg.NameEdit()->text(),
                                           Globals->KDIMPORT);
            } catch (...) {
                // An exception counts as a failed change, so the lines below still put back the
                // highlight and the current herd.
                ok = false;
            }
        }
        if (ok) {
            RefreshList();
            GotoHerd(newAssociation, herdNumber);
        } else {
            GotoHerd(oldAssociation, herdNumber);
        }
        updateButtons();
        SelectRowHerd(false);
        Globals->WriteSettings();
    }
    frame_.UpdateStatusPanels(7);
}

void TKlientDlg::DeleteClick()
{
    const THerdRow *h = Highlighted();
    if (!h || !Globals)
        return;
    // Copied because RefreshList() below rebuilds rows_ and leaves h pointing at nothing valid.
    const int association = h->association, herdNumber = h->herd;
    // Deleting a herd is a choice of that herd: its rights are checked first.
    if (!authorized(association, herdNumber, u"Du är inte behörig till vald besättning!"_s) ||
        !settledBeforeHerdOpens())
        return;
    // The herd becomes current for the confirmation texts while its database stays closed for the
    // deletion. If no herd is current afterwards, the next test ends the operation.
    SelectRowHerdClosed();
    if (Globals->IDFORNR <= 0 || Globals->IDBESNR <= 0)
        return;
    TRadKlientDlg dlg(this, Globals->CurrentHerdNumberText(), Globals->CurrentHerdName);
    dlg.setObjectName(u"RadKlientDlg"_s);
    if (ExecDialog(dlg) == QDialog::Accepted) {
        // A herd connection that is still open skips the deletion and leads to the error message.
        if (!DbGlobals->CurBesConnected() &&
            DbGlobals->DeleteHerdDatabase(DbGlobals->CommonConnection.get(), association, herdNumber)) {
            // The deleted herd is no longer found, so the highlight falls on the row now at that
            // position. SelectRowHerd() below makes that neighbour current.
            RefreshList();
            const QString folder = TDbGlobals::HerdDataFolder(Globals->DataPath(), herdNumber);
            QDir dir(folder);
            // The folder goes only when nothing is left in it; remaining files keep it in place.
            if (dir.exists() && dir.isEmpty())
                QDir().rmdir(folder);
        } else {
            ShellMessage(u"Fel vid borttag av besättning!"_s, smError);
        }
    }
    // After a cancelled or failed deletion the highlight has not moved, so this opens again the
    // herd closed above.
    SelectRowHerd(false);
    Globals->WriteSettings();
    frame_.UpdateStatusPanels(7);
}

// Both OK and Cancel arrive here. The order matters: typed texts are settled, rights checked,
// settings written and herd windows closed before another herd is selected, so each step that can
// stop the switch comes while the old herd is still current. The herd then current is loaded,
// marked for backup and recorded.
void TKlientDlg::done(int result)
{
    if (!Globals || !DbGlobals) {
        QDialog::done(result);
        return;
    }
    platform::ui::WaitCursor wait;
    const bool wasConnected = DbGlobals->CurBesConnected();
    const THerdRow *h = Highlighted();
    const bool ok = result == QDialog::Accepted && h;
    // OK with no highlighted row has no herd to switch to and is turned into a cancel.
    if (result == QDialog::Accepted && !h) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    auto dropCurrentHerd = [&] {
        herd::SelectHerd(*Globals, 0, 0, QString(), {}, true, false);
        frame_.UpdateStatusPanels(7);
    };
    const int association = h ? h->association : 0, herdNumber = h ? h->herd : 0;
    // With no highlighted row this is the text for herd 0, so the comparisons below also test h.
    const QString chosenText = TDbGlobals::HerdNumberText(association, herdNumber);
    const QString currentText = TDbGlobals::HerdNumberText(Globals->IDFORNR, Globals->IDBESNR);
    // A herd the buttons made current, and opened, is left as well: the herd
    // windows of the herd open before go with it.
    const bool leftInDialog =
        openedConnected_ && (Globals->IDFORNR != openedAssociation_ || Globals->IDBESNR != openedHerd_);
    if (ok) {
        // What the herd's windows hold typed is settled before anything of the
        // switch is tried or written, and the chooser goes first: a held text is
        // told once, over its own window, which then has the keys. The active
        // window's leave check and the posting of its bound data follow, on
        // what is settled, when the herd is left. The herd open chosen again
        // settles the same way and leaves everything else as it is.
        hide();
        const bool leaving = chosenText != currentText;
        if (!frame_.SettleOpenWindows(true) ||
            (leaving && (!frame_.CanLeaveActiveChild() || !frame_.PostActiveData()))) {
            holdSwitch();
            return;
        }
    }
    if (ok) {
        if (!openAuthorized(*h)) {
            const bool current = Globals->IDFORNR > 0 && Globals->IDBESNR > 0;
            // After a refusal the herd already current is kept if it is in the list; otherwise the
            // program is left with no current herd.
            if (!current || !GotoHerd(Globals->IDFORNR, Globals->IDBESNR))
                dropCurrentHerd();
            QDialog::done(result);
            return;
        }
        // Written while Globals still describe the herd being left; SelectRowHerd() further down
        // replaces those values.
        Globals->WriteSettings();
    }
    if ((h && chosenText != currentText) || leftInDialog) {
        // The flag is up only while the windows close and is taken down before the result is
        // looked at, so it is also down when the switch is held.
        frame_.HerdSwitching = true;
        const bool closed = frame_.CloseHerdWindows();
        frame_.HerdSwitching = false;
        if (!closed) {
            holdSwitch();
            return;
        }
    }
    bool reopened = false;
    // A missing connection is reason enough to come here, so a cancel also tries to open the
    // current herd when its database is closed.
    if ((h && chosenText != currentText) || !wasConnected) {
        reopened = true;
        hide();
        if (ok) {
            SelectRowHerd(true);
        } else {
            const bool current = Globals->IDFORNR > 0 && Globals->IDBESNR > 0;
            // SelectRowHerd() works from the highlight, so on cancel the highlight must first
            // return to the current herd. If that herd is not listed, no herd stays current.
            if (current && GotoHerd(Globals->IDFORNR, Globals->IDBESNR)) {
                SelectRowHerd(false);
            } else {
                dropCurrentHerd();
                QDialog::done(result);
                return;
            }
        }
        // Selecting a herd does not guarantee that its database opened, so loading and marking
        // depend on the connection.
        if (DbGlobals->CurBesConnected()) {
            herd::LoadCurrentHerd(*Globals);
            herd::MarkForBackup(Globals->IDFORNR, Globals->IDBESNR);
        }
    }
    // A herd the buttons made current ("Ny...", or the one left after
    // "Radera") is opened work of this session as well.
    const bool changedInDialog = Globals->IDFORNR != openedAssociation_ || Globals->IDBESNR != openedHerd_ ||
                                 !openedConnected_;
    // Example: New makes and opens a herd, then the user cancels. The highlight equals the current
    // herd and the connection is open, so nothing was reopened above, yet the herd differs from
    // openedHerd_ and is marked here. The reopened test keeps a herd from being marked twice.
    if (!reopened && changedInDialog && DbGlobals->CurBesConnected())
        herd::MarkForBackup(Globals->IDFORNR, Globals->IDBESNR);
    if (Globals->IDFORNR > 0 && Globals->IDBESNR > 0) {
        if (DbGlobals->CurBesConnected()) {
            herd::ReadListIndexes(*Globals);
            herd::ReadCalcFlags(*Globals);
            // KDPARAFLAG wins over KDFSTFLAG. Without it, a started period above zero sets
            // KDFSTFLAG; otherwise KDFSTFLAG stays as it was read.
            if (Globals->KDPARAFLAG)
                Globals->KDFSTFLAG = false;
            else if (herd::FirstStartedPeriod() > 0)
                Globals->KDFSTFLAG = true;
            herd::WriteCalcFlags(*Globals);
            herd::UpdateHerdAnimalGroup();
        }
        // Depends only on the herd numbers, so the choice is recorded even when the database could
        // not be opened.
        Globals->WriteCurrentHerd();
    }
    frame_.UpdateStatusPanels(7);
    QDialog::done(result);
}

} // namespace shell
