// The NorFor reference data: one document from the component, 26 read-only
// tables, the derived tables and the incomplete regions.
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"

#include "norforplan/ComXmlClient.h"
#include "platform/core/Exceptions.h"

using namespace platform::ds;
using namespace norfordata;

namespace {

// The index of each reference table (the table's key, or the master's key for a detail).
QString basicIndex(const QString &table)
{
    // A set's settings are indexed by the set's name and not by an ID of their own, so the rows of
    // one set lie together.
    if (table == QLatin1String("FSTParameterSetting") || table == QLatin1String("FRCParameterSetting")
        || table == QLatin1String("OFCParameterSetting"))
        return QStringLiteral("SetName");
    if (table == QLatin1String("FSTParameterSet") || table == QLatin1String("FRCParameterSet")
        || table == QLatin1String("OFCParameterSet"))
        return QStringLiteral("SetName");
    // The remaining tables follow one pattern: Region is indexed by RegionID, Variety by
    // VarietyID. A table whose key is named otherwise needs a case of its own above.
    return table + QStringLiteral("ID");
}

// Names the tables that stay editable once they are open; OpenBasicData locks the others.
bool writableBasicTable(const QString &table)
{
    return table == QLatin1String("Contractor") || table == QLatin1String("SilageAdditive")
        || table == QLatin1String("StorageType") || table == QLatin1String("Variety");
}

// Names the tables in which rows marked as deleted are hidden by a filter when the table is first
// opened.
bool filteredBasicTable(const QString &table)
{
    return table == QLatin1String("FeedType") || table == QLatin1String("FeedGroup")
        || table == QLatin1String("FRCParameter") || table == QLatin1String("OFCParameter");
}

} // namespace

// Reads the whole document, hands each table its part of it, and then rebuilds what is derived
// from those tables. It can be called again: open tables are refreshed, and the derived parts are
// either kept or filled anew. False means that the login or the reading of the document failed; a
// table absent from the document throws.
bool TNorForData::OpenBasicData()
{
    // Data sets opened during an earlier client's time are closed before a new one is made. The
    // flag stays false until NewClient has returned, so a throw there does not leave it set.
    if (ClientCreated)
        for (TNorForSqlDataSet *s : {&sdsNorForFeedStuffs, &sdsNorForFeedStuff, &sdsNorForParameterValue,
                                     &sdsHerdFeedStuffs, &sdsHerdFeedStuff, &sdsHerdParameterValue, &sdsIngredient,
                                     &sdsIngredientLookup})
            s->Close();
    ClientCreated = false;
    TComponentCall call;
    std::unique_ptr<norforplan::ComXmlClient> client = NewClient();
    ClientCreated = true;

    // Both early returns come before a provider is replaced, so the tables keep what they held.
    if (!NorForLogin(*client, CountryId))
        return false;
    DotNetDataSetBasicData.XML = client->GetBasicData(LoginId);
    if (!DotNetDataSetBasicData.GetData(true))
        return false;

    const QStringList &names = BasicTableNames();
    // Every provider is set before the second loop opens or refreshes a table, so an absent table
    // stops the work while the tables still hold their old rows.
    for (const QString &name : names) {
        TDNDataSetTable *table = DotNetDataSetBasicData.GetTable(name);
        if (!table)
            throw platform::Exception(QStringLiteral("Tabellen %1 saknas i NorFors grunddata").arg(name));
        BasicTable(name)->SetProvider(table);
    }
    for (const QString &name : names) {
        ClientDataSet *t = BasicTable(name);
        // An open table already has its index, filter and read-only state from the first opening
        // and needs only the new rows.
        if (t->Active()) {
            t->Refresh();
            continue;
        }
        // Index and filter are in place before the table opens, so its rows are ordered and
        // filtered from the start.
        t->SetIndexFieldNames(basicIndex(name));
        if (filteredBasicTable(name)) {
            t->SetFilter(QStringLiteral("Deleted = 'False'"));
            t->SetFiltered(true);
        }
        t->Open();
        t->SetReadOnly(!writableBasicTable(name));
    }

    // A second cursor over the same parameters, in display order. It has a position of its own, so
    // moving it leaves cdsFSTParameter where it is.
    if (!cdsFSTParameters.Active()) {
        cdsFSTParameters.CloneCursor(cdsFSTParameter, true);
        cdsFSTParameters.SetIndexFieldNames(QStringLiteral("SortOrder"));
        cdsFSTParameters.SetReadOnly(true);
        cdsFSTParameters.First();
    }
    // look-up cursors of the module's own (the windows move the tables they show)
    if (!fstLookup_.Active())
        CloneFor(fstLookup_, cdsFSTParameter, QStringLiteral("FSTParameterID"));
    if (!origLookup_.Active())
        CloneFor(origLookup_, cdsOrigin, QStringLiteral("OriginID"));
    if (!typeLookup_.Active())
        CloneFor(typeLookup_, cdsFeedType, QStringLiteral("FeedTypeID"));
    if (!groupLookup_.Active())
        CloneFor(groupLookup_, cdsFeedGroup, QStringLiteral("FeedGroupID"));
    if (!regionLookup_.Active())
        CloneFor(regionLookup_, cdsRegion, QStringLiteral("RegionID"));
    if (!paramTypeLookup_.Active())
        CloneFor(paramTypeLookup_, cdsFSTParameterType, QStringLiteral("FSTParameterTypeID"));

    // the parameter types in use, by the types' own sort order
    cdsFSTParameterTypes.Close();
    // The columns are defined once; on later calls CreateDataSet makes the table empty again with
    // the same columns.
    if (cdsFSTParameterTypes.FieldCount() == 0) {
        cdsFSTParameterTypes.AddField(QStringLiteral("Name"), FieldType::String, 50);
        cdsFSTParameterTypes.AddField(QStringLiteral("FSTParameterTypeID"), FieldType::Float);
        cdsFSTParameterTypes.AddField(QStringLiteral("TextID"), FieldType::Float);
        cdsFSTParameterTypes.AddField(QStringLiteral("SortOrder"), FieldType::Integer);
    }
    // Indexed by type while it is filled, because each parameter's type is looked up here to see
    // whether it is already entered.
    cdsFSTParameterTypes.SetIndexFieldNames(QStringLiteral("FSTParameterTypeID"));
    cdsFSTParameterTypes.CreateDataSet();
    {
        ClientDataSet params;
        CloneFor(params, cdsFSTParameter, QStringLiteral("SortOrder"));
        for (params.First(); !params.Eof(); params.Next()) {
            const QVariant typeId = params.FieldByName(QStringLiteral("FSTParameterTypeID")).Value();
            // Parameters without a type add nothing, and each type is entered once: parameters of
            // the types 2, 2 and 5 give two rows.
            if (typeId.isNull()
                || !cdsFSTParameterTypes.Lookup(QStringLiteral("FSTParameterTypeID"), typeId,
                                                QStringLiteral("FSTParameterTypeID")).isNull())
                continue;
            // Locate does two things: it leaves out a type that has no row of its own, and it
            // places the cursor on the row that the appended values are read from.
            if (!paramTypeLookup_.Locate(QStringLiteral("FSTParameterTypeID"), typeId))
                continue;
            cdsFSTParameterTypes.AppendRecord(
                {paramTypeLookup_.FieldByName(QStringLiteral("Name")).Value(), typeId,
                 paramTypeLookup_.FieldByName(QStringLiteral("TextID")).Value(),
                 paramTypeLookup_.FieldByName(QStringLiteral("SortOrder")).Value()});
        }
    }
    cdsFSTParameter.SetIndexFieldNames(QStringLiteral("FSTParameterID"));
    cdsFSTParameter.First();
    // The display order is set only now, when the look-ups by type are done.
    cdsFSTParameterTypes.SetIndexFieldNames(QStringLiteral("SortOrder"));
    // The appended rows become the table's base data, so they do not count as unsaved changes.
    cdsFSTParameterTypes.MergeChangeLog();
    cdsFSTParameterTypes.First();

    // Emptied first, or a second call would list the same regions twice.
    IncompleteRegions.clear();
    {
        ClientDataSet regions;
        CloneFor(regions, cdsRegion, QString());
        // An incomplete region is known only by the words "ej komplett" in its name, matched with
        // case. A region 7 named "Norr (ej komplett)" adds the text "7".
        for (regions.First(); !regions.Eof(); regions.Next())
            if (regions.FieldByName(QStringLiteral("Name")).AsString().contains(QLatin1String("ej komplett")))
                IncompleteRegions << regions.FieldByName(QStringLiteral("RegionID")).AsString();
    }
    return true;
}
