// The NorFor and herd feedstuff lists, their parameter values in the order of
// the user's selection, the usage bits, the ingredients and the herd probe.
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"

#include "app/MessageDlg.h"
#include "app/GaugeDlg.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Sqlite.h"

#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace platform::ds;
using namespace norfordata;

namespace {

const QString kFeedStuffID = QStringLiteral("FeedStuffID");
const QString kFSTParameterID = QStringLiteral("FSTParameterID");

// The progress window of a load unless it runs quietly.
class TLoadProgress {
public:
    explicit TLoadProgress(bool quiet)
    {
        // qobject_cast gives null both when there is no application object and when it is a plain
        // QCoreApplication, so a console run gets no window. dlg_ then stays empty, and Step and
        // StepIt do nothing.
        if (quiet || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        dlg_ = std::make_unique<TGaugeProgressDlg>();
        dlg_->setWindowTitle(QStringLiteral("Hämtar data från NorFor Plan"));
        dlg_->SetInfo(QStringLiteral("Vänta..."));
        dlg_->SetStepText(QStringLiteral("Hämtar..."));
        dlg_->ShowNow();
    }
    void Step(const QString &text, int max)
    {
        if (!dlg_)
            return;
        dlg_->SetStepText(text);
        dlg_->SetMax(max);
    }
    void StepIt()
    {
        if (dlg_)
            dlg_->StepIt();
    }

private:
    // Owned by the guard object: the window goes away when the load method is left, on an early
    // return or an exception as well. Null means that the load runs without a window.
    std::unique_ptr<TGaugeProgressDlg> dlg_;
};

void addCaseInsensitiveIndexes(ClientDataSet &t)
{
    // Each index bears the name of its field. An index left from an earlier load is deleted first,
    // since the loads run this again on the same tables. The table must already have its fields,
    // so the callers do this after CreateDataSet.
    for (const char *name : {"FormattedFeedStuffID", "FeedCode", "Name"}) {
        const QString n = QString::fromLatin1(name);
        if (t.FindIndexDef(n))
            t.DeleteIndex(n);
        t.AddIndex(n, n, ixCaseInsensitive);
    }
    t.SetIndexName(QStringLiteral("FormattedFeedStuffID"));
    t.First();
}

// Fields of the parameter-value lists (NorFor and herd).
void declareValueFields(ClientDataSet &t, bool herd)
{
    // The order of the stored fields is a contract with LoadRecord, which gets its values by
    // position: feedstuff, type, parameter, selection order, origin, sort order, value. The
    // calculated fields in between take no place in that list. Adding or moving a stored field
    // here means changing both LoadRecord calls, in rebuildNorForParameterValues and
    // BuildHerdParameterValues.
    t.ClearFieldDefinitions();
    t.AddField(kFeedStuffID, FieldType::LargeInt);
    t.AddField(QStringLiteral("FSTParameterTypeID"), FieldType::Float);
    t.AddField(kFSTParameterID, FieldType::String, 20).SetDisplayLabel(QStringLiteral("Beteckning"));
    t.AddField(QStringLiteral("SelectionSortOrder"), FieldType::Integer);
    t.AddField(QStringLiteral("OriginID"), FieldType::String, 3);
    t.AddField(QStringLiteral("SortOrder"), FieldType::Integer);
    t.AddCalculatedField(QStringLiteral("FSTParameterTypeName"), FieldType::String, 50);
    t.AddCalculatedField(QStringLiteral("FSTParameterName"), FieldType::String, 50)
        .SetDisplayLabel(QStringLiteral("Namn"));
    t.AddCalculatedField(QStringLiteral("FSTParameterUnit"), FieldType::String, 50)
        .SetDisplayLabel(QStringLiteral("Enhet"));
    t.AddField(QStringLiteral("Value"), FieldType::Float).SetDisplayLabel(QStringLiteral("Värde"));
    t.AddCalculatedField(QStringLiteral("FSTParameterOriginName"), FieldType::String, 50)
        .SetDisplayLabel(QStringLiteral("Ursprung"));
    if (herd)
        t.AddCalculatedField(QStringLiteral("FSTParameterEditable"), FieldType::Boolean);
}

// A herd feedstuff must have a name.
void markRequiredFields(ClientDataSet &t)
{
    if (Field *f = t.FindField(QStringLiteral("Name")))
        f->SetRequired(true);
}

} // namespace

// ---------------------------------------------------------------------------

int TNorForData::SelectionSortOrder(const QStringList &chosen, const QString &parameterId) const
{
    // Chosen parameters are numbered from 1 in the order of the selection, the rest follow from
    // 10000 in their ordinary order. With A, B and C chosen, B gets 2, while a parameter outside
    // the selection with SortOrder 37 gets 10037. The comparison is case-sensitive.
    const int p = int(chosen.indexOf(parameterId));
    if (p >= 0)
        return p + 1;
    // A parameter that the lookup doesn't know leaves sortOrder invalid, which toInt turns into 0,
    // so it gets 10000.
    QVariant sortOrder;
    fstParameterLookup(parameterId, nullptr, &sortOrder);
    return 10000 + sortOrder.toInt();
}

// Either output may be null when the caller doesn't need it.
void TNorForData::fstParameterLookup(const QString &parameterId, QVariant *typeId, QVariant *sortOrder) const
{
    // The outputs are cleared before the first return, so a caller can test isValid() to see
    // whether the parameter was found instead of reading a value left from an earlier call.
    if (typeId)
        *typeId = QVariant();
    if (sortOrder)
        *sortOrder = QVariant();
    if (!fstLookup_.Active())
        return;
    const QVariant v = fstLookup_.Lookup(kFSTParameterID, parameterId, QStringLiteral("FSTParameterTypeID;SortOrder"));
    const QVariantList l = v.toList();
    // A lookup of two fields gives a list of two values when a record matches; any other size
    // means that there is none.
    if (l.size() != 2)
        return;
    if (typeId)
        *typeId = l.at(0);
    if (sortOrder)
        *sortOrder = l.at(1);
}

// The feedstuff table's fields: the source's record columns, the calculated and
// look-up names, then one float column per parameter of FeedParamSet.
void TNorForData::recreateParameterColumns(ClientDataSet &table, bool herdTable, bool ingredientTable)
{
    // The table is closed and its index released before the field definitions go, since both
    // depend on the old columns. The caller has to call CreateDataSet afterwards; this method only
    // declares the columns.
    table.Close();
    table.SetIndexName(QString());
    table.SetIndexFieldNames(QString());
    table.ClearFieldDefinitions();
    const QStringList params = parameterSetIds(FeedParamSet);
    // Held in upper case so that a source column is recognised as a parameter whatever its case.
    // Such columns are left out of the copy below and added at the end as float columns with their
    // own format and limits.
    QSet<QString> paramSet;
    for (const QString &p : params)
        paramSet.insert(p.toUpper());

    // ingredientTable is tested first and wins over herdTable. The source is opened here for its
    // list of fields; none of its rows are copied in this method.
    TNorForSqlDataSet &source = ingredientTable ? sdsHerdFeedStuff
                              : herdTable       ? sdsHerdFeedStuffs
                                                : sdsNorForFeedStuffs;
    source.Close();
    source.SetFiltered(false);
    source.Open();
    // The recipe's own columns come first. The copy loop skips names the table already has, so
    // FeedStuffID here isn't declared a second time from the source.
    if (ingredientTable) {
        table.AddField(QStringLiteral("FeedMixtureID"), FieldType::LargeInt);
        table.AddField(kFeedStuffID, FieldType::LargeInt);
        table.AddField(QStringLiteral("Amount"), FieldType::Float).SetDisplayFormat(QStringLiteral("#0.000"));
        table.AddField(QStringLiteral("MixOrder"), FieldType::Integer);
    }
    // Only real data columns are taken over; the source's calculated and look-up fields are not.
    // Memo columns become strings of the source field's size.
    for (Field *f : source.Fields()) {
        if (f->Kind() != FieldKind::Data || paramSet.contains(f->FieldName().toUpper()) || table.FindField(f->FieldName()))
            continue;
        FieldType type = f->DataType();
        if (type == FieldType::Memo)
            type = FieldType::String;
        table.AddField(f->FieldName(), type, f->Size());
    }
    if (herdTable || ingredientTable) {
        if (!ingredientTable) {
            table.AddCalculatedField(QStringLiteral("FeedGroupName"), FieldType::String, 50);
            table.AddCalculatedField(QStringLiteral("FeedTypeName"), FieldType::String, 50);
        }
    }
    table.AddLookupField(QStringLiteral("ProcessingName"), FieldType::String, 50, QStringLiteral("ProcessingID"),
                         cdsProcessing, QStringLiteral("ProcessingID"), QStringLiteral("Name"));
    if (ingredientTable) {
        table.AddCalculatedField(QStringLiteral("FeedTypeName"), FieldType::String, 50);
        table.AddCalculatedField(QStringLiteral("FeedGroupName"), FieldType::String, 50);
        Field &pct = table.AddCalculatedField(QStringLiteral("MixturePct"), FieldType::Float);
        pct.SetDisplayLabel(QStringLiteral("Andel %"));
        pct.SetDisplayFormat(QStringLiteral("#0.0"));
        Field &dm = table.AddCalculatedField(QStringLiteral("MixtureDMRation"), FieldType::Float);
        dm.SetDisplayLabel(QStringLiteral("Giva kg ts/ko"));
        dm.SetDisplayFormat(QStringLiteral("#0.00"));
        Field &kg = table.AddCalculatedField(QStringLiteral("MixtureRation"), FieldType::Float);
        kg.SetDisplayLabel(QStringLiteral("Giva kg/ko"));
        kg.SetDisplayFormat(QStringLiteral("#0.00"));
        table.AddCalculatedField(QStringLiteral("MixtureAmountSource"), FieldType::Float);
        // These totals sum calculated columns, so they depend on the calculated values of the
        // rows. That is why LoadIngredients switches both aggregates and automatic calculation off
        // while it fills the table.
        table.AddAggregateField(QStringLiteral("MixturePctTotal"), QStringLiteral("SUM(MixturePct)"));
        table.AddAggregateField(QStringLiteral("MixtureDMRationTotal"), QStringLiteral("SUM(MixtureDMRation)"));
        table.AddAggregateField(QStringLiteral("MixtureRationTotal"), QStringLiteral("SUM(MixtureRation)"));
        table.AddAggregateField(QStringLiteral("AmountTotal"), QStringLiteral("SUM(Amount)"));
    }
    // Compared by address: the mixture list is built with the same flags as the herd list, and
    // this is what tells them apart.
    if (&table == &cdsFeedMixtures)
        addMixtureTotals(table);
    for (const QString &id : params) {
        // Skips a parameter listed twice in the set, and one whose name is already taken by a
        // column above.
        if (table.FindField(id))
            continue;
        // These stay invalid when the lookup is closed or doesn't know the parameter. The column
        // then gets the format for 0 decimals and the limits 0 and 0, the same pair
        // RefreshHerdParamValues sets to let values of any size through.
        QVariant decimals, vmin, vmax, shortName;
        if (fstLookup_.Active()) {
            const QVariantList l = fstLookup_
                                       .Lookup(kFSTParameterID, id,
                                               QStringLiteral("DecimalPlaces;ValidationMin;ValidationMax;ShortName"))
                                       .toList();
            if (l.size() == 4) {
                decimals = l.at(0);
                vmin = l.at(1);
                vmax = l.at(2);
                shortName = l.at(3);
            }
        }
        // the ingredient table's values come from the ingredients' stored values
        Field &f = ingredientTable ? table.AddCalculatedField(id, FieldType::Float)
                                   : table.AddField(id, FieldType::Float);
        f.SetDisplayFormat(DisplayFormatFor(decimals.toInt()));
        if (!ingredientTable) {
            f.SetMinValue(vmin.toDouble());
            f.SetMaxValue(vmax.toDouble());
        }
        f.Tag = 1;
        if (herdTable && !shortName.toString().isEmpty())
            f.SetDisplayLabel(shortName.toString());
        // The handler captures this, so the module must outlive the table's fields. Whether the
        // value is secret is read from the record at hand each time the text is asked for; a table
        // without SecretAnalysis counts as not secret.
        f.OnGetText = [this](Field &field, QString &text, bool) {
            const Field *secret = field.GetDataSet().FindField(QStringLiteral("SecretAnalysis"));
            text = ParameterValueText(field.FieldName(), field.Value(), secret && secret->AsBoolean());
        };
        f.OnSetText = [](Field &field, const QString &text) {
            const Field *secret = field.GetDataSet().FindField(QStringLiteral("SecretAnalysis"));
            if (secret && IsHiddenValue(field.FieldName(), secret->AsBoolean()))
                return;   // a secret analysis value is never typed over
            field.SetAsString(text);
        };
    }
}

// ---------------------------------------------------------------------------

bool TNorForData::LoadNorForFeedStuffs(bool quiet)
{
    // Having no client is not an error here: there is nothing to load, and the caller gets true.
    // LoadHerdFeedStuffs answers false in the same case.
    if (!ClientCreated)
        return true;
    TNorForLoading loading;
    TLoadProgress progress(quiet);
    try {
        ParamSetName = FeedParamSet;
        cdsNorForFeedStuff.SetIndexFieldNames(kFeedStuffID);
        cdsNorForParameterValue.SetIndexFieldNames(kFeedStuffID);
        cdsNorForParameterValue.SetMasterSource(&dsrNorForFeedStuff);
        cdsNorForParameterValue.SetMasterFields(kFeedStuffID);
        // The parameter values are opened first. If that fails, the user gets the message here and
        // the method ends with true, with the feedstuff list not rebuilt. Failures further down
        // return false and show no message.
        try {
            cdsNorForParameterValue.Close();
            cdsNorForParameterValue.Open();
        } catch (const std::exception &e) {
            ShowMessageDlg(CleanNorForError(ErrorText(e)), mtError, mbOKOnly);
            return true;
        }
        cdsNorForFeedStuff.Close();
        cdsNorForFeedStuff.Open();

        progress.Step(QStringLiteral("Hämtar fodermedel..."), int(parameterSetIds(FeedParamSet).size()));
        recreateParameterColumns(cdsNorForFeedStuffs, false, false);
        cdsNorForFeedStuffs.CreateDataSet();
        cdsNorForFeedStuffs.SetReadOnly(true);
        addCaseInsensitiveIndexes(cdsNorForFeedStuffs);

        progress.Step(QStringLiteral("Hämtar parametervärden..."), cdsNorForParameterValue.RecordCount());
        rebuildNorForParameterValues();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Builds the list from the stored values only, so a NorFor feedstuff has rows just for the
// parameters it has a value for. The herd's list differs: BuildHerdParameterValues makes a row for
// each parameter.
void TNorForData::rebuildNorForParameterValues()
{
    ClientDataSet &t = cdsNorForParameterValues;
    // The data source is off from here to the end, so that bound controls don't read the table
    // while its fields are torn down and declared again.
    dsrNorForParameterValues.SetEnabled(false);
    ResetClientDataSet(t);
    declareValueFields(t, false);
    attachValueTexts(t, false);
    t.CreateDataSet();
    {
        TTableLogOff logOff(t);
        // ReportParams is an optional callback. Without it the selection is empty, and the known
        // parameters fall back to 10000 plus their SortOrder.
        const QStringList chosen = HerdServices.ReportParams ? HerdServices.ReportParams(3) : QStringList();
        ClientDataSet values;
        CloneFor(values, cdsNorForParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
        for (values.First(); !values.Eof(); values.Next()) {
            const QString id = values.FieldByName(kFSTParameterID).AsString();
            QVariant typeId, sortOrder, selection;
            fstParameterLookup(id, &typeId, &sortOrder);
            // A value whose parameter isn't in the lookup keeps its row but gets a null selection
            // order, not the 10000 that SelectionSortOrder would return.
            if (sortOrder.isValid())
                selection = SelectionSortOrder(chosen, id);
            t.LoadRecord({values.FieldByName(kFeedStuffID).Value(), typeId, id, selection,
                          values.FieldByName(QStringLiteral("OriginID")).Value(), sortOrder,
                          values.FieldByName(QStringLiteral("Value")).Value()});
        }
        t.EndLoadRecords();
    }
    // FeedStuffID must lead the index because the master link below finds the rows through it.
    // SelectionSortOrder then puts one feedstuff's rows in the order of the selection.
    t.SetIndexFieldNames(QStringLiteral("FeedStuffID;SelectionSortOrder"));
    t.SetMasterSource(&dsrNorForFeedStuffs);
    t.SetMasterFields(kFeedStuffID);
    // Set only after the rows are in. ApplyNorForParamSelection has to lift it for as long as it
    // rewrites the orders.
    t.SetReadOnly(true);
    t.First();
    dsrNorForParameterValues.SetEnabled(true);
}

// Rewrites the sort orders of one feedstuff's rows for the selection that belongs to mode; the
// rows of other feedstuffs keep the order they had. Values and origins are not touched.
void TNorForData::applyParamSelection(ClientDataSet &values, const QVariant &feedStuffId, int mode, bool herd)
{
    if (!values.Active())
        return;
    TNorForLoading loading;
    const QStringList chosen = HerdServices.ReportParams ? HerdServices.ReportParams(mode) : QStringList();
    {
        TControlsOff controls(values);
        TTableLogOff logOff(values);
        ClientDataSet cursor;
        // The clone shares its records with the list, so its edits land there. It gets no index on
        // purpose: SelectionSortOrder is part of the list's index, and a cursor moving by that
        // index would see a row jump after Post, and could then skip rows or meet them twice.
        CloneFor(cursor, values, QString());
        for (cursor.First(); !cursor.Eof(); cursor.Next()) {
            // The second comparison accepts ids of equal number held in different variant types. A
            // row is passed over only if it differs in both.
            if (cursor.FieldByName(kFeedStuffID).Value() != feedStuffId
                && cursor.FieldByName(kFeedStuffID).AsLargeInt() != feedStuffId.toLongLong())
                continue;
            const QString id = cursor.FieldByName(kFSTParameterID).AsString();
            QVariant sortOrder;
            fstParameterLookup(id, nullptr, &sortOrder);
            cursor.Edit();
            // For an unknown parameter the old SortOrder is kept, while SelectionSortOrder is
            // still written, as 10000.
            if (sortOrder.isValid())
                cursor.FieldByName(QStringLiteral("SortOrder")).SetValue(sortOrder);
            cursor.FieldByName(QStringLiteral("SelectionSortOrder")).SetAsInteger(SelectionSortOrder(chosen, id));
            cursor.Post();
        }
    }
    // Only the herd list's mode is remembered; a change of order in the NorFor list leaves
    // SelectionMode alone.
    if (herd)
        SelectionMode = mode;
    // the grids re-sort
    if (!values.IsEmpty()) {
        values.Resync();
        values.First();
    }
}

void TNorForData::ApplyNorForParamSelection(const QVariant &feedStuffId, int mode)
{
    // The list is read-only once built, and the new orders are written through a cursor on its
    // records. The catch restores the mark before passing the exception on, so a failure doesn't
    // leave the list open to editing.
    cdsNorForParameterValues.SetReadOnly(false);
    try {
        applyParamSelection(cdsNorForParameterValues, feedStuffId, mode, false);
    } catch (...) {
        cdsNorForParameterValues.SetReadOnly(true);
        throw;
    }
    cdsNorForParameterValues.SetReadOnly(true);
}

void TNorForData::ApplyHerdParamSelection(const QVariant &feedStuffId, int mode)
{
    // The herd list is not marked read-only as a whole, so there is nothing to lift here.
    applyParamSelection(cdsHerdParameterValues, feedStuffId, mode, true);
}

// ---------------------------------------------------------------------------

bool TNorForData::LoadHerdFeedStuffs(qint64 herd)
{
    if (!ClientCreated)
        return false;
    TNorForLoading loading;
    // Leaves before HerdId and the parameters are changed, so a call without a login id keeps the
    // previous herd's state.
    if (LoginId.trimmed().isEmpty())
        return false;
    try {
        // HerdId must be set before the lists are built, since UpdateInUse binds it in its query.
        HerdId = herd;
        ParamHerdId = QString::number(herd);
        ParamSetName = FeedParamSet;
        cdsHerdFeedStuff.SetIndexFieldNames(kFeedStuffID);
        cdsHerdParameterValue.SetIndexFieldNames(QStringLiteral("FeedStuffID;FSTParameterID"));
        cdsHerdParameterValue.SetMasterSource(&dsrHerdFeedStuff);
        cdsHerdParameterValue.SetMasterFields(kFeedStuffID);
        // As in LoadNorForFeedStuffs, a failure at this point is shown to the user and ends with
        // true, before any of the lists below is rebuilt.
        try {
            cdsHerdParameterValue.Close();
            cdsHerdParameterValue.Open();
        } catch (const std::exception &e) {
            ShowMessageDlg(CleanNorForError(ErrorText(e)), mtError, mbOKOnly);
            return true;
        }
        cdsHerdFeedStuff.Close();
        cdsHerdFeedStuff.Open();
        markRequiredFields(cdsHerdFeedStuff);

        // Four more cursors on the same stored values, so that each can stand on its own row. They
        // are cloned again on each load because cdsHerdParameterValue has just been closed and
        // reopened, and their texts are attached after that.
        for (ClientDataSet *view : {&cdsHerdParameterValuePriceKg, &cdsHerdParameterValuePriceKgDM,
                                    &cdsHerdParameterValuePriceActualKg, &cdsHerdParameterValuePriceActualKgDM})
            CloneFor(*view, cdsHerdParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
        attachPriceViewTexts();

        recreateParameterColumns(cdsHerdFeedStuffs, true, false);
        cdsHerdFeedStuffs.CreateDataSet();
        markRequiredFields(cdsHerdFeedStuffs);
        UpdateInUse(cdsHerdFeedStuffs);
        addCaseInsensitiveIndexes(cdsHerdFeedStuffs);
        // Reads cdsHerdFeedStuff and cdsHerdParameterValue, so both must be open by now.
        BuildHerdParameterValues();

        recreateParameterColumns(cdsFeedMixtures, true, false);
        cdsFeedMixtures.CreateDataSet();
        markRequiredFields(cdsFeedMixtures);
        UpdateInUse(cdsFeedMixtures);
        addCaseInsensitiveIndexes(cdsFeedMixtures);

        // 0 stands for no recipe loaded. The ingredient table is recreated below, so whatever
        // recipe it held is gone.
        IngredientsMixtureId = 0;
        recreateParameterColumns(cdsIngredientFeedStuffs, false, true);
        // The rows of this table don't come through a provider: LoadIngredients appends them one
        // by one from the recipe and the feedstuff records.
        cdsIngredientFeedStuffs.SetProvider(nullptr);
        cdsIngredientFeedStuffs.CreateDataSet();
        cdsIngredientFeedStuffs.SetLogChanges(false);
        cdsIngredientFeedStuffs.SetIndexFieldNames(QStringLiteral("MixOrder"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Works out a bit mask for each of the herd's feedstuffs: its own usage joined with that of the
// mixtures it is part of and of the mixtures that contain those.
void TNorForData::UpdateInUse(ClientDataSet &target)
{
    if (!target.Active())
        return;
    // The query gives one row for each pair of feedstuff and containing mixture. Thanks to the
    // outer joins, a feedstuff that is in no recipe still gives one row, with a null mixture. The
    // ORDER BY is needed by the grouping loop below, which expects the rows of one feedstuff to
    // stand together.
    QSqlQuery q(NorForConnection());
    q.prepare(QStringLiteral(
        "SELECT hfs1.FeedStuffID, hfs1.FormattedFeedStuffID, hfs2.FormattedFeedStuffID AS FormattedFeedMixtureID "
        "FROM HerdFeedStuff hfs1 LEFT OUTER JOIN Ingredient igt ON hfs1.FeedStuffID = igt.FeedStuffID "
        "LEFT OUTER JOIN HerdFeedStuff hfs2 ON hfs2.FeedStuffID = igt.FeedMixtureID "
        "WHERE hfs1.HerdID = ? ORDER BY hfs1.FeedStuffID"));
    q.addBindValue(HerdId);
    // Inside LoadHerdFeedStuffs this exception makes the whole load return false.
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    struct Row {
        qint64 id;
        QString own;
        QString mixture;
    };
    QList<Row> rows;
    // mixture formatted id -> the formatted ids of the mixtures that contain it
    QHash<QString, QStringList> containers;
    while (q.next()) {
        Row r{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
        if (!r.mixture.isEmpty())
            containers[r.own].append(r.mixture);
        rows << r;
    }
    ClientDataSet cursor;
    CloneFor(cursor, target, kFeedStuffID);
    TTableLogOff logOff(target);
    // The header has no increment because the inner loop moves i past the feedstuff's rows. Say A
    // is in M1, and M1 is in M2. A then collects A, M1 and M2, M1 collects M1 and M2, and M2 only
    // itself. The search goes two levels up from the feedstuff and no further.
    for (int i = 0; i < rows.size();) {
        const qint64 id = rows.at(i).id;
        const QString own = rows.at(i).own;
        const bool inMixture = !rows.at(i).mixture.isEmpty();
        QStringList ids{own};
        for (; i < rows.size() && rows.at(i).id == id; ++i) {
            const QString mixture = rows.at(i).mixture;
            if (mixture.isEmpty())
                continue;
            if (!ids.contains(mixture))
                ids << mixture;
            for (const QString &outer : containers.value(mixture))
                if (!ids.contains(outer))
                    ids << outer;
        }
        int usage = 0;
        // The mixture flag is passed for the first id only, the feedstuff itself; the containing
        // mixtures add just their own usage. Without the callback, the mask is 0x10000 for a
        // feedstuff that is in a mixture and 0 for others.
        for (int k = 0; k < ids.size(); ++k)
            usage |= HerdServices.FeedStuffUsage ? HerdServices.FeedStuffUsage(ids.at(k), k == 0 && inMixture)
                                                 : (k == 0 && inMixture ? 0x10000 : 0);
        // The query covers the whole herd, so a feedstuff that the target table doesn't hold is
        // simply passed over.
        if (cursor.Locate(kFeedStuffID, id)) {
            Field &inUse = cursor.FieldByName(QStringLiteral("InUse"));
            // Null counts as different from 0, so an unused feedstuff gets an explicit 0. Rows
            // whose mask is unchanged are not edited.
            if (inUse.IsNull() || inUse.AsInteger() != usage) {
                cursor.Edit();
                inUse.SetAsInteger(usage);
                cursor.Post();
            }
        }
    }
}

// Makes one row for each pair of herd feedstuff and parameter, with null origin and value where
// nothing is stored. With 40 feedstuffs and 200 parameters that is 8000 rows, however few values
// there are.
void TNorForData::BuildHerdParameterValues()
{
    ClientDataSet &t = cdsHerdParameterValues;
    // a window that links the rows to the feedstuff it shows and filters them to its selection
    // (the detail editor) keeps both over the rebuild; else they follow the herd list
    DataSource *master = t.MasterSource() ? t.MasterSource() : &dsrHerdFeedStuffs;
    const QString filter = t.Filter();
    const bool filtered = t.Filtered();
    dsrHerdParameterValues.SetEnabled(false);
    ResetClientDataSet(t);
    declareValueFields(t, true);
    attachValueTexts(t, true);
    t.CreateDataSet();
    {
        TTableLogOff logOff(t);
        const QStringList chosen = HerdServices.ReportParams ? HerdServices.ReportParams(1) : QStringList();
        ClientDataSet records, values, params;
        CloneFor(records, cdsHerdFeedStuff, kFeedStuffID);
        CloneFor(values, cdsHerdParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
        CloneFor(params, cdsFSTParameter, QStringLiteral("SortOrder"));
        // The selection order depends on the parameter alone, so it is worked out once per
        // parameter here and not again for each feedstuff in the loop below.
        QList<std::tuple<QString, QVariant, QVariant, int>> paramRows;
        for (params.First(); !params.Eof(); params.Next()) {
            const QString id = params.FieldByName(kFSTParameterID).AsString();
            paramRows.append({id, params.FieldByName(QStringLiteral("FSTParameterTypeID")).Value(),
                              params.FieldByName(QStringLiteral("SortOrder")).Value(), SelectionSortOrder(chosen, id)});
        }
        for (records.First(); !records.Eof(); records.Next()) {
            const QVariant feedStuffId = records.FieldByName(kFeedStuffID).Value();
            for (const auto &[id, typeId, sortOrder, selection] : paramRows) {
                QVariant origin, value;
                const QVariantList stored =
                    values.Lookup(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{feedStuffId, id},
                                  QStringLiteral("OriginID;Value"))
                        .toList();
                if (stored.size() == 2) {
                    origin = stored.at(0);
                    value = stored.at(1);
                }
                t.LoadRecord({feedStuffId, typeId, id, selection, origin, sortOrder, value});
            }
        }
        t.EndLoadRecords();
    }
    // The two key fields are locked after the load. RefreshHerdParamValues can still update the
    // rows, as it writes only the other fields.
    t.FieldByName(kFeedStuffID).SetReadOnly(true);
    t.FieldByName(kFSTParameterID).SetReadOnly(true);
    t.SetIndexFieldNames(QStringLiteral("FeedStuffID;SelectionSortOrder"));
    t.SetMasterSource(master);
    t.SetMasterFields(kFeedStuffID);
    t.SetFilter(filter);
    t.SetFiltered(filtered);
    t.First();
    dsrHerdParameterValues.SetEnabled(true);
}

// Brings the existing rows up to date in place. It adds and removes none, so a feedstuff that has
// joined the herd since the last build gets its rows only through BuildHerdParameterValues.
void TNorForData::RefreshHerdParamValues(int mode)
{
    if (!cdsHerdParameterValues.Active())
        return;
    TNorForLoading loading;
    const QStringList chosen = HerdServices.ReportParams ? HerdServices.ReportParams(mode) : QStringList();
    {
        TControlsOff controls(cdsHerdParameterValues);
        TTableLogOff logOff(cdsHerdParameterValues);
        ClientDataSet cursor, values;
        // No index here either, for the same reason as in applyParamSelection: the loop changes
        // SelectionSortOrder, which the list is sorted by.
        CloneFor(cursor, cdsHerdParameterValues, QString());
        CloneFor(values, cdsHerdParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
        // the clone takes the value field's limits and read-only mark of the list's current
        // parameter (they check the user's edit); the stored values of every parameter, NorFor's
        // own and negative ones too, are copied as they are
        Field &value = cursor.FieldByName(QStringLiteral("Value"));
        value.SetMinValue(0);
        value.SetMaxValue(0);
        value.SetReadOnly(false);
        for (cursor.First(); !cursor.Eof(); cursor.Next()) {
            const QString id = cursor.FieldByName(kFSTParameterID).AsString();
            const QVariantList stored =
                values.Lookup(QStringLiteral("FeedStuffID;FSTParameterID"),
                              QVariantList{cursor.FieldByName(kFeedStuffID).Value(), id},
                              QStringLiteral("OriginID;Value"))
                    .toList();
            QVariant sortOrder;
            fstParameterLookup(id, nullptr, &sortOrder);
            cursor.Edit();
            // A parameter without a stored record has its origin and value cleared, so what the
            // list showed before gives way to what cdsHerdParameterValue holds.
            cursor.FieldByName(QStringLiteral("OriginID")).SetValue(stored.size() == 2 ? stored.at(0) : QVariant());
            cursor.FieldByName(QStringLiteral("Value")).SetValue(stored.size() == 2 ? stored.at(1) : QVariant());
            cursor.FieldByName(QStringLiteral("SortOrder")).SetValue(sortOrder);
            cursor.FieldByName(QStringLiteral("SelectionSortOrder")).SetAsInteger(SelectionSortOrder(chosen, id));
            cursor.Post();
        }
    }
    SelectionMode = mode;
    // The edits went through the clone, so the list has to fetch its rows again to show them in
    // their new order.
    cdsHerdParameterValues.Resync();
}

// ---------------------------------------------------------------------------

bool TNorForData::LoadIngredients(const QVariant &feedStuffId)
{
    TNorForLoading loading;
    // the list counts as a mixture's recipe only once it is loaded completely
    IngredientsMixtureId = 0;
    try {
        // A null id becomes "0" here and 0 in mixtureId below, so the open and the row test agree.
        // The load then ends with IngredientsMixtureId at 0, the same as having no recipe.
        ParamIngredientId = feedStuffId.isNull() ? QString() : QString::number(feedStuffId.toLongLong());
        if (ParamIngredientId.isEmpty())
            ParamIngredientId = QStringLiteral("0");
        cdsIngredient.Close();
        cdsIngredient.Open();
        LoadIngredientLookup();
        // The table is created by LoadHerdFeedStuffs. Before that, only the ingredient records are
        // read, and IngredientsMixtureId stays 0 although the result is true.
        if (!cdsIngredientFeedStuffs.Active())
            return true;
        ClientDataSet &t = cdsIngredientFeedStuffs;
        t.AggregatesActive = false;
        // the calculated columns once per row when the list is complete, not after every field
        t.AutoCalcFields = false;
        TControlsOff controls(t);
        t.EmptyDataSet();
        ClientDataSet records;
        CloneFor(records, cdsHerdFeedStuff, kFeedStuffID);
        // an ingredient that is not one of the herd's feedstuffs is one of NorFor's: its id, name
        // and the rest of its record come from NorFor's table (read here when not read yet)
        ClientDataSet norForRecords;
        bool norForTried = false, norForRead = false;
        // The first call opens and clones NorFor's table, and norForTried keeps later calls from
        // trying again after a failure: ten unknown ingredients cost one attempt, not ten. The
        // pointer returned is the shared cursor standing on the record, so it is good only until
        // the next call.
        const auto norForRecord = [&](const QVariant &id) -> ClientDataSet * {
            if (!norForTried) {
                norForTried = true;
                try {
                    if (!cdsNorForFeedStuff.Active())
                        cdsNorForFeedStuff.Open();
                    CloneFor(norForRecords, cdsNorForFeedStuff, kFeedStuffID);
                    norForRead = true;
                } catch (const std::exception &) {
                    // without NorFor's table the ingredient keeps its amount only
                }
            }
            return norForRead && norForRecords.Locate(kFeedStuffID, id) ? &norForRecords : nullptr;
        };
        const qint64 mixtureId = feedStuffId.toLongLong();
        for (cdsIngredient.First(); !cdsIngredient.Eof(); cdsIngredient.Next()) {
            if (cdsIngredient.FieldByName(QStringLiteral("FeedMixtureID")).AsLargeInt() != mixtureId)
                continue;
            const QVariant ingredientId = cdsIngredient.FieldByName(kFeedStuffID).Value();
            // The herd's own record goes first. norForRecord is called only when that is missing,
            // so a recipe made up of herd feedstuffs never opens NorFor's table.
            ClientDataSet *record = records.Locate(kFeedStuffID, ingredientId) ? &records : norForRecord(ingredientId);
            t.Append();
            // The recipe's record has priority over the feedstuff's for columns that both have,
            // which keeps the amount and the ids those of the recipe. Calculated fields are
            // skipped, as they are filled in once the list is complete.
            for (Field *f : t.Fields()) {
                if (f->Kind() != FieldKind::Data)
                    continue;
                if (Field *src = cdsIngredient.FindField(f->FieldName()))
                    f->SetValue(src->Value());
                else if (Field *rec = record ? record->FindField(f->FieldName()) : nullptr)
                    f->SetValue(rec->Value());
                else if (f->FieldName().compare(QLatin1String("PurchaseFeedPct"), Qt::CaseInsensitive) == 0)
                    f->SetAsInteger(record == &records && records.FieldByName(QStringLiteral("OwnCrop")).AsBoolean() ? 100 : 0);
            }
            t.Post();
        }
        // Makes the loaded rows the table's starting state, so they don't count as changes made by
        // the user.
        t.MergeChangeLog();
        // Both switches must be on again before Resync, which is where the calculated columns and
        // the totals get their values.
        t.AggregatesActive = true;
        t.AutoCalcFields = true;
        t.Resync();
        t.First();
        IngredientsMixtureId = mixtureId;
        return true;
    } catch (const std::exception &) {
        // Restores the switches turned off for the load, since the table stays in use after a
        // failure. IngredientsMixtureId is still 0 here, so a half-filled list isn't taken for a
        // recipe.
        cdsIngredientFeedStuffs.AggregatesActive = true;
        cdsIngredientFeedStuffs.AutoCalcFields = true;
        return false;
    }
}

bool TNorForData::LoadIngredientLookup()
{
    if (!ClientCreated)
        return true;
    TNorForLoading loading;
    try {
        ParamLookupId.clear();
        // Opening a table that is already open would keep its old rows, so it is closed first.
        // LoadIngredients calls this method on each load, which keeps the lookup in step with the
        // recipe.
        cdsIngredientLookup.Close();
        cdsIngredientLookup.Open();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

