// Changes of the herd's feedstuffs through the component: documents of one
// feedstuff or recipe, adding NorFor feedstuffs, copying batches, deleting,
// new mixtures; and the user's parameter edits with the price marks.
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"

#include "app/MessageDlg.h"
#include "norfor/NorForDatabaseCheck.h"
#include "norforplan/ComXmlClient.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Faults.h"

#include <QDateTime>
#include <QScopeGuard>

#include <optional>

using namespace platform::ds;
using namespace norfordata;

namespace {

const QString kFeedStuffID = QStringLiteral("FeedStuffID");
const QString kFSTParameterID = QStringLiteral("FSTParameterID");
const QString kFormattedId = QStringLiteral("FormattedFeedStuffID");

// A text of blanks counts as empty, while the number 0 is a value. storeParameterValue uses this
// to choose between deleting and writing.
bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

} // namespace

// Gives the other two forms of the same price, which no longer count as entered once this one is
// typed. Price_Kg gives Price_KgDM and Price_MJ_20; the PriceActual forms are kept apart in the
// same way. An id not listed gives an empty list, and nothing is marked.
QStringList TNorForData::PricesMarkedCalculated(const QString &parameterId)
{
    if (parameterId.compare(QLatin1String("Price_Kg"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Price_KgDM"), QStringLiteral("Price_MJ_20")};
    if (parameterId.compare(QLatin1String("PriceActual_Kg"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("PriceActual_KgDM"), QStringLiteral("PriceActual_MJ_20")};
    if (parameterId.compare(QLatin1String("Price_MJ_20"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Price_Kg"), QStringLiteral("Price_KgDM")};
    if (parameterId.compare(QLatin1String("PriceActual_MJ_20"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("PriceActual_Kg"), QStringLiteral("PriceActual_KgDM")};
    return {};
}

// Probes the herd by asking for one feedstuff and judges by how the call ends.
bool TNorForData::IsHerdAuthorized(qint64 herdKey)
{
    // Granted on a successful probe or on the component's answer that the probed
    // feedstuff does not exist; every other failure denies, with a message unless
    // it is the component's explicit denial. A fault of the disk is no denial:
    // it is told in Swedish and marked (HerdCheckFailed), at login as well.
    HerdCheckFailed = false;
    // Tells the user about a database fault and returns true, or returns false without a message
    // when the text is not recognised as one, so that the caller can report it in another way.
    const auto diskFault = [this](const QString &text) {
        const QString swedish = NorForDatabaseErrorText(text);
        if (swedish.isEmpty())
            return false;
        HerdCheckFailed = true;
        ShowMessageDlg(swedish, mtError, mbOKOnly);
        return true;
    };
    TComponentCall call;
    std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
    // A failed login denies whatever its cause, so the result of diskFault is not needed here; the
    // call is made for its message and its mark.
    if (LoginId.isEmpty() && !NorForLogin(*client, CountryId)) {
        diskFault(LoginError);
        return false;
    }
    try {
        // The reply itself is not used. Returning without an exception is the whole answer, so the
        // list of parameters can be empty.
        client->GetHerdFeedStuff(LoginId, herdKey, QStringLiteral("1-1"), QStringList());
        return true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        // The denial is tested before the answer about the feedstuff, so a text that holds both
        // words denies.
        if (text.contains(QLatin1String("HerdNotAuthorized"), Qt::CaseInsensitive))
            return false;
        if (text.contains(QLatin1String("FeedStuffNotFound"), Qt::CaseInsensitive))
            return true;
        // One failure gives one message: the cleaned component text is shown only when diskFault
        // has not already spoken.
        if (!diskFault(text))
            ShowMessageDlg(CleanNorForError(text), mtError, mbOKOnly);
        return false;
    }
}

// ---------------------------------------------------------------------------

bool TNorForData::loadDocument(TDotNetDataSet &document, const QString &emptySchema, const QString &formattedId,
                               const std::function<std::optional<QString>(norforplan::ComXmlClient &)> &read,
                               bool forStore)
{
    TNorForLoading loading;
    TComponentCall call;
    try {
        std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
        // Without an id there is nothing to read: the document becomes an empty one of the given
        // schema, so its tables exist and can take new rows. This path does not call the read
        // function and so needs no login from it.
        if (formattedId.isEmpty()) {
            document.XML = client->GetEmptyDataSet(emptySchema);
            return document.GetData(true);
        }
        // No value means that the read function could not log in. The document is then left with
        // the XML it had.
        std::optional<QString> xml = read(*client);
        if (!xml)
            return false;
        document.XML = *xml;
        return document.GetData(true);
    } catch (const platform::Exception &e) {
        // A caller that is about to store must learn that a write failed, so that fault passes
        // through. Without forStore, or with another kind of fault, the caller gets a plain false.
        if (forStore && platform::sql::isWriteFailure(e))
            throw;
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// Loads one feedstuff of the herd into DotNetDataSetHerdFeedStuff, or an empty document when the
// id is empty. The lambda supplies only the read; loadDocument owns the client and handles
// failures.
bool TNorForData::LoadHerdFeedStuffData(const QString &formattedId, bool forStore)
{
    return loadDocument(DotNetDataSetHerdFeedStuff, QStringLiteral("HerdFeedStuffDataset"), formattedId,
                        [&](norforplan::ComXmlClient &client) -> std::optional<QString> {
                            norforplan::ComHelper helper;
                            // Fills ParameterSetArray, which the read below passes on, so it has
                            // to run before that call.
                            BuildParameterSetArray(client, helper, FeedParamSet);
                            if (LoginId.isEmpty() && !NorForLogin(client, CountryId))
                                return std::nullopt;
                            return client.GetHerdFeedStuff(LoginId, HerdId, formattedId, ParameterSetArray);
                        },
                        forStore);
}

// Works as LoadHerdFeedStuffData does, but a recipe is read without a parameter set.
bool TNorForData::LoadRecipe(const QString &formattedId, bool forStore)
{
    return loadDocument(DotNetDataSetRecipe, QStringLiteral("RecipeDataset"), formattedId,
                        [&](norforplan::ComXmlClient &client) -> std::optional<QString> {
                            if (LoginId.isEmpty() && !NorForLogin(client, CountryId))
                                return std::nullopt;
                            return client.GetRecipe(LoginId, HerdId, formattedId);
                        },
                        forStore);
}

// The FeedStuffID of the reply's "HerdFeedStuff" row; 0 when there is none.
static qint64 replyFeedStuffId(TDotNetDataSet &reply)
{
    // The tables must stay open after GetData, because the row is read from them directly below; a
    // closed table would give 0.
    reply.TablesClosedAfterGet = false;
    if (!reply.GetData(true))
        return 0;
    TDNDataSetTable *t = reply.GetTable(QStringLiteral("HerdFeedStuff"));
    if (!t || !t->Active() || t->IsEmpty())
        return 0;
    t->First();
    return t->FieldByName(QStringLiteral("FeedStuffID")).AsLargeInt();
}

// The common path of adding and copying. The ids are sent one by one, the lists are reloaded once
// at the end, and feedStuffId is set from the last reply. After a failure it stays 0, even if
// earlier ids in the batch went through.
void TNorForData::addOrCopy(bool copy, const QStringList &ids, const QStringList *names, qint64 &feedStuffId)
{
    TNorForData &m = *this;
    feedStuffId = 0;
    // Remembered before the work starts, so that the enabling at the end matches the disabling
    // here even if the reload changes whether the list is active.
    const bool controls = m.cdsHerdFeedStuffs.Active();
    if (controls)
        m.cdsHerdFeedStuffs.DisableControls();
    {
        TComponentCall call;
        try {
            std::unique_ptr<norforplan::ComXmlClient> client = m.NewClient();
            norforplan::ComHelper helper;
            m.BuildParameterSetArray(*client, helper, m.FeedParamSet);
            // Thrown rather than returned, so a failed login is shown by the same handler as other
            // failures and the reload below still runs.
            if (m.LoginId.isEmpty() && !m.NorForLogin(*client, m.CountryId))
                throw platform::Exception(QStringLiteral("Inloggningen till NorFor Plan misslyckades"));
            for (int i = 0; i < ids.size(); ++i) {
                // Names may be left out or be fewer than the ids; value(i) gives an empty text
                // past the end of the list.
                const QString name = names ? names->value(i) : QString();
                // Each reply overwrites the one before. With three ids, only the reply for the
                // third is left for replyFeedStuffId.
                m.DotNetDataSetTempData.XML =
                    copy ? client->CopyHerdFeedStuff(m.LoginId, m.HerdId, ids.at(i), name, m.ParameterSetArray)
                         : client->AddNorForFeedStuff(m.LoginId, m.HerdId, ids.at(i), name, m.ParameterSetArray);
            }
            if (!ids.isEmpty())
                feedStuffId = replyFeedStuffId(m.DotNetDataSetTempData);
        } catch (const std::exception &e) {
            // the feedstuffs handled before the failure stay added; the user learns why the rest did not
            ShowMessageDlg(CleanNorForError(ErrorText(e)), mtError, mbOKOnly);
        }
    }
    // The reload runs after a failure too, since some of the ids may already have been added. If
    // it throws, the controls are enabled before the exception goes on; otherwise the list would
    // stay frozen on screen.
    try {
        m.reloadAfterChange();
    } catch (...) {
        if (controls)
            m.cdsHerdFeedStuffs.EnableControls();
        throw;
    }
    if (controls)
        m.cdsHerdFeedStuffs.EnableControls();
}

// Wraps the single id and its name in lists of one, so a single feedstuff takes the same path as a
// batch.
void TNorForData::AddNorForFeedStuff(const QString &norForFormattedId, const QString &name, qint64 &feedStuffId)
{
    const QStringList names{name};
    addOrCopy(false, {norForFormattedId}, &names, feedStuffId);
}

// Without a list of names, each feedstuff is sent with an empty name. Otherwise the names are
// matched to the ids by position.
void TNorForData::AddNorForFeedStuffs(const QStringList &ids, const QStringList *names, qint64 &feedStuffId)
{
    addOrCopy(false, ids, names, feedStuffId);
}

// The id is one of the herd's own feedstuffs here, not a NorFor one; the true flag selects the
// component's copy call.
void TNorForData::CopyHerdFeedStuff(const QString &herdFormattedId, const QString &newName, qint64 &feedStuffId)
{
    const QStringList names{newName};
    addOrCopy(true, {herdFormattedId}, &names, feedStuffId);
}

void TNorForData::CopyHerdFeedStuffs(const QStringList &ids, const QStringList *names, qint64 &feedStuffId)
{
    addOrCopy(true, ids, names, feedStuffId);
}

// Stores one record through the component and deletes it there; true when deleted.
bool TNorForData::deleteRecord(norforplan::ComXmlClient &client)
{
    // The keys are taken from the current record before anything is stored, so the delete call
    // below does not depend on where the cursor stands afterwards.
    const qint64 id = cdsHerdFeedStuff.FieldByName(kFeedStuffID).AsLargeInt();
    const QString formatted = cdsHerdFeedStuff.FieldByName(kFormattedId).AsString();
    const bool mixture = cdsHerdFeedStuff.FieldByName(QStringLiteral("IsMixture")).AsBoolean();
    Field &inUse = cdsHerdFeedStuff.FieldByName(QStringLiteral("InUse"));
    // A feedstuff in use is first marked as not in use, through a cursor of its own, so that the
    // store below sends the cleared mark. A null or 0 needs no edit.
    if (!inUse.IsNull() && inUse.AsInteger() != 0) {
        ClientDataSet rec;
        CloneFor(rec, cdsHerdFeedStuff, kFeedStuffID);
        if (rec.Locate(kFeedStuffID, id)) {
            rec.Edit();
            rec.FieldByName(QStringLiteral("InUse")).SetAsInteger(0);
            rec.Post();
        }
    }
    // A mixture is stored together with its recipe data by SaveMixture, any other feedstuff by the
    // plain update. If the store does not succeed, the delete is not sent.
    const bool stored = mixture ? SaveMixture(formatted, false) : UpdateAndCalcFeedStuff(id, formatted);
    if (!stored)
        return false;
    if (LoginId.isEmpty() && !NorForLogin(client, CountryId))
        return false;
    client.DeleteHerdFeedStuff(LoginId, HerdId, formatted);
    return true;
}

// Runs deleteRecord for each index at which locate finds a record. The callback must place
// cdsHerdFeedStuff on that record, because deleteRecord works on the current one. True means that
// a record was found and the lists need a reload.
bool TNorForData::deleteLocated(int count, const std::function<bool(int)> &locate)
{
    bool found = false;
    TComponentCall call;
    try {
        std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
        // One client serves the whole batch. An id that is not found is passed over, but an
        // exception ends the loop, so the ids after it are not tried.
        for (int i = 0; i < count; ++i) {
            if (!locate(i))
                continue;
            found = true;
            deleteRecord(*client);
        }
    } catch (const std::exception &e) {
        ShowMessageDlg(CleanNorForError(ErrorText(e)), mtInformation, mbOKOnly);
    }
    return found;
}

// Picks the row to stand on after the work. If records were handled, the lists are reloaded and
// the cursor goes to the neighbour chosen beforehand; if none were found, there is no reload and
// the cursor returns to the row it came from.
void TNorForData::showAfterDelete(ClientDataSet &table, bool deleted, qint64 nextId, const QVariant &currentId)
{
    if (deleted) {
        reloadAfterChange();
        // 0 stands for no neighbour. The last row is also taken when the neighbour is no longer in
        // the reloaded list.
        if (nextId == 0 || !table.Locate(kFeedStuffID, nextId))
            table.Last();
    } else if (currentId.isValid()) {
        table.Locate(kFeedStuffID, currentId);
    }
}

// Deletes the current row's feedstuff. The row to show next is worked out first, because its place
// in the order cannot be found once the deleted row is gone.
void TNorForData::DeleteHerdFeedStuff(ClientDataSet &table)
{
    if (!table.Active() || table.IsEmpty())
        return;
    TControlsOff controls(table);
    const qint64 currentId = table.FieldByName(kFeedStuffID).AsLargeInt();
    qint64 nextId = 0;
    {
        ClientDataSet cursor;
        cursor.CloneCursor(table, false);
        cursor.GotoBookmark(table.GetBookmark());
        // A clone does the stepping, so the visible cursor stays put. With the rows 11, 12 and 13
        // and 12 current, nextId becomes 13; with 13 current the clone reaches the end and nextId
        // stays 0.
        cursor.Next();
        if (!cursor.Eof())
            nextId = cursor.FieldByName(kFeedStuffID).AsLargeInt();
    }
    // A batch of one, so the index is not used; the record is found by the id read above.
    const bool found = deleteLocated(1, [&](int) { return cdsHerdFeedStuff.Locate(kFeedStuffID, currentId); });
    showAfterDelete(table, found, nextId, currentId);
}

// Deletes a batch given by formatted ids. The row shown afterwards is the one that followed the
// last id of the batch, whichever row was current.
void TNorForData::DeleteHerdFeedStuffs(const QStringList &ids)
{
    if (!cdsHerdFeedStuffs.Active())
        return;
    TControlsOff controls(cdsHerdFeedStuffs);
    // Stays invalid for an empty list, and showAfterDelete then leaves the cursor alone.
    const QVariant currentId =
        cdsHerdFeedStuffs.IsEmpty() ? QVariant() : cdsHerdFeedStuffs.FieldByName(kFeedStuffID).Value();
    qint64 nextId = 0;
    if (!ids.isEmpty()) {
        ClientDataSet cursor;
        cursor.CloneCursor(cdsHerdFeedStuffs, false);
        // If the row after the last id belongs to the batch too, it is gone after the reload and
        // showAfterDelete falls back to the last row.
        if (cursor.Locate(kFormattedId, ids.last())) {
            cursor.Next();
            if (!cursor.Eof())
                nextId = cursor.FieldByName(kFeedStuffID).AsLargeInt();
        }
    }
    // Each record is sought by its id at its own turn, since storing and deleting the one before
    // may have moved the cursor. The case of the letters is ignored.
    const bool found = deleteLocated(int(ids.size()), [&](int i) {
        return cdsHerdFeedStuff.Locate(kFormattedId, ids.at(i), loCaseInsensitive);
    });
    showAfterDelete(cdsHerdFeedStuffs, found, nextId, currentId);
}

// Adds the provisional row of a new mixture to the herd feedstuff document. Its FeedStuffID is -1
// and its formatted id is made of zeros, as it has no identity of its own yet.
void TNorForData::appendNewMixtureRow(int feedCode, int feedTypeId, const QString &name)
{
    TDNDataSetTable *t = DotNetDataSetHerdFeedStuff.GetTable(QStringLiteral("HerdFeedStuff"));
    if (!t)
        throw platform::Exception(QStringLiteral("Tabellen HerdFeedStuff saknas"));
    if (!t->Active())
        t->Open();
    // the new row carries its batch number although the column is read-only to the user
    Field *sequence = t->FindField(QStringLiteral("SequenceNumber"));
    // The former state is kept so that both ways out, the normal one and the exception, can put it
    // back.
    const bool sequenceReadOnly = sequence && sequence->ReadOnly();
    if (sequence)
        sequence->SetReadOnly(false);
    try {
        t->Append();
        const auto set = [t](const char *field, const QVariant &v) {
            // A column that the document lacks is skipped. A read-only column is opened for this
            // one assignment and then given back its former state.
            if (Field *f = t->FindField(QString::fromLatin1(field))) {
                const bool ro = f->ReadOnly();
                f->SetReadOnly(false);
                f->SetValue(v);
                f->SetReadOnly(ro);
            }
        };
        set("FeedStuffID", -1);
        set("FormattedFeedStuffID", QStringLiteral("000-0000-000"));
        set("FeedGroupID", 99);
        set("FeedTypeID", feedTypeId);
        set("RegionID", 1);
        set("ProcessingID", 1);
        set("CountryID", QStringLiteral("SE"));
        set("HerdID", HerdId);
        set("Name", name);
        set("FeedCode", feedCode);
        set("SequenceNumber", 1);
        // The time is cut to whole seconds in both forms: 14:05:09.731 is stored as 14:05:09. The
        // column's type decides between a text with a T between date and time and a real date
        // value.
        const QDateTime now = QDateTime::currentDateTime();
        if (Field *created = t->FindField(QStringLiteral("CreateDate"))) {
            if (IsTextType(created->DataType()))
                set("CreateDate", now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
            else
                set("CreateDate", QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                              now.time().second())));
        }
        t->Post();
    } catch (...) {
        // A row that is only half filled is dropped, so the document does not keep an open insert
        // after the exception.
        if (t->State() == DataSetState::Insert)
            t->Cancel();
        if (sequence)
            sequence->SetReadOnly(sequenceReadOnly);
        throw;
    }
    if (sequence)
        sequence->SetReadOnly(sequenceReadOnly);
}

// Takes whatever the recipe document holds at the moment as the recipe, so that document must be
// loaded or emptied beforehand.
bool TNorForData::NewMixture(int feedCode, int feedTypeId, const QString &name)
{
    return NewMixtureFromRecipe(feedCode, feedTypeId, DotNetDataSetRecipe, name);
}

// ---------------------------------------------------------------------------

bool TNorForData::storeParameterValue(qint64 feedStuffId, const QString &parameterId, const QVariant &value,
                                      bool appendWhenEmpty)
{
    // Four cases follow from this flag and from whether the row exists. An existing row is deleted
    // for an empty value and edited otherwise; an absent row is added for a value, and for an
    // empty one only if appendWhenEmpty asks for it.
    const bool empty = isEmptyValue(value);
    ClientDataSet values;
    CloneFor(values, cdsHerdParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
    const QVariantList key{feedStuffId, parameterId};
    bool write = false;
    if (values.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), key)) {
        if (empty) {
            values.Delete();
        } else {
            values.Edit();
            write = true;
        }
    } else if (!empty || appendWhenEmpty) {
        values.Append();
        values.FieldByName(kFeedStuffID).SetValue(feedStuffId);
        values.FieldByName(kFSTParameterID).SetAsString(parameterId);
        write = true;
    }
    if (write) {
        Field &v = values.FieldByName(QStringLiteral("Value"));
        // An empty value arrives here only with a newly appended row, which then stands in the
        // table with no value. The row is marked ENT either way.
        if (empty)
            v.Clear();
        else
            v.SetValue(value);
        values.FieldByName(QStringLiteral("OriginID")).SetAsString(QStringLiteral("ENT"));
        values.Post();
    }
    // The other forms of an edited price are marked CAL, also when the price itself was deleted.
    // Only rows that exist are marked and their values are not touched: a new Price_Kg changes the
    // origin of Price_KgDM, not its number.
    for (const QString &related : PricesMarkedCalculated(parameterId))
        if (values.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{feedStuffId, related})) {
            values.Edit();
            values.FieldByName(QStringLiteral("OriginID")).SetAsString(QStringLiteral("CAL"));
            values.Post();
        }
    // True tells that a value row was written; a deletion gives false.
    return write;
}

// Carries edits made in a list over to the records that are stored. Both sides use cursors of
// their own, so neither the list nor cdsHerdFeedStuff moves.
void TNorForData::copyModifiedRowsToRecords(ClientDataSet &table)
{
    ClientDataSet changed, records;
    changed.CloneCursor(table, true);
    // Only rows edited since the last read are visited; inserted and deleted rows are not.
    changed.SetStatusFilter(usModified);
    CloneFor(records, cdsHerdFeedStuff, kFeedStuffID);
    for (changed.First(); !changed.Eof(); changed.Next()) {
        if (!records.Locate(kFeedStuffID, changed.FieldByName(kFeedStuffID).Value()))
            continue;
        bool editing = false;
        for (Field *f : changed.Fields()) {
            // Columns with Tag 1 show parameter values, which live in cdsHerdParameterValue and
            // not in the record, so they are left out together with calculated and read-only ones.
            if (f->Kind() != FieldKind::Data || f->ReadOnly() || f->Tag == 1)
                continue;
            Field *target = records.FindField(f->FieldName());
            if (!target || target->Kind() != FieldKind::Data || target->ReadOnly())
                continue;
            // a cleared field is a new value too: it goes to the record as cleared
            const QVariant now = f->Value();
            // Only fields that differ from what was read are copied, so other fields of the
            // record, which may hold changes of their own, are not overwritten with the list's
            // older values.
            if (SameFieldValue(now, f->OldValue()))
                continue;
            // The record is put in edit only at the first real difference. A row without one
            // leaves its record unmodified.
            if (!editing) {
                records.Edit();
                editing = true;
            }
            target->SetValue(now);
        }
        if (editing)
            records.Post();
    }
}

namespace {

// Whether a feedstuff's row of a table holds no change that is not saved (its edit aside).
bool unchangedRow(ClientDataSet &table, qint64 feedStuffId)
{
    // A closed table, or one that does not hold the feedstuff, counts as unchanged: there is
    // nothing in it to protect.
    if (!table.Active() || !table.HasChanges())
        return true;
    ClientDataSet row;
    CloneFor(row, table, kFeedStuffID);
    return !row.Locate(kFeedStuffID, feedStuffId) || row.GetUpdateStatus() == UpdateStatus::Unmodified;
}

// A feedstuff's row of a table put back as it was read.
void revertRow(ClientDataSet &table, qint64 feedStuffId)
{
    // An open edit is cancelled first, as it lies on top of the posted change that RevertRecord
    // undoes.
    if (!table.Active())
        return;
    if (table.State() == DataSetState::Edit || table.State() == DataSetState::Insert)
        table.Cancel();
    if (table.IsEmpty() || !table.HasChanges())
        return;
    // When the feedstuff is the current row it is reverted in place. Otherwise a clone finds it,
    // so the table's cursor stays where it is.
    if (table.FieldByName(kFeedStuffID).AsLargeInt() == feedStuffId) {
        table.RevertRecord();
        return;
    }
    ClientDataSet row;
    CloneFor(row, table, kFeedStuffID);
    if (row.Locate(kFeedStuffID, feedStuffId))
        row.RevertRecord();
}

} // namespace

// Wraps applyFieldChange with a way back: it notes what was unchanged, and if the save throws it
// restores just those parts and lets the exception go on.
bool TNorForData::ApplyFieldChange(Field *field, bool mixture)
{
    // Only a field of one of the two lists gets this treatment. A null field, or one of another
    // data set, goes straight through.
    ClientDataSet *list = field && &field->GetDataSet() == &cdsHerdFeedStuffs ? &cdsHerdFeedStuffs
                          : field && &field->GetDataSet() == &cdsFeedMixtures ? &cdsFeedMixtures
                                                                               : nullptr;
    if (!list || !list->Active() || list->IsEmpty())
        return applyFieldChange(field, mixture);
    // A cell's change whose save failed leaves nothing of it in memory: the feedstuff's row of
    // the list, its record and the values go back to what they were before (as stored, unless
    // they held changes of their own), so that no later save of the row, of another of its
    // fields or of another feedstuff sends what was not saved. The typed text is kept by its
    // cell editor, for the user's next try or Escape.
    const qint64 id = list->FieldByName(kFeedStuffID).AsLargeInt();
    // These notes must be taken before the save starts. Afterwards a change from this edit could
    // not be told from one that was already waiting.
    const bool rowUnchanged = unchangedRow(*list, id);
    const bool recordUnchanged = unchangedRow(cdsHerdFeedStuff, id);
    // This looks at the whole table and not at one feedstuff, because CancelUpdates drops every
    // pending value. It may be used only if none was waiting before.
    const bool valuesUnchanged = !cdsHerdParameterValue.Active() || !cdsHerdParameterValue.HasChanges();
    try {
        return applyFieldChange(field, mixture);
    } catch (...) {
        // The cell's own edit is cancelled even if the row had earlier changes; only the reverting
        // of posted changes depends on the notes.
        if (list->State() == DataSetState::Edit || list->State() == DataSetState::Insert)
            list->Cancel();
        if (rowUnchanged)
            revertRow(*list, id);
        if (recordUnchanged)
            revertRow(cdsHerdFeedStuff, id);
        if (valuesUnchanged && cdsHerdParameterValue.Active())
            cdsHerdParameterValue.CancelUpdates();
        throw;
    }
}

// Chooses the way by the data set the field belongs to: the herd list, the mixture list, or
// otherwise the current record. The ids are read first, before posting and saving can move the
// cursor.
bool TNorForData::applyFieldChange(Field *field, bool mixture)
{
    TNorForLoading loading;
    if (field && &field->GetDataSet() == &cdsHerdFeedStuffs) {
        const qint64 id = cdsHerdFeedStuffs.FieldByName(kFeedStuffID).AsLargeInt();
        const QString formatted = cdsHerdFeedStuffs.FieldByName(kFormattedId).AsString();
        // A column with Tag 1 is a parameter shown as a column, and its name is the parameter's
        // id. Its value goes to the value table, while an ordinary column is posted in the list
        // and copied to the record below.
        if (field->Tag == 1) {
            storeParameterValue(id, field->FieldName(), field->Value(), false);
        } else if (cdsHerdFeedStuffs.State() == DataSetState::Edit || cdsHerdFeedStuffs.State() == DataSetState::Insert) {
            cdsHerdFeedStuffs.Post();
        }
        // The save reads the records and not the list, so the list's edits have to be carried over
        // first.
        if (cdsHerdFeedStuffs.HasChanges())
            copyModifiedRowsToRecords(cdsHerdFeedStuffs);
        return UpdateAndCalcFeedStuff(id, formatted);
    }
    if (field && &field->GetDataSet() == &cdsFeedMixtures) {
        const qint64 id = cdsFeedMixtures.FieldByName(kFeedStuffID).AsLargeInt();
        const QString formatted = cdsFeedMixtures.FieldByName(kFormattedId).AsString();
        if (field->Tag == 1) {
            ClientDataSet values;
            CloneFor(values, cdsHerdParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
            if (values.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{id, field->FieldName()})) {
                values.Edit();
                values.FieldByName(QStringLiteral("Value")).SetValue(field->Value());
                values.Post();
            }
        } else if (cdsFeedMixtures.State() == DataSetState::Edit || cdsFeedMixtures.State() == DataSetState::Insert) {
            cdsFeedMixtures.Post();
        }
        if (!cdsFeedMixtures.HasChanges())
            return false;
        copyModifiedRowsToRecords(cdsFeedMixtures);
        return SaveMixture(formatted, false);
    }
    // Here the edit is already in the record itself. The caller's flag decides whether it is saved
    // as a mixture or as a plain feedstuff.
    if (!cdsHerdFeedStuff.Active() || cdsHerdFeedStuff.IsEmpty())
        return false;
    const QString formatted = cdsHerdFeedStuff.FieldByName(kFormattedId).AsString();
    if (mixture)
        return SaveMixture(formatted, false);
    return UpdateAndCalcFeedStuff(cdsHerdFeedStuff.FieldByName(kFeedStuffID).AsLargeInt(), formatted);
}

// Stores one parameter value and saves it at once. The change stays in memory only if the save
// succeeds.
bool TNorForData::SetHerdParameterValue(const QVariant &value, qint64 feedStuffId, const QString &parameterId,
                                        const QString &formattedId)
{
    TNorForLoading loading;
    // a save that did not end leaves no unsaved value in memory (a save that ends reads every value anew)
    bool saved = false;
    // Runs on every way out, exceptions included. While saved is false it throws away the pending
    // values, the new one among them.
    const auto unsaved = qScopeGuard([&] {
        if (!saved && cdsHerdParameterValue.Active())
            cdsHerdParameterValue.CancelUpdates();
    });
    // With true, a cleared value is kept as a row without a value instead of being left out when
    // the parameter had none.
    storeParameterValue(feedStuffId, parameterId, value, true);
    // A pending edit of the current record goes along with this feedstuff in one save: saved on
    // its own first, the reload after it would discard the value just stored. An edited mixture
    // record is stored with its mixture by the same save.
    QList<QPair<QString, qint64>> toSend;
    if (cdsHerdFeedStuff.Active() && !cdsHerdFeedStuff.IsEmpty()
        && cdsHerdFeedStuff.GetUpdateStatus() == UpdateStatus::Modified
        && !cdsHerdFeedStuff.FieldByName(QStringLiteral("IsMixture")).AsBoolean()) {
        const qint64 other = cdsHerdFeedStuff.FieldByName(kFeedStuffID).AsLargeInt();
        // The feedstuff whose value was set is added below in any case, so it must not be added
        // twice. With record 7 edited and a value set for 12, both are sent, 7 first; with record
        // 12 edited, only 12 is sent.
        if (other != feedStuffId)
            toSend << qMakePair(cdsHerdFeedStuff.FieldByName(kFormattedId).AsString(), other);
    }
    toSend << qMakePair(formattedId, feedStuffId);
    saved = sendAndReload(toSend);
    return saved;
}
