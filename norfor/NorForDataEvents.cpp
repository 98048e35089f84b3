// The module's event handlers: the window hooks, the calculated fields, the
// display texts, the set-up of the editable value field, the required-field
// check and the field attributes of the module's documents.
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"

#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"

#include <QHash>

#include <cmath>

using namespace platform::ds;
using namespace norfordata;

namespace {

const QString kFeedStuffID = QStringLiteral("FeedStuffID");
const QString kFSTParameterID = QStringLiteral("FSTParameterID");

// Writes a whole number without grouping signs. A null or absent field gives an empty text, so the
// ids built from it keep their dashes in place.
QString plainNumber(const Field *f)
{
    if (!f || f->IsNull())
        return QString();
    return QString::number(f->AsLargeInt());
}

} // namespace

// Connects the module's data sets to the window hooks and to the module's own calculations.
// Handlers shared between data sets are written as one lambda and assigned to each, so a change to
// one of them reaches every data set that uses it.
void TNorForData::wireEvents()
{
    // hooks: forwarded while neither a load nor DisableEvents is in force
    const auto forward = [this](TDataSetHook TNorForData::*hook) {
        // Holds on to the hook member and not to its present content. A window can therefore set
        // or clear its hook after this method has run, and each event uses whatever is there at
        // that moment.
        return [this, hook](DataSet &ds) {
            if (forwardAllowed() && (this->*hook))
                (this->*hook)(ds);
        };
    };
    cdsNorForFeedStuffs.AfterScroll = forward(&TNorForData::OnNorForFeedStuffsAfterScroll);
    cdsHerdFeedStuff.BeforeEdit = forward(&TNorForData::OnHerdFeedStuffBeforeEdit);
    cdsHerdParameterValues.BeforeEdit = forward(&TNorForData::OnHerdParameterValuesBeforeEdit);

    cdsHerdFeedStuffs.AfterInsert = forward(&TNorForData::OnHerdFeedStuffsAfterInsert);
    // The in-use marks are renewed after every refresh; only the window's hook depends on whether
    // events are let through.
    cdsHerdFeedStuffs.AfterRefresh = [this](DataSet &ds) {
        UpdateInUse(cdsHerdFeedStuffs);
        if (forwardAllowed() && OnHerdFeedStuffsAfterRefresh)
            OnHerdFeedStuffsAfterRefresh(ds);
    };
    cdsHerdFeedStuffs.AfterScroll = [this](DataSet &ds) {
        // the price views and the record follow the current feedstuff, also while the hooks are silent
        const QVariant id = ds.FindField(kFeedStuffID) ? ds.FieldByName(kFeedStuffID).Value() : QVariant();
        const std::pair<ClientDataSet *, const char *> views[] = {
            {&cdsHerdParameterValuePriceKg, "Price_Kg"},
            {&cdsHerdParameterValuePriceKgDM, "Price_KgDM"},
            {&cdsHerdParameterValuePriceActualKg, "PriceActual_Kg"},
            {&cdsHerdParameterValuePriceActualKgDM, "PriceActual_KgDM"},
        };
        // Moves each open price view to the row of this feedstuff and its own parameter. For
        // feedstuff 12, the first view goes to the key 12 and Price_Kg. An empty list or a null id
        // leaves the views where they were.
        if (!id.isNull()) {
            for (const auto &[view, param] : views)
                if (view->Active())
                    view->Locate(QStringLiteral("FeedStuffID;FSTParameterID"),
                                 QVariantList{id, QString::fromLatin1(param)});
            if (cdsHerdFeedStuff.Active())
                cdsHerdFeedStuff.Locate(kFeedStuffID, id);
        }
        // The same code runs for the mixtures, so the data set decides which window hook is
        // called.
        if (&ds == &cdsHerdFeedStuffs) {
            if (forwardAllowed() && OnHerdFeedStuffsAfterScroll)
                OnHerdFeedStuffsAfterScroll(ds);
        } else if (forwardAllowed() && OnFeedMixturesAfterScroll) {
            OnFeedMixturesAfterScroll(ds);
        }
    };
    cdsHerdFeedStuffs.BeforeDelete = forward(&TNorForData::OnHerdFeedStuffsBeforeDelete);
    cdsHerdFeedStuffs.BeforeEdit = forward(&TNorForData::OnHerdFeedStuffsBeforeEdit);
    cdsHerdFeedStuffs.BeforeInsert = forward(&TNorForData::OnHerdFeedStuffsBeforeInsert);
    cdsHerdFeedStuffs.BeforeRefresh = forward(&TNorForData::OnHerdFeedStuffsBeforeRefresh);
    cdsHerdFeedStuffs.BeforeScroll = [this](DataSet &ds) { cdsHerdFeedStuffsBeforeScroll(ds); };
    // While events are held back, accept keeps the value it came with and the window's filter has
    // no say.
    cdsHerdFeedStuffs.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        if (forwardAllowed() && OnHerdFeedStuffsFilterRecord)
            OnHerdFeedStuffsFilterRecord(ds, accept);
    };
    // This hook does not ask forwardAllowed, so the window is told of data changes during a load
    // as well.
    dsrHerdFeedStuffs.OnDataChange = [this](DataSource &s, Field *f) {
        if (OnHerdFeedStuffsDataChange)
            OnHerdFeedStuffsDataChange(s, f);
    };

    cdsFeedMixtures.AfterInsert = forward(&TNorForData::OnFeedMixturesAfterInsert);
    cdsFeedMixtures.AfterRefresh = [this](DataSet &ds) {
        UpdateInUse(cdsFeedMixtures);
        if (forwardAllowed() && OnFeedMixturesAfterRefresh)
            OnFeedMixturesAfterRefresh(ds);
    };
    // Copies the handler as it is now, so this line must stand after the one that assigns it to
    // the herd list.
    cdsFeedMixtures.AfterScroll = cdsHerdFeedStuffs.AfterScroll;
    cdsFeedMixtures.BeforeDelete = forward(&TNorForData::OnFeedMixturesBeforeDelete);
    cdsFeedMixtures.BeforeEdit = forward(&TNorForData::OnFeedMixturesBeforeEdit);
    cdsFeedMixtures.BeforeInsert = forward(&TNorForData::OnFeedMixturesBeforeInsert);
    cdsFeedMixtures.BeforeRefresh = forward(&TNorForData::OnFeedMixturesBeforeRefresh);
    cdsFeedMixtures.BeforeScroll = [this](DataSet &ds) { cdsFeedMixturesBeforeScroll(ds); };
    cdsFeedMixtures.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        if (forwardAllowed() && OnFeedMixturesFilterRecord)
            OnFeedMixturesFilterRecord(ds, accept);
    };
    dsrFeedMixtures.OnDataChange = [this](DataSource &s, Field *f) {
        if (OnFeedMixturesDataChange)
            OnFeedMixturesDataChange(s, f);
    };

    // A given field means that a value was edited; only a change of row, which comes without a
    // field, moves the record to follow the list.
    dsrNorForFeedStuffs.OnDataChange = [this](DataSource &, Field *f) {
        if (f || !cdsNorForFeedStuffs.Active() || !cdsNorForFeedStuff.Active() || cdsNorForFeedStuffs.IsEmpty())
            return;
        cdsNorForFeedStuff.Locate(kFeedStuffID, cdsNorForFeedStuffs.FieldByName(kFeedStuffID).Value());
    };

    // the required-field check
    cdsHerdFeedStuff.BeforePost = [this](DataSet &ds) { CheckRequiredFields(ds); };
    const auto listBeforePost = [this](DataSet &ds) { CheckRequiredFields(ds); };
    cdsHerdFeedStuffs.BeforePost = listBeforePost;
    cdsFeedMixtures.BeforePost = listBeforePost;

    // calculated fields of the records
    for (ClientDataSet *records : {&cdsNorForFeedStuff, &cdsHerdFeedStuff}) {
        // recordCalc writes to these fields by name through FieldByName, so both record sets must
        // have them before their OnCalcFields can run.
        records->AddCalculatedField(QStringLiteral("BvlFeedStuffID"), FieldType::String, 30);
        records->AddCalculatedField(QStringLiteral("FeedTypeName"), FieldType::String, 50);
        records->AddCalculatedField(QStringLiteral("FeedGroupName"), FieldType::String, 50);
        records->AddCalculatedField(QStringLiteral("RegionName"), FieldType::String, 50);
    }
    // Only the herd's records have this field, and recordCalc fills it only for them.
    cdsHerdFeedStuff.AddCalculatedField(QStringLiteral("StorageKgDMTotal"), FieldType::Float);
    const auto recordCalc = [this](DataSet &ds) {
        // The shown id is built from group and code, with the batch number added for the herd.
        // Group 6, code 463 and batch 2 give 6-463-2 in the herd and 6-463 for NorFor.
        QString bvl = plainNumber(ds.FindField(QStringLiteral("FeedGroupID"))) + QLatin1Char('-')
                    + plainNumber(ds.FindField(QStringLiteral("FeedCode")));
        const bool herd = &ds == &cdsHerdFeedStuff;
        if (herd)
            bvl += QLatin1Char('-') + plainNumber(ds.FindField(QStringLiteral("SequenceNumber")));
        ds.FieldByName(QStringLiteral("BvlFeedStuffID")).SetAsString(bvl);
        // Looks up a name in one of the module's own cursors, so the windows' tables do not move.
        // No key, or a look-up table that is not open yet, gives a null and the field is shown
        // empty.
        const auto name = [](const ClientDataSet &table, const QString &key, const Field *value) {
            if (!value || value->IsNull() || !table.Active())
                return QVariant();
            return table.Lookup(key, value->Value(), QStringLiteral("Name"));
        };
        ds.FieldByName(QStringLiteral("FeedTypeName"))
            .SetValue(name(typeLookup_, QStringLiteral("FeedTypeID"), ds.FindField(QStringLiteral("FeedTypeID"))));
        ds.FieldByName(QStringLiteral("FeedGroupName"))
            .SetValue(name(groupLookup_, QStringLiteral("FeedGroupID"), ds.FindField(QStringLiteral("FeedGroupID"))));
        ds.FieldByName(QStringLiteral("RegionName"))
            .SetValue(name(regionLookup_, QStringLiteral("RegionID"), ds.FindField(QStringLiteral("RegionID"))));
        if (herd) {
            const Field *volume = ds.FindField(QStringLiteral("StorageVolume"));
            const Field *density = ds.FindField(QStringLiteral("KgDryMatterPerM3"));
            Field &total = ds.FieldByName(QStringLiteral("StorageKgDMTotal"));
            // Volume times dry matter per cubic metre: 100 and 180 give 18000. If either is
            // unknown the total is cleared, since a 0 would look like an empty store.
            if (volume && density && !volume->IsNull() && !density->IsNull())
                total.SetAsFloat(volume->AsFloat() * density->AsFloat());
            else
                total.Clear();
        }
    };
    cdsNorForFeedStuff.OnCalcFields = recordCalc;
    cdsHerdFeedStuff.OnCalcFields = recordCalc;

    // the herd lists show the names of their group and type
    const auto listCalc = [this](DataSet &ds) {
        const auto name = [](const ClientDataSet &table, const QString &key, const Field *value) {
            if (!value || value->IsNull() || !table.Active())
                return QVariant();
            return table.Lookup(key, value->Value(), QStringLiteral("Name"));
        };
        // The name is set only where the list has the column as a calculated one. A data column of
        // the same name is left alone.
        if (Field *f = ds.FindField(QStringLiteral("FeedGroupName")); f && f->Calculated())
            f->SetValue(name(groupLookup_, QStringLiteral("FeedGroupID"), ds.FindField(QStringLiteral("FeedGroupID"))));
        if (Field *f = ds.FindField(QStringLiteral("FeedTypeName")); f && f->Calculated())
            f->SetValue(name(typeLookup_, QStringLiteral("FeedTypeID"), ds.FindField(QStringLiteral("FeedTypeID"))));
    };
    cdsHerdFeedStuffs.OnCalcFields = listCalc;
    cdsFeedMixtures.OnCalcFields = listCalc;

    // parameter-value lists
    const auto valuesCalc = [this](DataSet &ds) {
        const QString id = ds.FieldByName(kFSTParameterID).AsString();
        QVariantList p;
        // One look-up fetches all the parameter's properties at once. An unknown parameter leaves
        // the list without its four parts, and so the size is tested before each use.
        if (fstLookup_.Active())
            p = fstLookup_.Lookup(kFSTParameterID, id, QStringLiteral("FSTParameterTypeID;Name;Unit;Editable")).toList();
        QVariant typeName;
        // The type's name takes a second step, from the parameter to its type and from there to
        // the name.
        if (p.size() == 4 && paramTypeLookup_.Active())
            typeName = paramTypeLookup_.Lookup(QStringLiteral("FSTParameterTypeID"), p.at(0), QStringLiteral("Name"));
        ds.FieldByName(QStringLiteral("FSTParameterTypeName")).SetValue(typeName);
        ds.FieldByName(QStringLiteral("FSTParameterName")).SetValue(p.size() == 4 ? p.at(1) : QVariant());
        ds.FieldByName(QStringLiteral("FSTParameterUnit")).SetValue(p.size() == 4 ? p.at(2) : QVariant());
        const Field &origin = ds.FieldByName(QStringLiteral("OriginID"));
        ds.FieldByName(QStringLiteral("FSTParameterOriginName"))
            .SetValue(origin.IsNull() || !origLookup_.Active()
                          ? QVariant()
                          : origLookup_.Lookup(QStringLiteral("OriginID"), origin.Value(), QStringLiteral("Name")));
        // The two prices per kilo of dry matter can be edited whatever the parameter table says.
        // Data sets without this column skip the step. valueSetup applies the same rule to the
        // value field itself, so the two must be changed together.
        if (Field *editable = ds.FindField(QStringLiteral("FSTParameterEditable")))
            editable->SetAsBoolean((p.size() == 4 && p.at(3).toBool()) || id == QLatin1String("Price_KgDM")
                                   || id == QLatin1String("PriceActual_KgDM"));
    };
    cdsHerdParameterValues.OnCalcFields = valuesCalc;
    cdsNorForParameterValues.OnCalcFields = valuesCalc;

    // the editable value field follows the current parameter
    const auto valueSetup = [this](DataSource &source, Field *field) {
        DataSet *ds = source.GetDataSet();
        // Sets the field up only for a change of row. A field means that a value is being changed,
        // and a data set in edit must not have its limits or read-only state switched under the
        // user.
        if (field || !ds || !ds->Active() || ds->State() != DataSetState::Browse || NorForDataLoading)
            return;
        Field *value = ds->FindField(QStringLiteral("Value"));
        Field *param = ds->FindField(kFSTParameterID);
        if (!value || !param)
            return;
        const QString id = param->AsString();
        QVariantList p;
        if (fstLookup_.Active())
            p = fstLookup_.Lookup(kFSTParameterID, id,
                                  QStringLiteral("DecimalPlaces;ValidationMin;ValidationMax;Editable"))
                    .toList();
        // The parts come in the order they were asked for: decimals, lowest value, highest value,
        // editable.
        if (p.size() == 4) {
            value->SetDisplayFormat(DisplayFormatFor(p.at(0).toInt()));
            value->SetMinValue(p.at(1).toDouble());
            value->SetMaxValue(p.at(2).toDouble());
            value->SetReadOnly(!(p.at(3).toBool() || id == QLatin1String("Price_KgDM")
                                 || id == QLatin1String("PriceActual_KgDM")));
        } else {
            // Without this, an unknown parameter would keep the format, limits and editability of
            // the row shown before it.
            value->SetDisplayFormat(QString());
            value->SetMinValue(0);
            value->SetMaxValue(0);
            value->SetReadOnly(true);
        }
    };
    // The full value lists and the single-price views share the handler, which takes its data set
    // from the source that calls it.
    for (DataSource *s : {&dsrHerdParameterValues, &dsrNorForParameterValues, &dsrHerdParameterValuePriceKg,
                          &dsrHerdParameterValuePriceKgDM, &dsrHerdParameterValuePriceActualKg,
                          &dsrHerdParameterValuePriceActualKgDM})
        s->OnDataChange = valueSetup;

    // ingredient rows: values, shares and amounts
    cdsIngredientFeedStuffs.OnCalcFields = [this](DataSet &ds) {
        // Fills one ingredient row: first its parameter columns from the herd's values, then the
        // amounts that depend on the dry matter found on the way.
        const QVariant id = ds.FieldByName(kFeedStuffID).Value();
        double dm = 0;
        if (cdsHerdParameterValue.Active() && !id.isNull()) {
            // one cursor for every row, made again only when the values were read anew: a
            // cursor of its own per row would sort all the herd's values for each ingredient
            ClientDataSet &values = ingredientValues_;
            // The bookmark serves only to tell which store the values lie in. A different store
            // means that they were read anew and that the clone still shows the old ones.
            const Bookmark source = cdsHerdParameterValue.GetBookmark();
            if (!values.Active() || source.store != ingredientValuesStore_) {
                values.Close();
                CloneFor(values, cdsHerdParameterValue, QStringLiteral("FeedStuffID;FSTParameterID"));
                ingredientValuesStore_ = source.store;   // the clone keeps that store alive
            }
            // The range narrows the cursor to this one feedstuff. It relies on the clone's index
            // starting with FeedStuffID.
            values.SetRange({id}, {id});
            for (values.First(); !values.Eof(); values.Next()) {
                const QString param = values.FieldByName(kFSTParameterID).AsString();
                const Field &v = values.FieldByName(QStringLiteral("Value"));
                // A parameter's id is also the name of its column, if the row shows it. Tag 1
                // keeps a value from landing in an ordinary column that happens to have the same
                // name.
                if (Field *column = ds.FindField(param); column && column->Tag == 1) {
                    const double x = v.AsFloat();
                    // A null, or a number outside plus or minus 1e180, is stored as one fixed,
                    // far-out number, so the column is not mistaken for an ordinary 0.
                    column->SetAsFloat(!v.IsNull() && x > -1e180 && x < 1e180 ? x : -9.9999999e200);
                }
                // Dry matter is picked up whether or not it is shown as a column. If it is null or
                // absent, dm stays 0 and the ration below is cleared.
                if (param.compare(QLatin1String("DM"), Qt::CaseInsensitive) == 0 && !v.IsNull())
                    dm = v.AsFloat();
            }
        }
        const Field &amount = ds.FieldByName(QStringLiteral("Amount"));
        // The amount is already counted in dry matter and is passed on unchanged.
        ds.FieldByName(QStringLiteral("MixtureDMRation")).SetValue(amount.Value());
        // Turns dry matter into feed as fed, with DM as grams per kilo: an amount of 5 at a DM of
        // 250 gives 5 / 250 * 1000 = 20. The test on dm also prevents a division by zero.
        if (dm > 0 && !amount.IsNull())
            ds.FieldByName(QStringLiteral("MixtureRation")).SetAsFloat(amount.AsFloat() / dm * 1000);
        else
            ds.FieldByName(QStringLiteral("MixtureRation")).Clear();
        const Field &total = ds.FieldByName(QStringLiteral("AmountTotal"));
        const double sum = total.IsNull() ? 0 : total.AsFloat();
        // The ingredient's share of the mixture, with one decimal: 5 out of a total of 40 gives
        // 12.5. With a total that is null or 0 no share is set.
        if (sum > 0 && !amount.IsNull())
            ds.FieldByName(QStringLiteral("MixturePct")).SetAsFloat(RoundToDecimals(1, 100 * amount.AsFloat() / sum));
    };
}

// ---------------------------------------------------------------------------

void TNorForData::cdsHerdFeedStuffsBeforeScroll(DataSet &ds)
{
    // Asks the same question as the forwarded hooks, so the window is not called while events are
    // held back.
    if (forwardAllowed() && OnHerdFeedStuffsBeforeScroll)
        OnHerdFeedStuffsBeforeScroll(ds);
}

void TNorForData::cdsFeedMixturesBeforeScroll(DataSet &ds)
{
    if (forwardAllowed() && OnFeedMixturesBeforeScroll)
        OnFeedMixturesBeforeScroll(ds);
}

// Turns a stored value into the text shown for it. The checks go from the strictest to the
// plainest, and an empty text is the answer whenever the value may not or cannot be shown.
QString TNorForData::ParameterValueText(const QString &parameterId, const QVariant &value, bool secretAnalysis) const
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Tested before the number is looked at, so a hidden value does not even reveal that it is
    // "nan".
    if (IsHiddenValue(parameterId, secretAnalysis))
        return QString();
    const double x = value.toDouble();
    if (IsNanValue(x))
        return QStringLiteral("nan");
    // The number of decimals comes from the parameter table. Without that table, or for a
    // parameter it does not hold, there is no format to use and the text is empty.
    if (!fstLookup_.Active())
        return QString();
    const QVariant decimals = fstLookup_.Lookup(kFSTParameterID, parameterId, QStringLiteral("DecimalPlaces"));
    if (!decimals.isValid())
        return QString();
    return FormatFloat(DisplayFormatFor(decimals.toInt()), x);
}

// Gives the Value field its display and input rules. Both need to know whether the feedstuff's
// analysis is secret, which is stated in the records and not in the value rows.
void TNorForData::attachValueTexts(ClientDataSet &values, bool herd)
{
    Field *value = values.FindField(QStringLiteral("Value"));
    if (!value)
        return;
    // The handlers keep this pointer, so the choice between the herd's and NorFor's records is
    // made once, when they are attached.
    ClientDataSet *records = herd ? &cdsHerdFeedStuff : &cdsNorForFeedStuff;
    value->OnGetText = [this, records](Field &field, QString &text, bool) {
        DataSet &ds = field.GetDataSet();
        bool secret = false;
        // Looked up by the feedstuff of the row being drawn and not by the current record, since a
        // list may show other feedstuffs than the one selected.
        if (records->Active())
            secret = records->Lookup(kFeedStuffID, ds.FieldByName(kFeedStuffID).Value(), QStringLiteral("SecretAnalysis"))
                         .toBool();
        text = ParameterValueText(ds.FieldByName(kFSTParameterID).AsString(), field.Value(), secret);
    };
    // Applies the same hiding rule as the display, so what cannot be seen cannot be changed by
    // typing either; the field simply keeps its value.
    value->OnSetText = [records](Field &field, const QString &text) {
        DataSet &ds = field.GetDataSet();
        const bool secret =
            records->Active()
            && records->Lookup(kFeedStuffID, ds.FieldByName(kFeedStuffID).Value(), QStringLiteral("SecretAnalysis")).toBool();
        if (IsHiddenValue(ds.FieldByName(kFSTParameterID).AsString(), secret))
            return;   // a secret analysis value is never typed over
        field.SetAsString(text);
    };
}

// Gives the two views of prices per kilo of dry matter a fixed display with one decimal, where 2
// is shown as 2.0. The parameter's own number of decimals is not asked for here.
void TNorForData::attachPriceViewTexts()
{
    for (ClientDataSet *view : {&cdsHerdParameterValuePriceKgDM, &cdsHerdParameterValuePriceActualKgDM}) {
        Field *value = view->FindField(QStringLiteral("Value"));
        if (!value)
            continue;
        value->OnGetText = [](Field &field, QString &text, bool) {
            if (field.IsNull())
                text.clear();
            else if (IsNanValue(field.AsFloat()))
                text = QStringLiteral("nan");
            else
                text = FormatFloat(QStringLiteral("#0.0"), field.AsFloat());
        };
    }
}

// Adds total columns that hold no value of their own: their text is made when a cell is drawn,
// from the ingredients loaded at that time.
void TNorForData::addMixtureTotals(ClientDataSet &mixtures)
{
    // the totals of the loaded ingredients, shown on the row of the mixture they belong to
    const auto loadedFor = [this](DataSet &ds, double &amountTotal) {
        // Without loaded ingredients, or in the middle of loading them, there is no total to show.
        // The method then returns false and leaves amountTotal as it was.
        if (NorForDataLoading || !cdsIngredientFeedStuffs.Active() || cdsIngredientFeedStuffs.IsEmpty()
            || !cdsIngredient.Active() || cdsIngredient.IsEmpty())
            return false;
        // The loaded ingredients belong to one mixture. On the rows of the others this comparison
        // fails and the totals stay blank.
        if (ds.FieldByName(kFeedStuffID).AsLargeInt()
            != cdsIngredient.FieldByName(QStringLiteral("FeedMixtureID")).AsLargeInt())
            return false;
        // Each ingredient row carries the total of the whole mixture, so the current row is enough
        // and nothing has to be summed here.
        amountTotal = cdsIngredientFeedStuffs.FieldByName(QStringLiteral("AmountTotal")).AsFloat();
        return true;
    };
    Field &pct = mixtures.AddCalculatedField(QStringLiteral("MixturePctTotal"), FieldType::Float);
    // The shares are parts of one whole, so the text is a fixed 100 and not a sum of the rounded
    // shares, which could come out slightly beside it.
    pct.OnGetText = [this](Field &, QString &text, bool) {
        text = !NorForDataLoading && cdsIngredientFeedStuffs.Active() && !cdsIngredientFeedStuffs.IsEmpty()
                   ? QStringLiteral("100")
                   : QString();
    };
    Field &dm = mixtures.AddCalculatedField(QStringLiteral("MixtureDMRationTotal"), FieldType::Float);
    dm.SetDisplayFormat(QStringLiteral("#0.00"));
    // The handler reads its format back from the field, so a format changed later on the field
    // takes effect here too.
    dm.OnGetText = [loadedFor](Field &field, QString &text, bool) {
        double total = 0;
        text = loadedFor(field.GetDataSet(), total) && total > 0 ? FormatFloat(field.DisplayFormat(), total) : QString();
    };
    Field &kg = mixtures.AddCalculatedField(QStringLiteral("MixtureRationTotal"), FieldType::Float);
    kg.SetDisplayFormat(QStringLiteral("#0.00"));
    kg.OnGetText = [loadedFor](Field &field, QString &text, bool) {
        double total = 0;
        // An absent or null dry matter percentage counts as 0, and the test below then leaves the
        // cell empty instead of dividing by it.
        const Field *dmPct = field.GetDataSet().FindField(QStringLiteral("DM_pct"));
        const double pctValue = dmPct && !dmPct->IsNull() ? dmPct->AsFloat() : 0;
        // Converts the dry matter total to feed as fed. Here the dry matter is in per cent: a
        // total of 40 at 25 per cent gives 40 * 100 / 25 = 160.
        text = loadedFor(field.GetDataSet(), total) && total > 0 && pctValue > 0
                   ? FormatFloat(field.DisplayFormat(), total * 100 / pctValue)
                   : QString();
    };
}

// Stops at the first required field without a value, so the user is told of one field at a time.
// It is set as BeforePost on the herd's records and both lists, where the exception prevents the
// post.
void TNorForData::CheckRequiredFields(DataSet &ds)
{
    for (Field *f : ds.Fields()) {
        // Calculated fields are filled by the module and not by the user, so they are not checked.
        if (f->Kind() != FieldKind::Data || !f->Required())
            continue;
        // A text must have at least one character, and a blank is enough. For other types only
        // null counts as empty, so a 0 passes.
        const bool empty = f->IsNull() || (IsTextType(f->DataType()) && f->AsString().isEmpty());
        if (!empty)
            continue;
        // Moves the focus before throwing, so the user stands in the right cell when the message
        // appears.
        f->FocusControl();
        throw platform::ERequiredField(QStringLiteral("Fältet '%1' måste ha ett värde").arg(f->DisplayName()));
    }
}

// ---------------------------------------------------------------------------

namespace {

// What is laid down for one column of a document table. DotNetDataSetFieldAttributes applies it on
// top of what the schema says.
struct ColumnRule {
    const char *column;
    // Replaces the schema's setting in both directions: false makes a column optional even if the
    // schema requires it.
    bool required;
    // Works one way only: true locks the column, while false leaves the schema's choice in place.
    bool readOnly;
    int size;   // 0: the schema's
};

const QHash<QString, QList<ColumnRule>> &attributeRules()
{
    // Built once, at the first call, and shared by the later ones. Table and column names are
    // compared with case, so they must be written here as they stand in the documents.
    static const QHash<QString, QList<ColumnRule>> rules = [] {
        QHash<QString, QList<ColumnRule>> r;
        r[QStringLiteral("Language")] = {{"LanguageID", true, false, 2}, {"Name", true, false, 50}};
        r[QStringLiteral("Country")] = {{"CountryID", true, false, 2}, {"Name", true, false, 50}};
        // The ids and the fields about versions, time stamps and synchronisation are locked. What
        // the user may fill in, such as Name, AdvisorComment and UserCode, is not. The locks are
        // why appendNewMixtureRow opens a column before it writes to it.
        r[QStringLiteral("HerdFeedStuff")] = {
            {"FeedStuffID", true, true, 0},      {"FormattedFeedStuffID", true, true, 24},
            {"FeedGroupID", true, true, 0},      {"FeedCode", true, true, 0},
            {"SequenceNumber", false, true, 0},  {"CountryID", true, true, 2},
            {"HerdID", true, true, 0},           {"Name", true, false, 50},
            {"SecretAnalysis", false, true, 0},  {"LastEdited", false, true, 0},
            {"FSTVersion", false, true, 250},    {"FRCVersion", false, true, 250},
            {"NorForLastEdited", false, true, 0}, {"LabAnalysisID", false, false, 50},
            {"AdvisorComment", false, false, 2000}, {"UserCode", false, false, 50},
            {"ProcessingID", true, false, 0},    {"IsMixture", false, true, 0},
            {"SyncTimestamp", false, true, 0},   {"IsSyncDirty", false, true, 0},
            {"IntegrityHash", false, true, 0}};
        // The two key columns are fixed for the user, while Value may be empty, which lets
        // storeParameterValue keep a row for a cleared value. OriginID is required and three
        // characters long, which fits the marks ENT and CAL.
        r[QStringLiteral("HerdParameterValue")] = {{"FeedStuffID", true, true, 0},
                                                   {"FSTParameterID", true, true, 20},
                                                   {"OriginID", true, false, 3},
                                                   {"Value", false, false, 0}};
        r[QStringLiteral("NorForFeedStuff")] = {
            {"FormattedFeedStuffID", false, false, 8}, {"Name", false, false, 50}, {"LastEdited", false, true, 0}};
        r[QStringLiteral("NorForParameterValue")] = {{"FSTParameterID", false, false, 20}, {"OriginID", false, false, 3}};
        r[QStringLiteral("Ingredient")] = {{"FormattedFeedStuffID", false, false, 12}};
        r[QStringLiteral("FSTParameterSet")] = {{"SetName", false, false, 30}};
        r[QStringLiteral("FSTParameterSetting")] = {{"SetName", false, false, 30}, {"FSTParameterID", false, false, 20}};
        r[QStringLiteral("FSTParameter")] = {{"FSTParameterID", false, false, 20}, {"Name", false, false, 50},
                                             {"ShortName", false, false, 10},      {"Unit", false, false, 50},
                                             {"ParameterCalculation", false, false, 50},
                                             {"DerivedCalculations", false, false, 250},
                                             {"MixtureCalculation", false, false, 50}};
        // These tables have the same single rule for their names, so a loop enters it for each of
        // them.
        for (const char *t : {"FSTParameterType", "FeedType", "FeedGroup", "Processing", "StorageType", "VarietyGroup",
                              "Region"})
            r[QString::fromLatin1(t)] = {{"Name", false, false, 50}};
        for (const char *t : {"Owner", "Variety", "SilageAdditive", "Contractor"})
            r[QString::fromLatin1(t)] = {{"CountryID", false, false, 2}, {"Name", false, false, 50}};
        r[QStringLiteral("Origin")] = {{"OriginID", false, false, 3}, {"Name", false, false, 50}};
        r[QStringLiteral("SearchCriteria")] = {
            {"Name", false, false, 50},          {"DataType", false, false, 20},        {"ValidOperations", false, false, 100},
            {"ReferenceTable", false, false, 30}, {"ReferenceAttribute", false, false, 30},
            {"DisplayAttribute", false, false, 30}, {"AndOrOperator", false, false, 3}, {"Operation", false, false, 20},
            {"Value", false, false, 100}};
        r[QStringLiteral("Animal")] = {{"AnimalTypeID", false, false, 20}};
        r[QStringLiteral("AnimalParameter")] = {{"AnimalParameterID", false, false, 20}, {"AnimalTypeID", false, false, 20},
                                                {"Name", false, false, 50},              {"Unit", false, false, 50},
                                                {"ValidStringValues", false, false, 200}};
        r[QStringLiteral("AnimalParameterValue")] = {{"AnimalParameterID", false, false, 20},
                                                     {"StringValue", false, false, 30}};
        r[QStringLiteral("AnimalType")] = {{"AnimalTypeID", false, false, 20}, {"Name", false, false, 50}};
        r[QStringLiteral("FRCParameter")] = {
            {"FRCParameterID", false, false, 30},    {"FRCParameterGroupID", false, false, 20},
            {"Name", false, false, 50},              {"ShortName", false, false, 10},
            {"Unit", false, false, 50},              {"ParameterCalculation", false, false, 30},
            {"MinRecommendationCalculation", false, false, 20}, {"MaxRecommendationCalculation", false, false, 20}};
        r[QStringLiteral("FRCParameterRecommendation")] = {{"FRCParameterID", false, false, 30}};
        r[QStringLiteral("FRCParameterValue")] = {{"FRCParameterID", false, false, 30}};
        r[QStringLiteral("FRCParameterGroup")] = {{"FRCParameterGroupID", false, false, 20}, {"Name", false, false, 50}};
        r[QStringLiteral("FRCParameterSet")] = {{"SetName", false, false, 30}};
        r[QStringLiteral("FRCParameterSetting")] = {{"SetName", false, false, 30}, {"FRCParameterID", false, false, 30}};
        r[QStringLiteral("OptimizationParameterValue")] = {{"ParameterID", false, false, 8}};
        r[QStringLiteral("OptimizationConstraint")] = {{"ParameterID", false, false, 8}};
        r[QStringLiteral("OptimizationStatus")] = {{"Description", false, false, 50}};
        return r;
    }();
    return rules;
}

} // namespace

// Adjusts one column while a document's fields are being made. The last three arguments arrive
// with values and are changed only where a rule says so, so a table or column without a rule keeps
// what it had.
void TNorForData::DotNetDataSetFieldAttributes(TDNDataSet &, const QString &tableName, const QString &fieldName,
                                               int &size, bool &required, bool &readOnly)
{
    const auto it = attributeRules().constFind(tableName);
    if (it == attributeRules().constEnd())
        return;
    for (const ColumnRule &rule : *it) {
        if (fieldName != QLatin1String(rule.column))
            continue;
        // For Name in HerdFeedStuff this gives a required field of size 50 whose read-only state
        // stays as it came.
        required = rule.required;
        if (rule.readOnly)
            readOnly = true;
        // A size of 0 in the rule means that it has no opinion, so numbers and dates keep the
        // schema's size.
        if (rule.size > 0)
            size = rule.size;
        return;
    }
}
