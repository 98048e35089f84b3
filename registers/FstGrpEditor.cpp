/*
 * Holds the feed-ration alternatives of the planning period, one per tab, with their feed rows and
 * feeding systems. Open prepares the tables and must run first; Activate then starts the
 * transaction and loads the tabs, and Close commits or rolls back what was edited in between. An
 * alternative's number is its tab index plus one, and SelectTab keeps the tab index, IdFstGrp, the
 * alternative row and the feed filter in step. Questions to the user go out through callbacks, and
 * a question without a callback counts as cancelled.
 */
#include "registers/FstGrpEditor.h"

#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/ExtDates.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Transaction.h"

#include <QSqlQuery>

namespace {

const QString kTransactionTrace = QStringLiteral("(CurBesTransaction) ");

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// The feeding system a list shows for a field: its index, -1 when empty.
int systemOf(const TField *field) { return !field || field->IsNull() ? -1 : field->AsInteger(); }

} // namespace

// The alternatives edited belong to the month after the current period, and PlanningPeriod is the
// first half of each key into RV_BESFGRP.
TFstGrpEditor::TFstGrpEditor(TSqlConnection *connection, TClientDataSet &herdFeedStuffs, int currentPeriod,
                             bool periodClosing)
    : PlanningPeriod(PeriodAddMonths(currentPeriod, 1)),
      CurrentPeriod(currentPeriod),
      PeriodClosing(periodClosing),
      connection_(connection),
      herdFeedStuffsSource_(herdFeedStuffs)
{
    uteBesFGrp.Name = QStringLiteral("uteBesFGrp");
    uteBesFFod.Name = QStringLiteral("uteBesFFod");
    uteBesUpp.Name = QStringLiteral("uteBesUpp");
    cdsTemp.Name = QStringLiteral("cdsTemp");
}

TFstGrpEditor::~TFstGrpEditor()
{
    // a dialog destroyed without closing leaves nothing open
    if (SqlTransactionStarted(transaction_)) {
        // An exception that leaves a destructor ends the program, so a failing rollback is
        // swallowed here.
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
    }
}

// ---- creation and activation -------------------------------------------------

void TFstGrpEditor::Open()
{
    // Two cursors over the same feedstuff list, so that each has a position of its own: one serves
    // the herd list, the other the feed names.
    CloneClientCursor(herdFeedStuffsSource_, cdsHerdFeedStuffs, true);
    cdsHerdFeedStuffs.SetIndexFieldNames(QStringLiteral("FormattedFeedStuffID"));
    CloneClientCursor(herdFeedStuffsSource_, FeedNames, true);
    FeedNames.SetIndexFieldNames(QStringLiteral("FormattedFeedStuffID"));
    SetHerdFeedFilter(0);

    uteBesUpp.SetConnection(connection_->database());
    uteBesUpp.SetTableName(QStringLiteral("RV_BESUPP"));
    uteBesUpp.Open();

    uteBesFGrp.SetConnection(connection_->database());
    uteBesFGrp.SetTableName(QStringLiteral("RV_BESFGRP"));
    // The same two fields, in the same order, as the key positionAlternative locates by.
    uteBesFGrp.SetIndexFieldNames(QStringLiteral("IDPNR;IDFSTGRP"));
    uteBesFGrp.Open();
    uteBesFGrp.FieldByName(QStringLiteral("BENAMN")).SetDisplayLabel(QStringLiteral("Namn"));

    cdsTemp.AddField(QStringLiteral("IDPNR"), platform::ds::FieldType::Integer);
    cdsTemp.AddField(QStringLiteral("IDFSTGRP"), platform::ds::FieldType::Integer);
    cdsTemp.AddField(QStringLiteral("IDRADNR"), platform::ds::FieldType::Integer);
    cdsTemp.AddField(QStringLiteral("KDREMLAAS"), platform::ds::FieldType::Boolean);
    cdsTemp.CreateDataSet();
    // A row number is unique only within its period and alternative, so all three fields make up
    // the key.
    cdsTemp.AddIndex(QStringLiteral("PRIMARY"), QStringLiteral("IDPNR;IDFSTGRP;IDRADNR"), platform::ds::ixPrimary);

    openFeedTable();
}

// Returns false when there is no alternative and the user adds none. AutoClose is then set, which
// lets CloseQuery pass without its checks.
bool TFstGrpEditor::Activate()
{
    if (!SqlTransactionStarted(transaction_)) {
        try {
            StartSqlTransaction(connection_, transaction_);
            Trace(QStringLiteral("StartTransaction") + kTransactionTrace + SqlTransactionName(transaction_),
                  TRACE_LOCATION);
        } catch (const platform::Exception &) {
            // Editing goes on without a transaction, but Close then finds nothing to roll back on
            // Cancel.
            UndoAvailable = false;
            info(QStringLiteral("Ångrafunktion ej aktiverad pga ett fel!"));
        }
    }
    loadTabs();
    // IdFstGrp is a number, the tab an index: 3 with four tabs selects index 2. With only two tabs
    // the test fails, tabIndex_ is still -1 from loadTabs, and the first tab is taken below.
    if (IdFstGrp >= 1 && IdFstGrp <= kMaxAlternatives && !tabs_.isEmpty() && tabs_.size() >= IdFstGrp)
        SelectTab(IdFstGrp - 1);
    if (tabIndex_ < 0 && !tabs_.isEmpty())
        SelectTab(0);
    // Change marks count from here on, so nothing done while loading is taken for a user's edit.
    ChangedAlternatives.fill(0);
    SavedRoughageSystem = RoughageSystem();
    SavedConcentrateSystem = ConcentrateSystem();
    bool stays = true;
    if (tabs_.isEmpty() && !AddAlternative()) {
        AutoClose = true;
        stays = false;
    }
    // Set last: until then ChangeTab skips the feeding-system check, so loading the tabs cannot
    // bring up its messages.
    Activated = true;
    return stays;
}

// ---- tabs ---------------------------------------------------------------------

QStringList TFstGrpEditor::alternativeCaptions() const
{
    // A caption is the number, a space and the name: number 2 named Bete gives "2 Bete". The sort
    // by number puts alternative n at index n - 1, which holds as long as the numbers run from 1
    // without gaps.
    QStringList captions;
    QSqlQuery q = connection_->query(
        QStringLiteral("SELECT IDFSTGRP, BENAMN FROM RV_BESFGRP WHERE IDPNR = ? ORDER BY IDFSTGRP"), {PlanningPeriod});
    while (q.next())
        captions << QString::number(q.value(0).toInt()) + QLatin1Char(' ') + q.value(1).toString();
    return captions;
}

void TFstGrpEditor::loadTabs()
{
    tabs_ = alternativeCaptions();
    // Nothing is selected after a reload; the caller must follow up with SelectTab.
    tabIndex_ = -1;
    if (TabsChanged)
        TabsChanged();
}

// Unlike loadTabs this keeps the selected tab. Captions are replaced in place, and a number past
// the end is appended, which is how a new alternative gets its tab. Tabs are not removed here.
void TFstGrpEditor::refreshTabCaptions()
{
    QSqlQuery q = connection_->query(
        QStringLiteral("SELECT IDFSTGRP, BENAMN FROM RV_BESFGRP WHERE IDPNR = ? ORDER BY IDFSTGRP"), {PlanningPeriod});
    while (q.next()) {
        const int number = q.value(0).toInt();
        const QString caption = QString::number(number) + QLatin1Char(' ') + q.value(1).toString();
        if (number >= 1 && number <= tabs_.size())
            tabs_[number - 1] = caption;
        else
            tabs_ << caption;
    }
    if (TabsChanged)
        TabsChanged();
}

void TFstGrpEditor::positionAlternative()
{
    // Other steps move this table's cursor, so it is put back on the current alternative before
    // that row is read or edited.
    LocateKey(uteBesFGrp, QStringLiteral("IDPNR;IDFSTGRP"), QVariantList{PlanningPeriod, CurrentAlternative()});
}

void TFstGrpEditor::SelectTab(int index)
{
    // An index outside the tabs means no selection. IdFstGrp then keeps the last valid number.
    tabIndex_ = index >= 0 && index < tabs_.size() ? index : -1;
    if (tabIndex_ >= 0) {
        IdFstGrp = tabIndex_ + 1;
        positionAlternative();
    }
    uteBesFFod.SetFilter(FeedRowFilter());
    uteBesFFod.SetFiltered(true);
    rebuildFeedIds();
    uteBesFFod.First();
    // the values a Cancel of the feeding-system dialog gives back are this tab's
    SavedRoughageSystem = std::max(0, RoughageSystem());
    // An empty system reads as -1 and is saved as 0.
    SavedConcentrateSystem = std::max(0, ConcentrateSystem());
    if (TabsChanged)
        TabsChanged();
}

// Returns false, with the old tab still selected, when the current alternative lacks a feeding
// system. Choosing the tab already selected succeeds without that check.
bool TFstGrpEditor::ChangeTab(int index)
{
    if (index == tabIndex_)
        return true;
    if (Activated && !CheckFeedingSystems())
        return false;
    SelectTab(index);
    return true;
}

void TFstGrpEditor::CycleTab(bool backward)
{
    if (tabs_.isEmpty())
        return;
    const int n = int(tabs_.size());
    // Wraps at both ends: with three tabs, forward from index 2 gives 3 % 3 = 0, and backward from
    // 0 gives 2. With nothing selected, forward takes the first tab and backward the last.
    ChangeTab(backward ? (tabIndex_ <= 0 ? n - 1 : tabIndex_ - 1) : (tabIndex_ + 1) % n);
}

bool TFstGrpEditor::CheckFeedingSystems()
{
    if (uteBesFFod.State() == platform::ds::DataSetState::Edit || uteBesFFod.State() == platform::ds::DataSetState::Insert)
        uteBesFFod.UpdateRecord();
    if (tabIndex_ < 0)
        return true;
    // Pending work on the alternative's row is settled before the cursor is moved.
    uteBesFGrp.CheckBrowseMode();
    positionAlternative();
    // Only an empty field counts as missing, since 0 is a real choice, the first in the list.
    // Roughage is tested first, so when both are empty the user hears about that one alone.
    if (uteBesFGrp.FieldByName(QStringLiteral("KDUFSYSGRF")).IsNull()) {
        if (FocusControl)
            FocusControl(QStringLiteral("grf"));
        info(QStringLiteral("Utfodring - Grovfoder måste anges!"));
        return false;
    }
    if (uteBesFGrp.FieldByName(QStringLiteral("KDUFSYSKRF")).IsNull()) {
        if (FocusControl)
            FocusControl(QStringLiteral("krf"));
        info(QStringLiteral("Utfodring - Kraftfoder måste anges!"));
        return false;
    }
    return true;
}

// ---- adding and renaming --------------------------------------------------------

namespace {

// The herd facts' roughage system as an alternative's: 20 -> 1, 21 -> 2, else 0.
int roughageOfHerdFacts(const TField &field)
{
    if (field.IsNull())
        return 0;
    switch (field.AsInteger()) {
    case 20:
        return 1;
    case 21:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// Returns false with nothing written when the limit is reached or the user cancels. The new number
// is the count of tabs plus one, which keeps the numbering without gaps.
bool TFstGrpEditor::AddAlternative()
{
    if (tabs_.size() >= kMaxAlternatives) {
        info(QStringLiteral("Man kan inte ha fler än %1 foderstatsalternativ!").arg(kMaxAlternatives));
        return false;
    }
    const int number = int(tabs_.size()) + 1;
    TNewAlternativeAnswer answer;
    if (!AskNewAlternative || !AskNewAlternative(PlanningPeriod, answer))
        return false;

    int roughage = 0, concentrate = 0;
    // Source 0 means no alternative to copy: the feeding systems come from the herd facts, or stay
    // 0 when that table is empty. The concentrate code is taken as it stands, while the roughage
    // code is translated.
    if (answer.SourceAlternative == 0) {
        uteBesUpp.First();
        if (!uteBesUpp.IsEmpty()) {
            roughage = roughageOfHerdFacts(uteBesUpp.FieldByName(QStringLiteral("UTFSYSGRF")));
            concentrate = uteBesUpp.FieldByName(QStringLiteral("UTFSYSKRF")).AsInteger();
        }
    } else {
        // The two fields come back as a list. If the source is not found the list is empty, and
        // value() then yields 0 for both systems.
        const QVariant systems = uteBesFGrp.Lookup(QStringLiteral("IDPNR;IDFSTGRP"),
                                                   QVariantList{PlanningPeriod, answer.SourceAlternative},
                                                   QStringLiteral("KDUFSYSGRF;KDUFSYSKRF"));
        roughage = systems.toList().value(0).toInt();
        concentrate = systems.toList().value(1).toInt();
    }
    uteBesFGrp.Append();
    uteBesFGrp.FieldByName(QStringLiteral("IDFSTGRP")).SetAsInteger(number);
    uteBesFGrp.FieldByName(QStringLiteral("IDPNR")).SetAsInteger(PlanningPeriod);
    uteBesFGrp.FieldByName(QStringLiteral("BENAMN")).SetAsString(answer.Name);
    uteBesFGrp.FieldByName(QStringLiteral("KDUFSYSGRF")).SetAsInteger(roughage);
    uteBesFGrp.FieldByName(QStringLiteral("KDUFSYSKRF")).SetAsInteger(concentrate);
    uteBesFGrp.Post();

    if (answer.SourceAlternative > 0) {
        // Period and alternative number are left out because the copy gets its own. Row numbers
        // are kept, so the copied rows have the same order as in the source.
        static const QStringList copied = {
            QStringLiteral("IDRADNR"),   QStringLiteral("IDFODNR"),    QStringLiteral("VIMINGIVA"),
            QStringLiteral("VIMAXGIVA"), QStringLiteral("ANUTFDAG"),   QStringLiteral("ANUTFDAGQN"),
            QStringLiteral("ANUTFDAGUD"), QStringLiteral("VIOKN"),     QStringLiteral("VIMINSKN"),
            QStringLiteral("VIMAXTOT"),  QStringLiteral("KDMANUELL")};
        // The source is read through a table of its own, because appending to uteBesFFod would
        // move the cursor the loop depends on.
        TUniTable source;
        OpenAlternativeFeedListOf(source, answer.SourceAlternative);
        TField &feedId = uteBesFFod.FieldByName(QStringLiteral("IDFODNR"));
        for (source.First(); !source.Eof(); source.Next()) {
            uteBesFFod.Append();
            uteBesFFod.FieldByName(QStringLiteral("IDFSTGRP")).SetAsInteger(number);
            uteBesFFod.FieldByName(QStringLiteral("IDPNR")).SetAsInteger(PlanningPeriod);
            // The feedstuff number is locked against editing, so it is opened for the copy and
            // locked again before the row is posted.
            feedId.SetReadOnly(false);
            for (const QString &name : copied) {
                const TField &from = source.FieldByName(name);
                // An empty source field is skipped, so the new row keeps whatever it got when it
                // was appended.
                if (from.IsNull())
                    continue;
                // Only an abort is swallowed; any other exception ends the copying and reaches the
                // caller.
                try {
                    uteBesFFod.FieldByName(name).SetValue(from.Value());
                } catch (const platform::EAbort &) {
                    // a limit the limit rule refuses stays empty
                }
            }
            feedId.SetReadOnly(true);
            uteBesFFod.Post();
        }
    }
    // The captions must come first, since this adds the new tab. With three tabs and number 4,
    // SelectTab(3) would otherwise find the index out of range and select nothing.
    refreshTabCaptions();
    SelectTab(number - 1);
    return true;
}

void TFstGrpEditor::RenameAlternative()
{
    if (tabIndex_ < 0 || !AskNewName)
        return;
    positionAlternative();
    QString name = uteBesFGrp.FieldByName(QStringLiteral("BENAMN")).AsString();
    // The callback gets the present name as its starting value and changes it in place; false
    // leaves the row untouched.
    if (!AskNewName(name))
        return;
    uteBesFGrp.Edit();
    uteBesFGrp.FieldByName(QStringLiteral("BENAMN")).SetAsString(name);
    uteBesFGrp.Post();
    refreshTabCaptions();
}

// ---- closing -------------------------------------------------------------------------

bool TFstGrpEditor::CloseQuery(bool ok) { return !ok || AutoClose || (CheckFeedingSystems() && ConfirmLostAmounts()); }

// Returns true when the dialog may close, and false only when the work for OK failed. CloseQuery
// should have been asked first, as the feeding systems are not checked here.
bool TFstGrpEditor::Close(bool ok)
{
    // Open edits are settled first, so that the commit or rollback below covers them too.
    uteBesFFod.CheckBrowseMode();
    uteBesFGrp.CheckBrowseMode();
    if (!ok) {
        if (SqlTransactionStarted(transaction_)) {
            const QString name = SqlTransactionName(transaction_);
            RollbackSqlTransaction(transaction_);
            Trace(QStringLiteral("RollbackTransaction") + kTransactionTrace + name + QStringLiteral(" User"),
                  TRACE_LOCATION);
        }
        return true;
    }
    // OK's work runs in a savepoint of its own: a failure undoes it alone and
    // the user keeps the edits to correct or cancel
    bool propagated = false;
    try {
        platform::sql::Transaction work(*connection_);
        propagated = propagate();
        work.commit();
    } catch (...) {
        const QString text = shell::ExceptionText(std::current_exception());
        // The progress display is closed before the message is shown.
        if (ProgressClose)
            ProgressClose();
        Trace(QStringLiteral("RollbackTransaction(OK) ") + text + QStringLiteral(" Exception"), TRACE_LOCATION);
        // The savepoint has undone changes in the database, so the feed rows are read again to
        // show what is really stored.
        RefreshDataSet(uteBesFFod, true);
        // An exception without text gives no message, yet the dialog still stays open.
        if (!text.isEmpty())
            ShowMessageDlg(text, mtError, mbOKOnly);
        return false;
    }
    if (SqlTransactionStarted(transaction_)) {
        // The name is fetched while the transaction is still open, for the trace lines written
        // after it has ended.
        const QString name = SqlTransactionName(transaction_);
        try {
            CommitSqlTransaction(transaction_);
        } catch (...) {
            // a failed commit is rolled back as a whole: nothing is left to keep open
            Trace(QStringLiteral("RollbackTransaction") + kTransactionTrace + name + QStringLiteral(" Exception"),
                  TRACE_LOCATION);
            ShowMessageDlg(shell::ExceptionText(std::current_exception()), mtError, mbOKOnly);
            // The dialog closes although nothing was saved, and UpdateUsage is not called.
            return true;
        }
        Trace(QStringLiteral("CommitTransaction") + kTransactionTrace + name, TRACE_LOCATION);
    }
    // Reached only when no commit has failed, so the usage is not updated for work that was rolled
    // back.
    if ((propagated || AlternativesRenumbered) && UpdateUsage)
        UpdateUsage();
    return true;
}

bool TFstGrpEditor::IsChanged(int alternative) const
{
    // The array is indexed by the alternative's number, not by its tab index, and a number out of
    // range counts as unchanged.
    return alternative >= 1 && alternative <= kMaxAlternatives && ChangedAlternatives[std::size_t(alternative)] != 0;
}

void TFstGrpEditor::markChanged(int alternative, unsigned kinds)
{
    if (alternative >= 1 && alternative <= kMaxAlternatives)
        ChangedAlternatives[std::size_t(alternative)] |= kinds;
}

bool TFstGrpEditor::alternativeExists(int alternative) const
{
    // Asks the database and not tabs_, so the answer holds even when the tabs have not been
    // reloaded.
    return connection_
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM RV_BESFGRP WHERE IDPNR = ? AND IDFSTGRP = ?"),
                 {PlanningPeriod, alternative})
        .toInt() > 0;
}

void TFstGrpEditor::OpenAlternativeFeedListOf(TUniTable &table, int alternative) const
{
    OpenAlternativeFeedList(table, connection_, PlanningPeriod, alternative);
}

// ---- feeding systems -----------------------------------------------------------------

QStringList TFstGrpEditor::RoughageSystems()
{
    // The position in the list is the value stored in KDUFSYSGRF. Changing the order would change
    // the meaning of saved alternatives.
    return {QStringLiteral("Fri tilldelning"), QStringLiteral("Begränsad giva - grupp"),
            QStringLiteral("Begränsad giva - individ")};
}

QStringList TFstGrpEditor::ConcentrateSystems()
{
    // As with roughage, the position is the stored value, here in KDUFSYSKRF.
    return {QStringLiteral("Blandat i grovfoder, allt"), QStringLiteral("Blandat i grovfoder, del av"),
            QStringLiteral("Blandat i grovfoder, inget")};
}

int TFstGrpEditor::RoughageSystem() const
{
    // Without a selected tab the table's current row belongs to no choice of the user, so -1 is
    // returned instead of its value.
    return tabIndex_ < 0 ? -1 : systemOf(uteBesFGrp.FindField(QStringLiteral("KDUFSYSGRF")));
}

int TFstGrpEditor::ConcentrateSystem() const
{
    return tabIndex_ < 0 ? -1 : systemOf(uteBesFGrp.FindField(QStringLiteral("KDUFSYSKRF")));
}

// Call this when the user enters a feeding-system list: the values kept here are what the two
// change methods write back on Cancel.
void TFstGrpEditor::FeedingSystemListEntered()
{
    SavedRoughageSystem = std::max(0, RoughageSystem());
    SavedConcentrateSystem = std::max(0, ConcentrateSystem());
}

void TFstGrpEditor::setFeedingSystem(const QString &field, int value)
{
    positionAlternative();
    uteBesFGrp.Edit();
    // A negative value empties the field, and CheckFeedingSystems then stops the user from leaving
    // the alternative.
    if (value < 0)
        uteBesFGrp.FieldByName(field).Clear();
    else
        uteBesFGrp.FieldByName(field).SetAsInteger(value);
    uteBesFGrp.Post();
}

void TFstGrpEditor::updateOtherAlternatives(const QString &field, int value)
{
    // A column name cannot be bound as a parameter, so it is put into the text; callers pass only
    // fixed names. The current alternative is left out because setFeedingSystem writes it.
    connection_->exec(QStringLiteral("UPDATE RV_BESFGRP SET %1 = ? WHERE IDPNR = ? AND IDFSTGRP <> ?").arg(field),
                      {value, PlanningPeriod, CurrentAlternative()});
}

void TFstGrpEditor::updateRationSystems(const QString &table, int value)
{
    // a failing statement is shown; the other steps still run
    try {
        // Archived rations keep their old system. The NULL test is needed because a comparison
        // with 0 alone would pass over rows where the flag was never set.
        connection_->exec(QStringLiteral("UPDATE %1 SET KDUFSYSKRF = ? WHERE IDFSTGRP = ? AND "
                                         "(KDARKIV IS NULL OR KDARKIV = 0)")
                              .arg(table),
                          {value, CurrentAlternative()});
    } catch (...) {
        ShowMessageDlg(shell::ExceptionText(std::current_exception()), mtError, mbOKOnly);
    }
}

void TFstGrpEditor::RoughageSystemChanged(int index)
{
    if (tabIndex_ < 0)
        return;
    TFeedingSystemUpdate update;
    // The user is asked before anything is written. On Cancel the saved value is written back, so
    // the row again has the system from before the choice.
    if (!AskFeedingSystemUpdate || !AskFeedingSystemUpdate(true, update)) {
        setFeedingSystem(QStringLiteral("KDUFSYSGRF"), SavedRoughageSystem);
        return;
    }
    setFeedingSystem(QStringLiteral("KDUFSYSGRF"), index);
    if (update.OtherAlternatives)
        updateOtherAlternatives(QStringLiteral("KDUFSYSGRF"), index);
    // The other alternatives were changed by direct SQL, behind the table's back, so it has to be
    // read again.
    RefreshDataSet(uteBesFGrp, true);
    // The accepted choice becomes the value that a later Cancel goes back to.
    SavedRoughageSystem = index;
}

// Works like the roughage change, but the choice can also be carried to the herd facts and to
// three kinds of rations.
void TFstGrpEditor::ConcentrateSystemChanged(int index)
{
    if (tabIndex_ < 0)
        return;
    TFeedingSystemUpdate update;
    if (!AskFeedingSystemUpdate || !AskFeedingSystemUpdate(false, update)) {
        setFeedingSystem(QStringLiteral("KDUFSYSKRF"), SavedConcentrateSystem);
        return;
    }
    if (update.HerdFacts) {
        // The herd facts are treated as a single row: the first is edited, or one is created when
        // the table is empty.
        uteBesUpp.First();
        if (uteBesUpp.IsEmpty())
            uteBesUpp.Append();
        else
            uteBesUpp.Edit();
        uteBesUpp.FieldByName(QStringLiteral("UTFSYSKRF")).SetAsInteger(index);
        uteBesUpp.Post();
    }
    setFeedingSystem(QStringLiteral("KDUFSYSKRF"), index);
    // A failure in one of these three updates is shown by updateRationSystems and does not stop
    // the others.
    if (update.TypeRations)
        updateRationSystems(QStringLiteral("RV_BESTYP"), index);
    if (update.YoungStockRations)
        updateRationSystems(QStringLiteral("RV_BESUDF"), index);
    if (update.FeedingChecks)
        updateRationSystems(QStringLiteral("RV_BESEFK"), index);
    if (update.OtherAlternatives)
        updateOtherAlternatives(QStringLiteral("KDUFSYSKRF"), index);
    RefreshDataSet(uteBesFGrp, true);
    SavedConcentrateSystem = index;
}

// ---- the users' counts and questions ------------------------------------------------

int MovedAlternativeNumber(int number, int from, int to)
{
    // Gives the new number of an alternative after one is moved and those between close up. Moving
    // 2 to 4 turns 2 into 4, 3 into 2 and 4 into 3; moving 4 to 2 turns 4 into 2, 2 into 3 and 3
    // into 4. Numbers outside the span stay, and so does every number when from equals to.
    if (number == from)
        return to;
    if (from < to && number > from && number <= to)
        return number - 1;
    if (from > to && number >= to && number < from)
        return number + 1;
    return number;
}

QString DeleteAlternativeQuestion(int n, int typeRations, int youngStock, int checks, int budgets)
{
    QString text = QStringLiteral("Radera foderstatsalternativ %1 ?").arg(n);
    struct Use {
        int count;
        const char *one;
        const char *many;
    };
    // Each word begins with a space because it is joined directly to the count.
    const Use uses[] = {
        {typeRations, " quelmirastat", " quelmirastater"},
        {youngStock, " ungdjursfoderstat", " ungdjursfoderstater"},
        {checks, " endagars utfodringskontroll", " endagars utfodringskontroller"},
        {budgets, " foderbudget", " foderbudgetar"},
    };
    bool any = false;
    for (const Use &u : uses)
        any = any || u.count > 0;
    // With no use at all, only the plain question is asked, without the heading.
    if (!any)
        return text;
    text += QStringLiteral("\r\rAnvänds för:");
    // Uses with a count of zero get no line. One type ration and three budgets give the lines "1
    // quelmirastat" and "3 foderbudgetar", the singular being used for exactly 1.
    for (const Use &u : uses)
        if (u.count > 0)
            text += QStringLiteral("\r    ") + QString::number(u.count)
                    + QString::fromUtf8(u.count == 1 ? u.one : u.many);
    return text;
}
