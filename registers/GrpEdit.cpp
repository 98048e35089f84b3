/*
 * Lets the user edit the animal groups of a herd in a grid, and keeps group 0 in step with the
 * herd's own facts in rv_besupp. The editor owns the data side: a table bound to the grid, a
 * second cursor on the same table for checks, and one transaction around the session. The dialog
 * creates the editor first and starts the transaction when it is shown. Every way of ending the
 * dialog goes through done, which asks the editor's Close to commit or roll back. Codes are stored
 * as list positions, while rv_besupp uses codes of its own, so values are translated in both
 * directions.
 */
#include "registers/GrpEdit.h"

#include "app/DBGridNew.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/Transaction.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::DataSetState;

namespace {

// The position in each list is the code stored in the group row, so reordering or inserting names
// changes the meaning of saved data. GroupCode and HerdCode count on the same positions.
const QStringList kStall{u"Lösdrift - kall"_s, u"Lösdrift - varm"_s, u"Uppbundet"_s};
const QStringList kBete{u"Produktion"_s, u"Motion"_s, u"Dispens"_s};

// The field shows the code's name and takes a name (or a code) as text.
void codeNames(TField &field, const QStringList &names)
{
    // With the stall names, a stored 1 shows as "Lösdrift - varm", null shows as empty text, and a
    // code outside the list, such as 7, shows as "7".
    field.OnGetText = [names](TField &f, QString &text, bool) {
        const int i = f.IsNull() ? -1 : f.AsInteger();
        text = i >= 0 && i < names.size() ? names[i] : f.IsNull() ? QString() : QString::number(i);
    };
    field.OnSetText = [names](TField &f, const QString &text) {
        // Surrounding spaces are dropped before the lookup, but the match is case-sensitive. Text
        // that is no known name goes on as a string, which is how a typed code gets through.
        const int i = names.indexOf(text.trimmed());
        if (i >= 0)
            f.SetAsInteger(i);
        else
            f.SetAsString(text);
    };
}

} // namespace

// Turns a herd code from rv_besupp into a list position, for stall type and grazing alike. Null
// and unlisted codes give 0, so the result always fits both name lists. The mapping loses
// information: 15 becomes 0, and HerdCode turns that 0 into 10.
int TGrpEditor::GroupCode(const QVariant &herdCode)
{
    switch (herdCode.isNull() ? 0 : herdCode.toInt()) {
    case 11: return 1;
    case 20: return 2;
    default: return 0;
    }
}

// The way back from a list position to a herd code. The -1 tells writeHerdFacts to leave the
// column out of its update.
int TGrpEditor::HerdCode(int groupValue)
{
    switch (groupValue) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 20;
    default: return -1;
    }
}

// The herd facts are brought into group 0 before the table is opened, so the first read already
// shows them. This also happens before Activate starts the transaction, so Cancel does not take it
// back.
TGrpEditor::TGrpEditor(TSqlConnection *herd) : herd_(herd)
{
    // group 0 follows the herd facts, committed on its own
    if (Globals)
        Globals->UpdateHerdAnimalGroup();

    uteBesDjGrp_ = std::make_unique<TUniTable>(herd->database(), DbTableName(2, u"BESDJGRP"_s));
    uteBesDjGrp_->Name = u"uteBesDjGrp"_s;
    uteBesDjGrp_->SetIndexFieldNames(u"IDDJGRP"_s);
    // the animal count has a column of its own that is never shown nor computed
    TField &count = uteBesDjGrp_->AddCalculatedField(u"ANTDJUR"_s, platform::ds::FieldType::Integer);
    count.SetDisplayLabel(u"Antal~djur"_s);
    count.SetVisible(false);
    uteBesDjGrp_->Open();
    TUniTable &g = *uteBesDjGrp_;
    TField &nr = g.FieldByName(u"IDDJGRP"_s);
    nr.SetDisplayLabel(u"Grupp nr"_s);
    nr.SetDisplayFormat(u"#0;Bes"_s);
    nr.SetRequired(true);
    nr.SetMinValue(0);
    nr.SetMaxValue(99);
    // The number is locked for existing rows; initGroupRow unlocks it for a new one and
    // updateNumberReadOnly follows the state after that. It is set by hand here because those
    // handlers are attached only after Open.
    nr.SetReadOnly(true);
    TField &name = g.FieldByName(u"BENAMN"_s);
    name.SetDisplayLabel(u"Namn"_s);
    name.SetRequired(true);
    TField &stall = g.FieldByName(u"KDSTALLTYP"_s);
    stall.SetDisplayLabel(u"Stall"_s);
    stall.SetRequired(true);
    codeNames(stall, kStall);
    stall.SetAlignment(Qt::AlignLeft);
    TField &places = g.FieldByName(u"ANPLATSER"_s);
    places.SetDisplayLabel(u"Stallplatser"_s);
    places.SetMinValue(0);
    places.SetMaxValue(9999);
    TField &bete = g.FieldByName(u"KDBETE"_s);
    bete.SetDisplayLabel(u"Bete"_s);
    bete.SetRequired(true);
    codeNames(bete, kBete);
    bete.SetAlignment(Qt::AlignLeft);
    TField &beteAkt = g.FieldByName(u"KDBETEAKT"_s);
    beteAkt.SetDisplayLabel(u"Bete aktuellt"_s);
    beteAkt.SetDisplayValues(u"Sann;Falsk"_s);

    // A separate cursor lets the checks search and step through the groups without moving the row
    // the user is editing. The index order matters too: initGroupRow takes the last row as the
    // highest number.
    uteBesDjGrpLookup_ = std::make_unique<TUniTable>(herd->database(), DbTableName(2, u"BESDJGRP"_s));
    uteBesDjGrpLookup_->Name = u"uteBesDjGrpLookup"_s;
    uteBesDjGrpLookup_->SetIndexFieldNames(u"IDDJGRP"_s);
    uteBesDjGrpLookup_->SetFilter(u"IDDJGRP >= 0"_s);
    uteBesDjGrpLookup_->SetFiltered(true);
    uteBesDjGrpLookup_->Open();

    // the number check and the name check against the second cursor
    nr.OnValidate = [this](TField &f) {
        if (f.IsNull())
            return;
        // Refreshed before each check so that rows posted through the editing cursor since the
        // last check are seen.
        uteBesDjGrpLookup_->Refresh();
        if (uteBesDjGrpLookup_->Locate(u"IDDJGRP"_s, f.AsInteger())) {
            ShowMessageDlg(u"Grupp '"_s + QString::number(f.AsInteger()) + u"' finns redan!"_s, mtInformation,
                           mbOKOnly);
            throw platform::EAbort();
        }
    };
    name.OnValidate = [this](TField &f) {
        const QString text = f.AsString();
        uteBesDjGrpLookup_->Refresh();
        // Compares every group's name exactly, so names that differ only in case count as
        // different.
        for (uteBesDjGrpLookup_->First(); !uteBesDjGrpLookup_->Eof(); uteBesDjGrpLookup_->Next())
            if (uteBesDjGrpLookup_->FieldByName(u"BENAMN"_s).AsString() == text) {
                ShowMessageDlg(u"En grupp med namnet '"_s + text + u"' finns redan!"_s, mtInformation, mbOKOnly);
                throw platform::EAbort();
            }
    };
    g.AfterInsert = [this](TDataSet &ds) { initGroupRow(ds); };
    g.AfterPost = [this](TDataSet &) { updateNumberReadOnly(); };
    g.AfterCancel = [this](TDataSet &) { updateNumberReadOnly(); };
    g.AfterScroll = [this](TDataSet &) { updateNumberReadOnly(); };
    dsr_ = std::make_unique<TDataSource>(uteBesDjGrp_.get());
}

TGrpEditor::~TGrpEditor()
{
    // Covers an editor destroyed without Close having ended the transaction. The exception is
    // swallowed because one leaving a destructor would end the program.
    if (SqlTransactionStarted(transaction_)) {
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
    }
}

void TGrpEditor::updateNumberReadOnly()
{
    uteBesDjGrp_->FieldByName(u"IDDJGRP"_s).SetReadOnly(uteBesDjGrp_->State() != DataSetState::Insert);
}

bool TGrpEditor::Activate()
{
    // The transaction is started at most once per editor. The flag is set before the attempt, so a
    // failed start is not tried again, and later calls just report whether a transaction is open.
    if (activated_)
        return TransactionStarted();
    activated_ = true;
    try {
        StartSqlTransaction(herd_, transaction_);
        Trace(u"StartTransaction(CurBesTransaction) "_s + SqlTransactionName(transaction_), TRACE_LOCATION);
        return true;
    } catch (const platform::Exception &) {
        ShowMessageDlg(u"Ångrafunktion ej aktiverad pga ett fel!"_s, mtInformation, mbOKOnly);
        return false;
    }
}

// Fills in a new row right after the insert: a free number, grazing not active, and stall and
// grazing defaults taken from the herd.
void TGrpEditor::initGroupRow(TDataSet &ds)
{
    TField &nr = ds.FieldByName(u"IDDJGRP"_s);
    // Must come before the assignment below, as the field is locked for existing rows. It also
    // lets the user type another number, which then does go through the duplicate check.
    nr.SetReadOnly(false);
    if (nr.IsNull()) {
        uteBesDjGrpLookup_->Refresh();
        uteBesDjGrpLookup_->Last();
        // The next number is the highest one plus one: after groups 0, 1 and 4 the new row gets 5,
        // so gaps are not filled. With no groups at all the number stays empty for the user to
        // enter.
        if (!uteBesDjGrpLookup_->IsEmpty()) {
            // the number is new by construction: set it without the duplicate check
            auto check = nr.OnValidate;
            nr.OnValidate = nullptr;
            nr.SetAsInteger(uteBesDjGrpLookup_->FieldByName(u"IDDJGRP"_s).AsInteger() + 1);
            nr.OnValidate = check;
        }
        ds.FieldByName(u"KDBETEAKT"_s).SetAsBoolean(false);
    }
    QSqlQuery q = herd_->query(u"SELECT STALLTYP, BETESGANG FROM rv_besupp LIMIT 1"_s);
    // Without a row in rv_besupp both defaults come from a null value, which GroupCode turns into
    // 0.
    const bool facts = q.next();
    ds.FieldByName(u"KDSTALLTYP"_s).SetAsInteger(GroupCode(facts ? q.value(0) : QVariant()));
    ds.FieldByName(u"KDBETE"_s).SetAsInteger(GroupCode(facts ? q.value(1) : QVariant()));
}

void TGrpEditor::NewGroup() { uteBesDjGrp_->Append(); }

bool TGrpEditor::CanDelete() const
{
    // Group 0 can't be deleted, since DeleteGroup moves the references of other groups there.
    // Browse state is required so that a row with unposted changes is not removed.
    return uteBesDjGrp_->Active() && !uteBesDjGrp_->IsEmpty() &&
           uteBesDjGrp_->FieldByName(u"IDDJGRP"_s).AsInteger() > 0 && uteBesDjGrp_->State() == DataSetState::Browse;
}

QString TGrpEditor::DeleteQuestion(int group, int rations, int checks)
{
    // Each use gets its own line only when its count is above zero. Group 3 with 2 and 0 gives the
    // question and the first line alone, and the question mark always comes last.
    QString text = u"Radera grupp "_s + QString::number(group);
    if (rations > 0)
        text += u"\r som används för "_s + QString::number(rations) + u" quelmirastat"_s;
    if (checks > 0)
        text += u"\r som används för "_s + QString::number(checks) + u" endagars utfodringskontroll"_s;
    return text + u"?"_s;
}

bool TGrpEditor::DeleteGroup()
{
    if (!CanDelete())
        return false;
    // Read before the delete, because afterwards the cursor no longer stands on this row and the
    // updates still need the number.
    const int n = uteBesDjGrp_->FieldByName(u"IDDJGRP"_s).AsInteger();
    const int rations = herd_->scalar(u"SELECT COUNT(*) FROM rv_bestyp WHERE IDDJGRP = ?"_s, {n}).toInt();
    const int checks = herd_->scalar(u"SELECT COUNT(*) FROM rv_besefk WHERE IDDJGRP = ?"_s, {n}).toInt();
    if (ShowMessageDlg(DeleteQuestion(n, rations, checks), mtConfirmation, mbYesNo) != mrYes)
        return false;
    // the row and the moves are one unit: on an error nothing of it stays
    try {
        platform::sql::Transaction unit(*herd_);
        uteBesDjGrp_->Delete();
        herd_->exec(u"UPDATE rv_bestyp SET IDDJGRP = 0 WHERE IDDJGRP = ?"_s, {n});
        herd_->exec(u"UPDATE rv_besefk SET IDDJGRP = 0 WHERE IDDJGRP = ?"_s, {n});
        herd_->exec(u"UPDATE rv_indakt SET IDDJGRP = 0 WHERE IDDJGRP = ?"_s, {n});
        unit.commit();
        return true;
    } catch (const platform::Exception &e) {
        // The transaction object was destroyed when the try block was left, before this handler
        // runs. The table is therefore reloaded from the restored data and shows the group again.
        RefreshDataSet(*uteBesDjGrp_, true);
        ShowMessageDlg(u"Grupp "_s + QString::number(n) + u" kunde inte raderas.\r"_s + shell::ExceptionText(std::current_exception()), mtError,
                       mbOKOnly);
        return false;
    }
}

// Saves a changed number of places at once and then reopens the row, so the user can go on
// editing. Other fields wait for the normal post, and so does a row still being inserted, whose
// required name may be missing.
void TGrpEditor::FieldChanged(TField *field)
{
    if (!field || field->FieldName().compare(u"ANPLATSER"_s, Qt::CaseInsensitive) != 0)
        return;
    if (uteBesDjGrp_->State() == DataSetState::Edit) {
        uteBesDjGrp_->Post();
        uteBesDjGrp_->Edit();
    }
}

void TGrpEditor::writeHerdFacts()
{
    // Rows are sorted by number, so group 0 is expected first. If another number stands there,
    // nothing is written back.
    uteBesDjGrp_->First();
    if (uteBesDjGrp_->IsEmpty() || uteBesDjGrp_->FieldByName(u"IDDJGRP"_s).AsInteger() != 0)
        return;
    const QVariant places = uteBesDjGrp_->FieldByName(u"ANPLATSER"_s).Value();
    const int stall = HerdCode(uteBesDjGrp_->FieldByName(u"KDSTALLTYP"_s).AsInteger());
    const int bete = HerdCode(uteBesDjGrp_->FieldByName(u"KDBETE"_s).AsInteger());
    // The column list and the values grow together, so each placeholder meets its own value.
    // Places 60, stall 1 and grazing 0 give all three columns with 60, 11 and 10; empty places
    // leave KOPLATSER out.
    QStringList sets;
    QVariantList values;
    if (!places.isNull()) {
        sets << u"KOPLATSER = ?"_s;
        values << places;
    }
    if (stall >= 0) {
        sets << u"STALLTYP = ?"_s;
        values << stall;
    }
    if (bete >= 0) {
        sets << u"BETESGANG = ?"_s;
        values << bete;
    }
    // The subquery limits the update to a single row of rv_besupp.
    if (!sets.isEmpty())
        herd_->exec(u"UPDATE rv_besupp SET "_s + sets.join(u", "_s) +
                        u" WHERE rowid = (SELECT rowid FROM rv_besupp LIMIT 1)"_s,
                    values);
    if (Globals)
        Globals->CowPlaces = places.toInt();
}

bool TGrpEditor::Close(bool ok)
{
    // OK posts the pending edit (a refusal keeps the dialog open); Cancel drops it
    if (uteBesDjGrp_->State() != DataSetState::Browse) {
        if (!platform::ds::GuardDataAction([&] {
                if (ok)
                    uteBesDjGrp_->CheckBrowseMode();
                else
                    uteBesDjGrp_->Cancel();
            }))
            return false;
    }
    // Fetched while the transaction is still open, because the trace lines below are written after
    // it has ended.
    const QString name = SqlTransactionStarted(transaction_) ? SqlTransactionName(transaction_) : QString();
    if (ok) {
        try {
            // Written before the commit, so the herd facts and the group changes are saved or
            // undone together.
            writeHerdFacts();
            if (SqlTransactionStarted(transaction_)) {
                CommitSqlTransaction(transaction_);
                Trace(u"CommitTransaction(CurBesTransaction) "_s + name, TRACE_LOCATION);
            }
        } catch (const platform::Exception &e) {
            if (SqlTransactionStarted(transaction_)) {
                try {
                    RollbackSqlTransaction(transaction_);
                } catch (...) {
                }
            }
            Trace(u"RollbackTransaction(CurBesTransaction) "_s + name + u" Exception"_s, TRACE_LOCATION);
            ShowMessageDlg(u"Grupperna kunde inte sparas.\r"_s + shell::ExceptionText(std::current_exception()), mtError, mbOKOnly);
        }
    } else if (SqlTransactionStarted(transaction_)) {
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
        Trace(u"RollbackTransaction(CurBesTransaction) "_s + name + u" User"_s, TRACE_LOCATION);
    }
    return true;
}

// ---------------------------------------------------------------------------

TGrpEditDlg::TGrpEditDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Grupper"_s);
    setProperty("helpContext", 610);
    // Must exist before the grid, which is bound to its data source a few lines down.
    editor_ = std::make_unique<TGrpEditor>(DbGlobals->CurBesConnection.get());
    dbgBesDjGrp = new TDBGridNew(this);
    dbgBesDjGrp->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    dbgBesDjGrp->SetTitleLines(2);
    dbgBesDjGrp->SetDataSource(&editor_->Source());
    dbgBesDjGrp->SetSelected({FormatSelectedEntry(u"IDDJGRP"_s, 5, u"Grupp~nr"_s, false, QString()),
                              FormatSelectedEntry(u"BENAMN"_s, 12, u"Namn~ "_s, false, QString()),
                              FormatSelectedEntry(u"KDSTALLTYP"_s, 15, u"Stall~ "_s, false, QString()),
                              FormatSelectedEntry(u"ANPLATSER"_s, 5, u"Stall-~platser"_s, false, QString()),
                              FormatSelectedEntry(u"KDBETE"_s, 15, u"Bete~ "_s, false, QString()),
                              FormatSelectedEntry(u"KDBETEAKT"_s, 6, u"Bete~aktuellt"_s, false, QString())});
    dbgBesDjGrp->SetFillLastColumn(true);
    // Returns a factory that builds a new combo box for the grid on request. The items are the
    // same names that codeNames translates back into codes.
    auto combo = [](const QStringList &items) {
        return [items](QWidget *parent) {
            auto *c = new QComboBox(parent);
            c->addItems(items);
            return static_cast<QWidget *>(c);
        };
    };
    dbgBesDjGrp->SetCellEditor(u"KDSTALLTYP"_s, combo(kStall));
    dbgBesDjGrp->SetCellEditor(u"KDBETE"_s, combo(kBete));
    dbgBesDjGrp->OnCalcTitleAttributes = [](platform::ds::DataGrid &, TField *field, platform::ds::TitleAttributes &a) {
        a.Alignment = (field ? field->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    dbgBesDjGrp->OnFieldChanged = [this](platform::ds::DataGrid &, TField *field) {
        editor_->FieldChanged(field);
    };
    btnOk = new QPushButton(u"OK"_s, this);
    btnCancel = new QPushButton(u"Avbryt"_s, this);
    btnHelp = new QPushButton(u"&Hjälp"_s, this);
    btnNew = new QPushButton(u"&Lägg till"_s, this);
    btnDelete = new QPushButton(u"&Radera"_s, this);
    btnOk->setDefault(true);
    // a click on OK leaves the cell being typed in alone: the press would
    // check its text once more before the dialog decides about it (Avbryt,
    // Escape and the close button drop it: platform/ui/InputRules.h)
    btnOk->setFocusPolicy(Qt::TabFocus);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(610); });
    connect(btnNew, &QPushButton::clicked, this, [this] {
        platform::ds::GuardDataAction([&] { editor_->NewGroup(); });
        dbgBesDjGrp->setFocus();
        // Inserting changes the state that both buttons depend on, so they are set again here.
        UpdateButtons();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        editor_->DeleteGroup();
        UpdateButtons();
    });
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dbgBesDjGrp);
    layout->addLayout(buttons);
    resize(620, 300);
    // Assigning replaces the editor's own handler, so that one is captured and called first.
    // Without it the number field would not be locked again when the user moves to another row.
    editor_->Groups().AfterScroll = [this, scroll = editor_->Groups().AfterScroll](TDataSet &ds) {
        if (scroll)
            scroll(ds);
        UpdateButtons();
    };
    UpdateButtons();
}

TGrpEditDlg::~TGrpEditDlg() = default;

void TGrpEditDlg::UpdateButtons()
{
    btnDelete->setEnabled(editor_->CanDelete());
    btnNew->setEnabled(editor_->Groups().State() == DataSetState::Browse);
}

void TGrpEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // If no transaction could be started there is nothing to roll back, so the Cancel button is
    // turned off. The first test keeps a repeated show from activating again.
    if (!editor_->TransactionStarted() && !editor_->Activate())
        btnCancel->setEnabled(false);
}

// QDialog sends both accept and reject here, including Escape and the window's close button. When
// Close refuses, for instance because the pending row can't be posted, the dialog stays open.
void TGrpEditDlg::done(int result)
{
    if (!editor_->Close(result == QDialog::Accepted))
        return;
    QDialog::done(result);
}

void InstallGrpEdit()
{
    shell::RegisterDialog(shell::wnd::GrpEdit, [](shell::TMainForm &f, QVariantMap &) {
        // A new dialog is built for each call, so each one begins with a fresh editor and its own
        // transaction.
        TGrpEditDlg dlg(&f);
        return shell::ExecDialog(dlg) == QDialog::Accepted ? int(shell::srOk) : int(shell::srCancel);
    });
}
