#include "Qlmst/RationEditorCore.h"

#include "CommonSql/ExtUtils.h"
#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/RationNumbers.h"
#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/ui/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

const QString kArchivedFilter = u"KDARKIV <> True"_s;

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

} // namespace

TRationEditorCore::TRationEditorCore(TRationKind kind, TSqlConnection *herd, TSqlConnection *common, int planPeriod)
    : kind_(std::move(kind)), herd_(herd), common_(common), planPeriod_(planPeriod)
{
    BesFGrp.Name = u"uteBesFGrp"_s;
    RasIns.Name = u"uteRasIns"_s;
    BesRasIns.Name = u"uteBesRasIns"_s;
    HeaderSnapshot.Name = u"HeaderSnapshot"_s;
}

TRationEditorCore::~TRationEditorCore()
{
    List.BeforeScroll = nullptr;
    List.AfterScroll = nullptr;
}

// ---- set-up ------------------------------------------------------------------------

void TRationEditorCore::openLookups(const QString &breedOrder)
{
    const QSqlDatabase herdDb = herd_->database();
    BesFGrp.SetConnection(herdDb);
    BesFGrp.SetTableName(u"rv_besfgrp"_s);
    BesFGrp.SetFilterSQL(u"IDPNR = ?"_s, {planPeriod_});
    BesFGrp.SetIndexFieldNames(u"BENAMN CIS"_s);
    BesFGrp.SetReadOnly(true);
    BesFGrp.Open();

    RasIns.SetConnection(common_->database());
    RasIns.SetTableName(u"rv_rasins"_s);
    RasIns.SetFilterSQL(u"KDAKTIV = ?"_s, {true});
    RasIns.SetIndexFieldNames(breedOrder);
    RasIns.SetReadOnly(true);
    RasIns.Open();

    BesRasIns.SetConnection(herdDb);
    BesRasIns.SetTableName(u"rv_besrasins"_s);
    BesRasIns.SetIndexFieldNames(u"KDRAS;KDKOEN"_s);
    BesRasIns.SetReadOnly(true);
    BesRasIns.Open();
}

void TRationEditorCore::prepareRationTables()
{
    const QSqlDatabase herdDb = herd_->database();
    Rows.SetConnection(herdDb);
    Rows.SetTableName(kind_.RowTable);
    Rows.SetIndexFieldNames(kind_.Key + u';' + kind_.RowKey);
    List.SetConnection(herdDb);
    List.SetTableName(kind_.HeaderTable);
    List.SetIndexFieldNames(kind_.Key + u" DESC"_s);
}

void TRationEditorCore::checkUniqueNames()
{
    List.FieldByName(u"BENAMN"_s).OnValidate = [this](TField &f) { validateName(f); };
}

void TRationEditorCore::takeSnapshots()
{
    const auto take = [this](TClientDataSet &snapshot, const QString &table) {
        TUniTable rows(herd_->database(), table);
        rows.Open();
        snapshot.Close();
        snapshot.LoadFrom(rows);
        snapshot.Open();
        snapshot.SetLogChanges(false);
    };
    take(HeaderSnapshot, kind_.HeaderTable);
    take(RowSnapshot, kind_.RowTable);
}

void TRationEditorCore::followList()
{
    List.BeforeScroll = [this](TDataSet &) { BeforeLeave(); };
    List.AfterScroll = [this](TDataSet &) { AfterArrive(); };
}

// ---- the dialog's life ---------------------------------------------------------

void TRationEditorCore::startUndo()
{
    undoStarted_ = true;
    if (StartUndoTransaction(herd_, CurBesTransaction, u"CurBesTransaction"_s))
        return;
    if (hooks().UndoUnavailable)
        hooks().UndoUnavailable();
    info(u"Ångrafunktion ej aktiverad pga ett fel!"_s);
}

void TRationEditorCore::arriveAtStart()
{
    SuppressChecks = IsEmpty();
    if (locateList(StartId))
        return;
    EnsureRation();
    SuppressChecks = true;
    SavedScrollEvents saved;
    SuspendScrollEvents(List, saved);
    List.First();
    RestoreScrollEvents(List, saved);
}

void TRationEditorCore::runStartAction()
{
    opened_ = true;
    try {
        if (StartAction == int(TStartAction::New))
            startNew();
        else if (StartAction == int(TStartAction::Delete))
            DeleteRation();
    } catch (const platform::EAbort &) {
    }
}

bool TRationEditorCore::CloseQuery(bool ok)
{
    if (!ok)
        return true;
    try {
        // a ration without a name is not stored: the unnamed ration of an empty
        // list gets its name through "Lägg till" first
        List.CheckBrowseMode();
        if (List.Active() && List.RecordCount() > 0 && IsEmpty())
            RefuseUnnamedOnly(hooks().FocusField);
        acceptChanges();
        return true;
    } catch (const platform::EAbort &) {
        return false;
    } catch (...) {
        reportError();
        return false;
    }
}

void TRationEditorCore::settleBeforeClose()
{
    List.CheckBrowseMode();
    Rows.CheckBrowseMode();
    UpdateState();
    if (!ReadOnly)
        settleCurrent();
}

void TRationEditorCore::Close(bool ok)
{
    try {
        EndUndoTransaction(CurBesTransaction, u"CurBesTransaction"_s, ok);
    } catch (...) {
        reportError();
    }
}

void TRationEditorCore::reportError() { shell::ReportException(std::current_exception()); }

// ---- list state ----------------------------------------------------------------

bool TRationEditorCore::GetShowArchived() const { return !List.Filtered(); }

void TRationEditorCore::SetShowArchived(bool show)
{
    const int remembered = CurrentId();
    WithListQuiet(List, [&] {
        if (show) {
            List.SetFiltered(false);
            List.SetFilter(QString());
        } else {
            hideArchived();
        }
        if (hooks().ShowArchivedChanged)
            hooks().ShowArchivedChanged(show);
        EnsureRation();
        if (remembered > 0)
            List.Locate(kind_.Key, remembered);
    });
    if (Activated)
        AfterArrive();
}

void TRationEditorCore::hideArchived()
{
    List.SetFilter(kArchivedFilter);
    List.SetFiltered(true);
}

void TRationEditorCore::ShowArchivedClick(bool show)
{
    if (toggling_)
        return;
    platform::FlagGuard guard(toggling_);
    if (hooks().ShowArchivedChanged)
        hooks().ShowArchivedChanged(GetShowArchived());
    if (CountArchived() == 0 && IsEmpty())
        return;
    CheckFailed = false;
    BeforeLeave();   // a refusal leaves the toggle as it was
    if (!CheckFailed)
        SetShowArchived(show);
}

void TRationEditorCore::EnsureRation()
{
    if (ensuring_)
        return;
    platform::FlagGuard guard(ensuring_);
    SuppressChecks = true;
    if (List.RecordCount() == 0) {
        if (!GetShowArchived() && CountArchived() > 0)
            SetShowArchived(true);
        else if (undoStarted_)   // written where Avbryt takes it back; the first activation makes it
            createUnnamedRation();
    }
    SuppressChecks = false;
}

void TRationEditorCore::createUnnamedRation()
{
    const int number = MaxId() + 1;
    writeUnnamedRation(number);
    SavedScrollEvents saved;
    SuspendScrollEvents(List, saved);
    List.Refresh();
    List.Locate(kind_.Key, number);
    RestoreScrollEvents(List, saved);
}

int TRationEditorCore::CountArchived() const
{
    return herd_->scalar(u"SELECT COUNT(*) FROM "_s + kind_.HeaderTable + u" WHERE KDARKIV = 1"_s).toInt();
}

int TRationEditorCore::MaxId() const
{
    return herd_->scalar(u"SELECT IFNULL(MAX("_s + kind_.Key + u"), 0) FROM "_s + kind_.HeaderTable).toInt();
}

bool TRationEditorCore::IsEmpty() const
{
    if (!List.Active())
        return true;
    const int count = List.BufferRowCount();
    if (count == 0)
        return true;
    return count == 1 && IsBlank(List.BufferValue(0, List.FieldByName(u"BENAMN"_s)).toString());
}

int TRationEditorCore::CurrentId() const
{
    if (!List.Active() || List.IsEmpty())
        return 0;
    return List.FieldByName(kind_.Key).AsInteger();
}

bool TRationEditorCore::CurrentArchived() const
{
    return List.Active() && !List.IsEmpty() && List.FieldByName(u"KDARKIV"_s).AsBoolean();
}

void TRationEditorCore::UpdateState()
{
    ReadOnly = IsEmpty() || CurrentArchived();
    if (hooks().ReadOnlyChanged)
        hooks().ReadOnlyChanged(ReadOnly);
    SuppressChecks = IsEmpty();
}

// ---- leaving and arriving ---------------------------------------------------------

void TRationEditorCore::BeforeLeave()
{
    if (!Activated)
        return;
    if (!Moving && !ReadOnly)
        settleCurrent();
    left();
}

void TRationEditorCore::AfterArrive(bool moved)
{
    if (!Activated)
        return;
    if (moved && hooks().DisableArrows)
        hooks().DisableArrows();
    arriving();
    UpdateState();
    Rows.SetFilterSQL(kind_.Key + u" = ?"_s, {CurrentId()});
    arrived();
}

bool TRationEditorCore::locateList(int id)
{
    SavedScrollEvents saved;
    SuspendScrollEvents(List, saved);
    const bool found = id > 0 && List.Locate(kind_.Key, id);
    RestoreScrollEvents(List, saved);
    return found;
}

void TRationEditorCore::afterRationsChanged(int locateId)
{
    if (List.State() != platform::ds::DataSetState::Browse)
        List.Cancel();
    if (Rows.State() != platform::ds::DataSetState::Browse)
        Rows.Cancel();
    SavedScrollEvents saved;
    SuspendScrollEvents(List, saved);
    List.Refresh();
    if (locateId > 0 && !List.Locate(kind_.Key, locateId) && kind_.TopWhenGone)
        List.First();
    RestoreScrollEvents(List, saved);
    EnsureRation();
    AfterArrive();
}

// ---- header -------------------------------------------------------------------------

QVariantMap TRationEditorCore::HeaderRow() const
{
    QVariantMap row;
    if (!List.Active() || List.IsEmpty())
        return row;
    for (TField *f : List.Fields())
        row.insert(f->FieldName().toUpper(), f->Value());
    return row;
}

void TRationEditorCore::refuse(const QString &message, const QString &field, bool failed)
{
    if (failed) {
        CheckFailed = true;
        NoDragOnce = true;
    }
    info(message);
    if (hooks().FocusField)
        hooks().FocusField(field);
    platform::Abort();
}

void TRationEditorCore::validateName(TField &field)
{
    if (List.Eof() && List.State() == platform::ds::DataSetState::Browse)
        return;
    const int current = List.FieldByName(kind_.Key).AsInteger();
    const QString sql = u"SELECT COUNT(*) FROM "_s + kind_.HeaderTable + u" WHERE BENAMN = ?"_s +
                        (kind_.NameCaseMatters ? u" COLLATE BINARY"_s : QString()) + u" AND "_s + kind_.Key +
                        u" <> ?"_s;
    if (herd_->scalar(sql, {field.AsString(), current}).toInt() > 0) {
        info(kind_.UniqueNameText);
        if (hooks().FocusField)
            hooks().FocusField(u"BENAMN"_s);
        platform::Abort();
    }
}

void TRationEditorCore::AlternativeChosen()
{
    const QVariant alternative = List.FieldByName(u"IDFSTGRP"_s).Value();
    const QVariant system = herd_->scalar(u"SELECT KDUFSYSKRF FROM rv_besfgrp WHERE IDPNR = ? AND IDFSTGRP = ?"_s,
                                          {planPeriod_, alternative});
    if (List.State() == platform::ds::DataSetState::Browse)
        List.Edit();
    List.FieldByName(u"KDUFSYSKRF"_s).SetValue(system.isValid() ? system : QVariant());
}

// ---- rations ------------------------------------------------------------------------

bool TRationEditorCore::roomFor(int number, int maximum, const QString &rationsWord)
{
    if (number <= maximum)
        return true;
    info(u"Man kan inte ha fler än "_s + QString::number(maximum) + u' ' + rationsWord + u'!');
    return false;
}

bool TRationEditorCore::writeNew(const std::function<void()> &write)
{
    List.CheckBrowseMode();
    Rows.CheckBrowseMode();
    try {
        RunInTransaction(herd_, write);
        return true;
    } catch (...) {
        reportError();
        return false;
    }
}

void TRationEditorCore::renumberSnapshots(const std::function<int(int)> &newNumber)
{
    RenumberSnapshot(HeaderSnapshot, kind_.Key, newNumber);
    RenumberSnapshot(RowSnapshot, kind_.Key, newNumber);
}

void TRationEditorCore::DeleteRation()
{
    if (IsEmpty())
        return;
    const QString name = List.FieldByName(u"BENAMN"_s).AsString();
    if (ShowMessageDlg(u"Radera "_s + kind_.RationWord + u" '"_s + name + u"' ?"_s, mtConfirmation, mbYesNo) != mrYes)
        return;
    platform::ui::WaitCursor wait;
    SuppressChecks = true;
    const int a = CurrentId();
    StartId = a;
    if (List.State() != platform::ds::DataSetState::Browse)
        List.Cancel();
    if (Rows.State() != platform::ds::DataSetState::Browse)
        Rows.Cancel();
    try {
        DeleteRationNumber(herd_, WithBudgetPlanLines(kind_.RationTables), kind_.Key, a);
        renumberSnapshots([a](int id) { return id == a ? 0 : id > a ? id - 1 : id; });
    } catch (...) {
        reportError();
    }
    afterRationsChanged(a);
    SuppressChecks = false;
    UpdateState();
}

void TRationEditorCore::MoveRation(int from, int to)
{
    if (from == to || from <= 0 || to <= 0)
        return;
    platform::ui::WaitCursor wait;
    List.CheckBrowseMode();
    Rows.CheckBrowseMode();
    try {
        MoveRationNumber(herd_, WithBudgetPlanLines(kind_.RationTables), kind_.Key, from, to);
        renumberSnapshots([=](int id) { return MovedNumber(id, from, to); });
    } catch (...) {
        reportError();
    }
    platform::FlagGuard moving(Moving);
    afterRationsChanged(to);
}

void TRationEditorCore::DropOn(int target)
{
    platform::FlagGuard moving(Moving);
    const int dragged = std::exchange(DraggedId, -1);
    MoveRation(dragged, target);
}

int TRationEditorCore::NextHigherId(int id, bool showArchived) const
{
    return NextListedNumber(herd_, kind_.HeaderTable, kind_.Key, id, true, showArchived, id);
}

int TRationEditorCore::NextLowerId(int id, bool showArchived) const
{
    return NextListedNumber(herd_, kind_.HeaderTable, kind_.Key, id, false, showArchived, 1);
}

void TRationEditorCore::MoveUp() { moveByArrow(true); }

void TRationEditorCore::MoveDown() { moveByArrow(false); }

// An arrow: the next listed number above (up) or below; only the list moves
// when there is none.
void TRationEditorCore::moveByArrow(bool up)
{
    const int current = CurrentId();
    const int to = up ? NextHigherId(current, GetShowArchived()) : NextLowerId(current, GetShowArchived());
    MoveByArrow(List, Moving, current, to, up, [this](int from, int target) { MoveRation(from, target); });
}

void TRationEditorCore::ArchiveRation(bool check)
{
    if (check)
        ValidateHeader();
    if (ReadOnly || CurrentArchived())
        return;
    const QString name = List.FieldByName(u"BENAMN"_s).AsString();
    if (ShowMessageDlg(u"Arkivera '"_s + name + u"' ?"_s, mtConfirmation, mbOKCancel) != mrOk)
        return;
    const int id = CurrentId();
    try {
        ArchiveRationRow(herd_, List, HeaderSnapshot, kind_.HeaderTable, kind_.Key, id);
    } catch (...) {
        reportError();
    }
    afterRationsChanged(id);
    UpdateState();
}

// ---- templates ---------------------------------------------------------------------

bool TRationEditorCore::referenceKnown(const QString &field, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return true;
    if (field == u"IDFSTGRP")
        return herd_->scalar(u"SELECT 1 FROM rv_besfgrp WHERE IDPNR = ? AND IDFSTGRP = ?"_s, {planPeriod_, value})
            .isValid();
    if (field == u"IDDJGRP")
        return herd_->scalar(u"SELECT 1 FROM rv_besdjgrp WHERE IDDJGRP = ?"_s, {value}).isValid();
    if (field == u"KDRAS")
        return common_->scalar(u"SELECT 1 FROM rv_rasins WHERE KDRAS = ? AND KDAKTIV = 1"_s, {value}).isValid();
    return true;
}

void TRationEditorCore::SaveTemplate(bool check)
{
    if (check)
        ValidateHeader();
    if (IsEmpty())
        return;
    QString name;
    if (!hooks().AskTemplateName || !hooks().AskTemplateName(name))
        return;
    platform::ui::WaitCursor wait;
    List.CheckBrowseMode();
    Rows.CheckBrowseMode();
    writeTemplate(name);
}

void TRationEditorCore::saveInSlot(int slot, const QString &name, int capacity, const std::function<void()> &save)
{
    if (slot == 0) {
        info(u"Kan inte spara '"_s + name + u"'. Fler än "_s + QString::number(capacity) + u" st sparade!"_s);
        return;
    }
    if (slot < 0)
        return;
    try {
        save();
    } catch (...) {
        ShowMessageDlg(u"Kan inte spara '"_s + name + u"' !"_s, mtError, mbOKOnly);
    }
}

} // namespace qlmst
