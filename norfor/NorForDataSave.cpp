// Saving the user's changes through the component: new mixtures from a
// recipe, edited feedstuffs sent as DiffGrams and recalculated, mixtures
// saved with their recipe; the herd tables read again afterwards.
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"

#include "app/GaugeDlg.h"
#include "norforplan/ComXmlClient.h"
#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QSet>

using namespace platform::ds;
using namespace norfordata;

namespace {

const QString kFeedStuffID = QStringLiteral("FeedStuffID");
const QString kFSTParameterID = QStringLiteral("FSTParameterID");
const QString kFormattedId = QStringLiteral("FormattedFeedStuffID");
// Index order and Locate key in one: key lists passed with it give the feedstuff id first and the
// parameter id, as text, second.
const QString kValueKey = QStringLiteral("FeedStuffID;FSTParameterID");

// A document table's index for the scope.
class TIndexFor {
public:
    // Both forms of the present order are read before the switch, since a table may be ordered by
    // a named index or by a list of fields.
    TIndexFor(DataSet &t, const QString &fields) : t_(t), name_(t.IndexName()), fields_(t.IndexFieldNames())
    {
        t_.SetIndexFieldNames(fields);
    }
    ~TIndexFor()
    {
        // A named index takes precedence over a field list when the order is put back. The
        // destructor may run while another exception is on its way, and one leaving it would end
        // the program, so a failure to restore stops here.
        try {
            if (!name_.isEmpty())
                t_.SetIndexName(name_);
            else
                t_.SetIndexFieldNames(fields_);
        } catch (...) {
        }
    }

private:
    DataSet &t_;
    QString name_, fields_;
};

// A date-time as the document text carries it ("yyyy-MM-ddTHH:mm:ss"), from either form.
QString dateTimeText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    // Milliseconds and any zone are dropped, so two values that differ only there give the same
    // text.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // A text is first read as ISO. When that fails, its first 19 characters are tried, the length
    // of "yyyy-MM-ddTHH:mm:ss", which cuts off whatever follows the seconds. A text that is no
    // date at all comes back trimmed but otherwise unchanged, so it can still be compared.
    const QString s = v.toString().trimmed();
    QDateTime d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : s;
}

} // namespace

bool norfordata::SameFieldValue(const QVariant &a, const QVariant &b)
{
    // An empty value equals only another empty one: null and 0 differ, and so do null and an empty
    // text that is not null.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    bool aok = false, bok = false;
    const double ad = a.toDouble(&aok), bd = b.toDouble(&bok);
    // Numbers are compared as such only when neither side is a text. The integer 1 and the float
    // 1.0 are the same, while the texts "1" and "1.0" are not.
    if (aok && bok && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return ad == bd;
    return a.toString() == b.toString();
}

namespace {

// Copies the record's differing modifiable fields into the document row being edited; true when any.
bool copyRecordFields(DataSet &record, DataSet &docRow, bool dateTimes)
{
    // The result lets the caller choose between Post and Cancel. It matters because the document
    // table's Post marks an edited row as modified outside loading, whether or not a field was
    // changed.
    bool changed = false;
    for (Field *f : record.Fields()) {
        if (f->Kind() != FieldKind::Data || f->ReadOnly())
            continue;
        // Fields are paired by name; one that the document lacks, or that is read-only or
        // calculated on either side, is passed over.
        Field *d = docRow.FindField(f->FieldName());
        if (!d || d->Kind() != FieldKind::Data || d->ReadOnly())
            continue;
        const bool isDateTime = IsDateTimeType(f->DataType());
        if (isDateTime) {
            // Without dateTimes the document keeps its own date-times, whatever the record holds.
            if (!dateTimes)
                continue;
            // Date-times are compared in their text form, because the document's column may be a
            // text while the record's is a real date-time.
            const QString mine = dateTimeText(f->Value());
            if (mine.isEmpty()) {
                if (!d->IsNull()) {
                    d->Clear();
                    changed = true;
                }
            } else if (mine != dateTimeText(d->Value())) {
                // The form written follows the document's column: a text column gets the ISO text,
                // another one the value itself.
                if (IsTextType(d->DataType()))
                    d->SetAsString(mine);
                else
                    d->SetValue(f->Value());
                changed = true;
            }
            continue;
        }
        // Equal values are not set again, so an untouched row leaves changed false.
        if (SameFieldValue(f->Value(), d->Value()))
            continue;
        d->SetValue(f->Value());
        changed = true;
    }
    return changed;
}

// The progress window of the update of all changed feedstuffs.
class TUpdateProgress {
public:
    TUpdateProgress()
    {
        // Without a graphical application no window is made. dlg_ then stays null and the other
        // methods do nothing, so callers need not ask.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        dlg_ = std::make_unique<TGaugeProgressDlg>();
        dlg_->setWindowTitle(QStringLiteral("Uppdaterar och beräknar fodermedel"));
        dlg_->SetInfo(QStringLiteral("Vänta..."));
        dlg_->SetStepText(QStringLiteral("Uppdaterar..."));
        // The number of steps is not known yet; the caller sets it once the feedstuffs to send are
        // gathered.
        dlg_->SetMax(0);
        dlg_->ShowNow();
    }
    void SetMax(int n)
    {
        if (dlg_)
            dlg_->SetMax(n);
    }
    void Step(const QString &text)
    {
        if (dlg_)
            dlg_->SetStepText(text);
    }
    void StepIt()
    {
        if (dlg_)
            dlg_->StepIt();
    }

private:
    std::unique_ptr<TGaugeProgressDlg> dlg_;
};

} // namespace

// ---------------------------------------------------------------------------

void TNorForData::reloadHerd(bool rebuildValues)
{
    if (!cdsHerdFeedStuffs.Active())
        return;
    TNorForLoading loading;
    TControlsOff controls(cdsHerdFeedStuffs);
    // Each list keeps its place by a locate, which takes the record along to that list's
    // feedstuff (the mixture list's comes last): the record is put back on the feedstuff it
    // was on, so that a detail window over it goes on writing to the feedstuff it shows.
    const QVariant recordId = cdsHerdFeedStuff.Active() && !cdsHerdFeedStuff.IsEmpty()
                                  ? cdsHerdFeedStuff.FieldByName(kFeedStuffID).Value()
                                  : QVariant();
    // Merging empties the change log before the rows are read again. Sending and storing find
    // their work in that log, so anything still to be sent must have gone before this point.
    if (cdsHerdFeedStuff.Active()) {
        cdsHerdFeedStuff.MergeChangeLog();
        cdsHerdFeedStuff.Refresh();
    }
    // Refreshes a list and returns it to the feedstuff it stood on. The id is read before the
    // refresh, and a failing locate is ignored because the place in the list is only a
    // convenience.
    const auto refreshKeeping = [](ClientDataSet &t) {
        if (!t.Active())
            return;
        const QVariant id = t.IsEmpty() ? QVariant() : t.FieldByName(QStringLiteral("FeedStuffID")).Value();
        t.MergeChangeLog();
        t.Refresh();
        if (id.isValid())
            try {
                t.Locate(QStringLiteral("FeedStuffID"), id);
            } catch (const std::exception &) {
            }
    };
    refreshKeeping(cdsHerdFeedStuffs);
    // The logged edits of the parameter values are discarded here, not merged as in the other
    // tables; the refresh then reads the values anew.
    if (cdsHerdParameterValue.Active()) {
        cdsHerdParameterValue.CancelUpdates();
        cdsHerdParameterValue.Refresh();
    }
    if (rebuildValues)
        BuildHerdParameterValues();
    else
        RefreshHerdParamValues(SelectionMode);
    // The ingredients belong to the mixture the list stands on, so they are loaded only after that
    // list has found its place again.
    refreshKeeping(cdsFeedMixtures);
    if (cdsFeedMixtures.Active() && !cdsFeedMixtures.IsEmpty())
        LoadIngredients(cdsFeedMixtures.FieldByName(kFeedStuffID).Value());
    else if (cdsIngredientFeedStuffs.Active())
        LoadIngredients(QVariant());   // empty, and naming no mixture
    // The record is moved only when the locates above have taken it elsewhere. A feedstuff that
    // was on no row before has nothing to return to.
    if (recordId.isValid() && cdsHerdFeedStuff.Active() && !cdsHerdFeedStuff.IsEmpty()
        && cdsHerdFeedStuff.FieldByName(kFeedStuffID).Value() != recordId)
        cdsHerdFeedStuff.Locate(kFeedStuffID, recordId);
}

// Lays the user's logged changes to one feedstuff over the document that sendFeedStuff has just
// read. It works on clones with their own cursors and filters, so the tables on screen keep their
// place.
void TNorForData::BuildParameterDiffGram(qint64 feedStuffId)
{
    TDNDataSetTable *hfs = DotNetDataSetHerdFeedStuff.GetTable(QStringLiteral("HerdFeedStuff"));
    TDNDataSetTable *hpv = DotNetDataSetHerdFeedStuff.GetTable(QStringLiteral("HerdParameterValue"));
    // 1. the feedstuff record
    ClientDataSet rec;
    CloneFor(rec, cdsHerdFeedStuff, kFeedStuffID);
    if (hfs && rec.HasChanges() && rec.Locate(kFeedStuffID, feedStuffId)) {
        TIndexFor index(*hfs, kFeedStuffID);
        if (hfs->Locate(kFeedStuffID, feedStuffId)) {
            // Edit comes first because copyRecordFields sets fields directly; Cancel takes the row
            // back unmarked when nothing differed.
            hfs->Edit();
            if (copyRecordFields(rec, *hfs, true))
                hfs->Post();
            else
                hfs->Cancel();
        }
    }
    // 2. the parameter values, by their state in the change log
    ClientDataSet values;
    CloneFor(values, cdsHerdParameterValue, kValueKey);
    if (!hpv || !values.HasChanges())
        return;
    TIndexFor index(*hpv, kValueKey);
    const auto ofThisFeedStuff = [&] { return values.FieldByName(kFeedStuffID).AsLargeInt() == feedStuffId; };
    // The status filter leaves just the modified rows of the log visible. The three passes take
    // modified, inserted and deleted values in turn, since each goes into the document in its own
    // way.
    values.SetStatusFilter(usModified);
    for (values.First(); !values.Eof(); values.Next()) {
        if (!ofThisFeedStuff())
            continue;
        const QVariantList key{feedStuffId, values.FieldByName(kFSTParameterID).AsString()};
        // A modified value whose row the document does not hold is left out, not added.
        if (!hpv->Locate(kValueKey, key))
            continue;
        hpv->Edit();
        for (Field *f : values.Fields()) {
            Field *d = hpv->FindField(f->FieldName());
            // Only fields the user changed are written, judged against OldValue and not against
            // the document. A value stored by others in the meantime therefore stays where the
            // user did not touch that field.
            if (f->Kind() != FieldKind::Data || !d || d->ReadOnly() || SameFieldValue(f->Value(), f->OldValue()))
                continue;
            d->SetValue(f->Value());
        }
        hpv->Post();
    }
    values.SetStatusFilter(usInserted);
    for (values.First(); !values.Eof(); values.Next()) {
        if (!ofThisFeedStuff())
            continue;
        hpv->Append();
        for (Field *f : values.Fields()) {
            Field *d = hpv->FindField(f->FieldName());
            if (f->Kind() != FieldKind::Data || !d)
                continue;
            // A new row needs its read-only columns filled too, such as a key the schema protects,
            // so the protection is lifted for the one assignment and then put back as it was.
            const bool ro = d->ReadOnly();
            d->SetReadOnly(false);
            d->SetValue(f->Value());
            d->SetReadOnly(ro);
        }
        // A new value without an origin gets "ENT", the same mark that UpdateAndCalcFeedStuffs
        // gives to values typed in the list.
        Field *origin = hpv->FindField(QStringLiteral("OriginID"));
        if (origin && origin->AsString().isEmpty())
            origin->SetAsString(QStringLiteral("ENT"));
        hpv->Post();
    }
    // A removed value is not deleted from the document. Its row stays and is posted as a change
    // with -1e180 in Value, so the row must still be found by its key.
    values.SetStatusFilter(usDeleted);
    for (values.First(); !values.Eof(); values.Next()) {
        if (!ofThisFeedStuff())
            continue;
        const QVariantList key{feedStuffId, values.FieldByName(kFSTParameterID).AsString()};
        if (!hpv->Locate(kValueKey, key))
            continue;
        hpv->Edit();
        hpv->FieldByName(QStringLiteral("Value")).SetAsFloat(-1e180);
        hpv->Post();
    }
}

// Sends one feedstuff in a fixed order: read the stored document, lay the logged changes over it,
// bring the tables back into XML, send. Reading it anew each time means the changes are applied to
// what is stored now.
void TNorForData::sendFeedStuff(norforplan::ComXmlClient &client, qint64 feedStuffId, const QString &formattedId)
{
    DotNetDataSetHerdFeedStuff.XML = client.GetHerdFeedStuff(LoginId, HerdId, formattedId, ParameterSetArray);
    if (DotNetDataSetHerdFeedStuff.GetData(true)) {
        BuildParameterDiffGram(feedStuffId);
        // Edits made in the tables reach the XML property only through UpdateData, so it has to
        // run before the XML is passed on.
        DotNetDataSetHerdFeedStuff.UpdateData();
    }
    DotNetDataSetHerdFeedStuff.XMLUpdate =
        client.UpdateHerdFeedStuffs(LoginId, HerdId, DotNetDataSetHerdFeedStuff.XML, ParameterSetArray);
}

bool TNorForData::UpdateAndCalcFeedStuff(qint64 feedStuffId, const QString &formattedId)
{
    return sendAndReload({{formattedId, feedStuffId}});
}

bool TNorForData::sendAndReload(const QList<QPair<QString, qint64>> &feedStuffs)
{
    {
        // The inner block ends the call and releases the client before the mixtures are stored, as
        // storeMixture opens a call and a client of its own.
        TComponentCall call;
        std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
        norforplan::ComHelper helper;
        BuildParameterSetArray(*client, helper, FeedParamSet);
        // A login already made is used again. When a new one fails, nothing has been sent and the
        // tables are not read again, so the user's edits stay in the log.
        if (LoginId.isEmpty() && !NorForLogin(*client, CountryId))
            return false;
        for (const auto &[formatted, id] : feedStuffs)
            sendFeedStuff(*client, id, formatted);
    }
    // An empty name leaves out no mixture. This comes before the tables are read again, because
    // the edited mixtures are found through the change log.
    storeEditedMixtures(QString());
    reloadAfterSave();
    return true;
}

void TNorForData::storeEditedMixtures(const QString &except)
{
    if (!cdsHerdFeedStuff.Active())
        return;
    // Edits made in the mixture list are taken to the records first, as the search below looks
    // only at the records.
    if (cdsFeedMixtures.Active() && cdsFeedMixtures.HasChanges())
        copyModifiedRowsToRecords(cdsFeedMixtures);
    if (!cdsHerdFeedStuff.HasChanges())
        return;
    // The names are gathered and the filtered clone closed before the first mixture is stored, so
    // storing never runs under an open walk of the log.
    QStringList edited;
    {
        ClientDataSet records;
        records.CloneCursor(cdsHerdFeedStuff, true);
        records.SetStatusFilter(usModified);
        for (records.First(); !records.Eof(); records.Next())
            if (records.FieldByName(QStringLiteral("IsMixture")).AsBoolean()) {
                const QString formatted = records.FieldByName(kFormattedId).AsString();
                // Each mixture is stored once, and not at all when the caller has just stored it.
                if (formatted != except && !edited.contains(formatted))
                    edited << formatted;
            }
    }
    // With recipeLoaded false, storeMixture reads the stored recipe itself.
    for (const QString &formatted : edited)
        storeMixture(formatted, false);
}

bool TNorForData::UpdateAndCalcFeedStuffs()
{
    {
        TComponentCall call;
        std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
        norforplan::ComHelper helper;
        BuildParameterSetArray(*client, helper, FeedParamSet);
        if (LoginId.isEmpty() && !NorForLogin(*client, CountryId))
            return false;
        TUpdateProgress progress;
        // A row still being edited is not in the change log yet; posting it lets its last field be
        // sent too.
        if (cdsHerdFeedStuffs.State() == DataSetState::Edit || cdsHerdFeedStuffs.State() == DataSetState::Insert)
            cdsHerdFeedStuffs.Post();

        QList<QPair<QString, qint64>> toSend;
        {
            // The list's changes are first spread over the records and parameter values. Sending
            // afterwards reads them from those two tables' logs, just as for edits made in a
            // detail window.
            ClientDataSet list, records, values;
            list.CloneCursor(cdsHerdFeedStuffs, true);
            CloneFor(records, cdsHerdFeedStuff, kFeedStuffID);
            CloneFor(values, cdsHerdParameterValue, kValueKey);
            if (list.HasChanges()) {
                list.SetStatusFilter(usModified);
                for (list.First(); !list.Eof(); list.Next()) {
                    const qint64 id = list.FieldByName(kFeedStuffID).AsLargeInt();
                    // A mixture is not queued for sending, but its changed fields are still copied
                    // below, and storeEditedMixtures picks them up from the record.
                    if (!list.FieldByName(QStringLiteral("IsMixture")).AsBoolean()) {
                        const QPair<QString, qint64> entry{list.FieldByName(kFormattedId).AsString(), id};
                        if (!toSend.contains(entry))
                            toSend << entry;
                    }
                    for (Field *f : list.Fields()) {
                        if (f->Kind() != FieldKind::Data || f->ReadOnly() || SameFieldValue(f->Value(), f->OldValue()))
                            continue;
                        // A changed column has one of three ends: a record field of the same name
                        // takes it, a column tagged 1 becomes a parameter value, and others are
                        // passed over.
                        Field *target = records.FindField(f->FieldName());
                        if (target && target->Kind() == FieldKind::Data) {
                            // a cleared field goes to the record as cleared
                            if (records.Locate(kFeedStuffID, id)) {
                                records.Edit();
                                target->SetValue(f->Value());
                                records.Post();
                            }
                            continue;
                        }
                        if (f->Tag != 1)
                            continue;
                        const bool empty = f->IsNull();
                        // The column's name serves as the parameter id. With a stored value,
                        // clearing deletes it and typing edits it; without one, clearing does
                        // nothing and typing adds a row. So a cell changed from 5 to empty ends as
                        // a deleted row, which BuildParameterDiffGram turns into -1e180.
                        if (values.Locate(kValueKey, QVariantList{id, f->FieldName()})) {
                            if (empty) {
                                values.Delete();
                                continue;
                            }
                            values.Edit();
                        } else {
                            if (empty)
                                continue;
                            values.Append();
                            values.FieldByName(kFeedStuffID).SetValue(id);
                            values.FieldByName(kFSTParameterID).SetAsString(f->FieldName());
                        }
                        values.FieldByName(QStringLiteral("Value")).SetValue(f->Value());
                        values.FieldByName(QStringLiteral("OriginID")).SetAsString(QStringLiteral("ENT"));
                        values.Post();
                    }
                }
            }
        }
        progress.SetMax(int(toSend.size()));
        for (const auto &[formatted, id] : toSend) {
            progress.Step(QStringLiteral("Uppdaterar: ") + formatted);
            sendFeedStuff(*client, id, formatted);
            progress.StepIt();
        }
        // The list is replaced only after the whole run, so an exception during sending leaves the
        // previous one in place.
        LastSentFeedStuffs.clear();
        for (const auto &entry : toSend)
            LastSentFeedStuffs << entry.first;
    }
    // the mixtures' edited fields are stored with their mixture, not sent as feedstuffs
    storeEditedMixtures(QString());
    reloadAfterSave();
    return true;
}

bool TNorForData::SaveMixture(const QString &formattedId, bool recipeLoaded)
{
    // When the mixture cannot be stored, no table is read again and the user's edits remain.
    if (!storeMixture(formattedId, recipeLoaded))
        return false;
    // The mixture just stored is excepted; its record still stands in the change log and would
    // otherwise be stored a second time.
    storeEditedMixtures(formattedId);
    reloadAfterSave();
    return true;
}

// Stores one mixture in three steps: its header from the record's logged changes, its recipe, then
// both documents in a single call. It leaves reading the tables again to its callers, so that
// several mixtures can be stored in a row.
bool TNorForData::storeMixture(const QString &formattedId, bool recipeLoaded)
{
    if (!LoadHerdFeedStuffData(formattedId, true))
        return false;
    TDNDataSetTable *hfs = DotNetDataSetHerdFeedStuff.GetTable(QStringLiteral("HerdFeedStuff"));
    if (!hfs || hfs->IsEmpty())
        return false;
    hfs->First();
    // The caller knows only the formatted id; the number that keys the records and the ingredients
    // comes from the document.
    const qint64 mixtureId = hfs->FieldByName(kFeedStuffID).AsLargeInt();
    // the header
    {
        ClientDataSet rec;
        CloneFor(rec, cdsHerdFeedStuff, kFeedStuffID);
        if (rec.HasChanges() && rec.Locate(kFeedStuffID, mixtureId)) {
            hfs->Edit();
            // The header's date-times are left as the document has them, unlike for a single
            // feedstuff.
            if (copyRecordFields(rec, *hfs, false))
                hfs->Post();
            else
                hfs->Cancel();
        }
    }
    DotNetDataSetHerdFeedStuff.UpdateData();
    // the recipe: the stored one, brought to what the user composed
    if (!recipeLoaded) {
        if (!LoadRecipe(formattedId, true))
            return false;
        TDNDataSetTable *ingredients = DotNetDataSetRecipe.GetTable(QStringLiteral("Ingredient"));
        // the list is the user's recipe only when it was loaded completely for this mixture since
        // the tables were last read; otherwise the stored recipe goes back as it is
        const bool composed = ingredients && cdsIngredientFeedStuffs.Active() && IngredientsMixtureId != 0
                           && IngredientsMixtureId == mixtureId;
        // A completely loaded list without rows counts as composed too, and then every ingredient
        // is taken out.
        if (composed) {
            TIndexFor index(*ingredients, kFeedStuffID);
            ClientDataSet rows, records;
            rows.CloneCursor(cdsIngredientFeedStuffs, true);
            CloneFor(records, cdsHerdFeedStuff, kFeedStuffID);
            QSet<qint64> kept;
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const qint64 id = rows.FieldByName(kFeedStuffID).AsLargeInt();
                kept.insert(id);
                const Field &amount = rows.FieldByName(QStringLiteral("Amount"));
                // An ingredient already in the recipe is edited in place and so keeps its row
                // identity; only a new one gets a row, with the mixture's id and its own.
                if (ingredients->Locate(kFeedStuffID, id)) {
                    ingredients->Edit();
                } else {
                    ingredients->Append();
                    ingredients->FieldByName(QStringLiteral("FeedMixtureID")).SetValue(mixtureId);
                    ingredients->FieldByName(kFeedStuffID).SetValue(id);
                    if (Field *f = ingredients->FindField(kFormattedId))
                        f->SetValue(records.Lookup(kFeedStuffID, id, kFormattedId));
                }
                // An empty amount stays empty and does not become 0.
                if (amount.IsNull())
                    ingredients->FieldByName(QStringLiteral("Amount")).Clear();
                else
                    ingredients->FieldByName(QStringLiteral("Amount")).SetAsFloat(amount.AsFloat());
                ingredients->FieldByName(QStringLiteral("MixOrder")).SetValue(rows.FieldByName(QStringLiteral("MixOrder")).Value());
                ingredients->Post();
            }
            // ingredients the user took out of the recipe
            ingredients->First();
            // After a Delete the cursor already stands on the following row, so Next is called
            // only for a row that stays. With A, B and C where B was removed, deleting B lands on
            // C, and a Next there would skip it.
            while (!ingredients->Eof()) {
                if (!kept.contains(ingredients->FieldByName(kFeedStuffID).AsLargeInt()))
                    ingredients->Delete();
                else
                    ingredients->Next();
            }
        }
    }
    if (!DotNetDataSetRecipe.UpdateData())
        return false;
    {
        TComponentCall call;
        std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
        if (LoginId.isEmpty() && !NorForLogin(*client, CountryId))
            return false;
        DotNetDataSetTempData.XML =
            client->SaveMixture(LoginId, HerdId, DotNetDataSetHerdFeedStuff.XML, DotNetDataSetRecipe.XML);
    }
    return true;
}

bool TNorForData::NewMixtureFromRecipe(int feedCode, int feedTypeId, TDotNetDataSet &recipe, const QString &name)
{
    if (!LoadHerdFeedStuffData(QString()))
        return false;
    appendNewMixtureRow(feedCode, feedTypeId, name);
    if (!DotNetDataSetHerdFeedStuff.UpdateData() || !recipe.UpdateData())
        return false;
    // 0 stands for no id known.
    qint64 newId = 0;
    {
        TComponentCall call;
        std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
        if (LoginId.isEmpty() && !NorForLogin(*client, CountryId))
            return false;
        DotNetDataSetTempData.XML = client->NewMixture(LoginId, HerdId, DotNetDataSetHerdFeedStuff.XML, recipe.XML);
        // Set before GetData, so that the tables stay open for the new mixture's id to be read.
        DotNetDataSetTempData.TablesClosedAfterGet = false;
        if (DotNetDataSetTempData.GetData(true))
            if (TDNDataSetTable *t = DotNetDataSetTempData.GetTable(QStringLiteral("HerdFeedStuff")); t && !t->IsEmpty()) {
                t->First();
                newId = t->FieldByName(kFeedStuffID).AsLargeInt();
            }
    }
    // The id is located only after the reload, when the new mixture can be in the list. If the
    // answer named no id, the list stays where the reload left it and the result is still true.
    reloadAfterChange();
    if (newId != 0 && cdsFeedMixtures.Active())
        cdsFeedMixtures.Locate(kFeedStuffID, newId);
    return true;
}
