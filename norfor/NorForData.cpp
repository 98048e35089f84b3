// The NorFor data module: creation, state, the component-call convention and
// the small services the whole program uses.
#include "norfor/NorForDataModule.h"
#include "norfor/NorForDataSupport.h"
#include "norfor/NorForDatabaseCheck.h"

#include "CommonSql/DbErrors.h"
#include "app/Globals.h"
#include "app/Trace.h"
#include "norforplan/ComXmlClient.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/OfflineQueries.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Fpu.h"

#include <QRegularExpression>

#include <cmath>


using namespace platform::ds;

// Sets up the data module that stands between the feed database and the program's tables, and
// holds small helpers for logins, error texts and number formats. Data flows from a statement
// built out of the module's Param fields, through a TNorForSqlDataSet, into the client data set
// that has it as provider, and on to a data source. Because statements are built at opening time,
// the Param fields must be set before a table is fetched. The constructor creates and wires the
// components first, then opens the database and hands its connection to the SQL data sets; the
// destructor undoes this in reverse. The global flags and the module pointer are shared by the
// whole program.
bool NorForDataLoading = false;
// Set and cleared by DisableEvents and EnableEvents; forwardAllowed reads it together with
// NorForDataLoading.
bool NorForEventsSuspended = false;
// Points to the first module constructed while it was null. Later modules leave it alone, and only
// the module it points to clears it.
TNorForData *NorForData = nullptr;

namespace norfordata {

QString FpuWordsText() { return platform::fpu::ControlWordText(); }

// Made on the stack around a component call; the pair of trace lines shows whether the call
// changed the floating-point control word.
TComponentCall::TComponentCall() { Trace(QStringLiteral("-> ") + FpuWordsText(), TRACE_LOCATION); }
// Runs when the call throws as well, so the mode is reset on that path too. The trace comes before
// the reset, otherwise it would show the restored word and not the one the component left.
TComponentCall::~TComponentCall()
{
    Trace(QStringLiteral("<- ") + FpuWordsText(), TRACE_LOCATION);
    // the component must not leave its floating-point mode behind
    platform::fpu::ResetControlWord();
}

QString ErrorText(const std::exception &e)
{
    // The platform's own exception carries a QString, which is taken as it is; other exceptions
    // have only the bytes of what(), read here as UTF-8.
    if (const auto *p = dynamic_cast<const platform::Exception *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

// Case and surrounding spaces do not matter: " no " becomes "NO" and gives 578. An empty or
// unknown country falls through to the Swedish code 752.
int LoginCountry(const QString &countryId)
{
    // The component's login takes the country's numeric code.
    const QString id = countryId.trimmed().toUpper();
    if (id == QLatin1String("NO"))
        return 578;
    if (id == QLatin1String("DK"))
        return 208;
    if (id == QLatin1String("FI"))
        return 246;
    return 752;   // SE
}

// Opens a second cursor on the rows of source, with its own position. The Required flags are
// lifted on the clone's fields, not on those of source. An empty indexFields sets no order.
void CloneFor(ClientDataSet &clone, ClientDataSet &source, const QString &indexFields)
{
    clone.CloneCursor(source, true);
    // the module's own cursors write what it decides; the users' checks are on the tables
    for (Field *f : clone.Fields())
        f->SetRequired(false);
    if (!indexFields.isEmpty())
        clone.SetIndexFieldNames(indexFields);
}

// Remembers the earlier setting instead of assuming it was on. With two guards nested on one
// table, the inner one puts back false and logging resumes only when the outer one goes.
TTableLogOff::TTableLogOff(ClientDataSet &table) : table_(table), was_(table.LogChanges())
{
    table_.SetLogChanges(false);
}
TTableLogOff::~TTableLogOff() { table_.SetLogChanges(was_); }

// Ties the disable and enable calls to a scope, so the controls come back on an early return or an
// exception too. The data set must outlive the guard, which holds only a reference.
TControlsOff::TControlsOff(DataSet &ds) : ds_(ds) { ds_.DisableControls(); }
TControlsOff::~TControlsOff() { ds_.EnableControls(); }

} // namespace norfordata

using namespace norfordata;

// ---------------------------------------------------------------------------

void TNorForSqlDataSet::doOpen()
{
    // the columns follow the statement (a parameter set's columns change with the set)
    ClearFieldDefinitions();
    // What was learned about the previous statement must go before load(), or the new result would
    // be matched against the old columns and key.
    infoTable_.clear();
    declared_.clear();
    primaryKey_.clear();
    load();
}

// Asks StatementOf afresh on each call, so the Param values of that moment are used. They travel
// in bind, apart from the SQL text. The test comes first because calling an empty std::function
// throws bad_function_call, which says nothing about the data set.
QString TNorForSqlDataSet::selectSql(QVariantList &bind) const
{
    if (!StatementOf)
        databaseError(QStringLiteral("No SQL statement available"));
    const Statement st = StatementOf();
    bind = st.values;
    return st.sql;
}

// ---------------------------------------------------------------------------

TNorForData::TNorForData(const TNorForConnectionSettings &settings) : settings_(settings)
{
    // Filled in before settings_ is used any further, since the database options below and each
    // client from NewClient copy this log function.
    if (!settings_.Log)
        settings_.Log = [](const QString &line) { Trace(QStringLiteral("NorFor Plan: ") + line, TRACE_LOCATION); };
    // The statement functions set up here use database_, which does not exist yet. That works
    // because they run only when a data set opens, so nothing may be opened before the database
    // is.
    createComponents();
    wireEvents();
    // The NorFor connection: the offline database the settings name.
    norforplan::OfflineDatabase::Options o;
    o.host = settings_.DBHost;
    o.name = settings_.DBName;
    o.referenceDataDir = settings_.ReferenceDataDir;
    o.log = settings_.Log;
    database_ = std::make_unique<norforplan::OfflineDatabase>(o);
    database_->open();
    const QSqlDatabase db = database_->connection();
    // The connection exists only after open(), so the data sets get it here and not in
    // createComponents.
    for (TNorForSqlDataSet *s : {&sdsNorForFeedStuffs, &sdsNorForFeedStuff, &sdsNorForParameterValue,
                                 &sdsHerdFeedStuffs, &sdsHerdFeedStuff, &sdsHerdParameterValue, &sdsIngredient,
                                 &sdsIngredientLookup})
        s->SetConnection(db);
    // The herd services of the settings object; without one (a module on its
    // own) a feedstuff is only known to be in a mixture, every change may go on
    // and no parameters are chosen.
    HerdServices.FeedStuffUsage = [](const QString &id, bool inMixture) {
        return Globals ? Globals->FeedStuffUsage(id, inMixture) : (inMixture ? kUsageInMixture : 0);
    };
    HerdServices.CheckFeedStuffChange = [](int usage, unsigned actions) {
        return Globals ? Globals->CheckFeedStuffChange(usage, actions) : true;
    };
    // A missing answer from the settings object becomes an empty list, so callers need not tell
    // the two apart.
    HerdServices.ReportParams = [](int mode) {
        return Globals ? Globals->ReportParams(mode).value_or(QStringList()) : QStringList();
    };
    // A second module, built while the first is alive, does not take over the global pointer.
    if (!NorForData)
        NorForData = this;
}

// A name that is empty or only spaces leaves the default of the settings structure in place. The
// same holds for both names when there is no settings object.
static TNorForConnectionSettings settingsFromGlobals()
{
    TNorForConnectionSettings s;
    if (Globals) {
        if (!Globals->NorForDBHost.trimmed().isEmpty())
            s.DBHost = Globals->NorForDBHost;
        if (!Globals->NorForDBName.trimmed().isEmpty())
            s.DBName = Globals->NorForDBName;
    }
    return s;
}

TNorForData::TNorForData() : TNorForData(settingsFromGlobals()) {}

TNorForData::~TNorForData()
{
    if (NorForData == this)
        NorForData = nullptr;
    // the SQL data sets let go of the connection before it closes
    for (TNorForSqlDataSet *s : {&sdsNorForFeedStuffs, &sdsNorForFeedStuff, &sdsNorForParameterValue,
                                 &sdsHerdFeedStuffs, &sdsHerdFeedStuff, &sdsHerdParameterValue, &sdsIngredient,
                                 &sdsIngredientLookup}) {
        // Close ends the running query, and the default-constructed QSqlDatabase replaces the copy
        // of the handle. Qt expects no query or handle to be in use when a connection is removed.
        s->Close();
        s->SetConnection(QSqlDatabase());
    }
    // cursors before the tables they share rows with
    for (ClientDataSet *c : {&cdsHerdParameterValuePriceKg, &cdsHerdParameterValuePriceKgDM,
                             &cdsHerdParameterValuePriceActualKg, &cdsHerdParameterValuePriceActualKgDM,
                             &cdsFSTParameters, &fstLookup_, &origLookup_, &typeLookup_, &groupLookup_,
                             &regionLookup_, &paramTypeLookup_})
        c->Close();
    // Done explicitly at the end, so the database goes only after the cursors and data sets above
    // are closed, whatever the order of the members.
    database_.reset();
}

QSqlDatabase TNorForData::NorForConnection() const { return database_->connection(); }

// Each call builds a new client that the caller owns. It gets the same host, database name and
// reference directory as the module's own connection, plus the server store path.
std::unique_ptr<norforplan::ComXmlClient> TNorForData::NewClient() const
{
    norforplan::ComponentSettings s;
    s.dbHost = settings_.DBHost;
    s.dbName = settings_.DBName;
    s.serverStorePath = settings_.ServerStorePath;
    s.referenceDataDir = settings_.ReferenceDataDir;
    s.log = settings_.Log;
    return std::make_unique<norforplan::ComXmlClient>(s);
}

// The order is a contract: BasicTable and BasicSource use the position of a name here as index
// into their own arrays. "Owner" is at index 5 and so must cdsOwner and dsrOwner be. Add or move a
// name in all three places, or lookups return the wrong table or read past the array.
const QStringList &TNorForData::BasicTableNames()
{
    static const QStringList names{
        QStringLiteral("Country"),           QStringLiteral("FSTParameterSet"),    QStringLiteral("FSTParameterSetting"),
        QStringLiteral("FSTParameter"),      QStringLiteral("FSTParameterType"),   QStringLiteral("Owner"),
        QStringLiteral("FeedType"),          QStringLiteral("FeedGroup"),          QStringLiteral("Processing"),
        QStringLiteral("Contractor"),        QStringLiteral("SilageAdditive"),     QStringLiteral("StorageType"),
        QStringLiteral("Variety"),           QStringLiteral("Region"),             QStringLiteral("Origin"),
        QStringLiteral("SearchCriteria"),    QStringLiteral("AnimalParameter"),    QStringLiteral("AnimalType"),
        QStringLiteral("FRCParameter"),      QStringLiteral("FRCParameterType"),   QStringLiteral("FRCParameterGroup"),
        QStringLiteral("FRCParameterSet"),   QStringLiteral("FRCParameterSetting"), QStringLiteral("OFCParameter"),
        QStringLiteral("OFCParameterSet"),   QStringLiteral("OFCParameterSetting")};
    return names;
}

// The name must match exactly, including case; an unknown one gives nullptr, which the caller has
// to test.
ClientDataSet *TNorForData::BasicTable(const QString &tableName)
{
    ClientDataSet *tables[] = {&cdsCountry,          &cdsFSTParameterSet, &cdsFSTParameterSetting, &cdsFSTParameter,
                               &cdsFSTParameterType, &cdsOwner,           &cdsFeedType,            &cdsFeedGroup,
                               &cdsProcessing,       &cdsContractor,      &cdsSilageAdditive,      &cdsStorageType,
                               &cdsVariety,          &cdsRegion,          &cdsOrigin,              &cdsSearchCriteria,
                               &cdsAnimalParameter,  &cdsAnimalType,      &cdsFRCParameter,        &cdsFRCParameterType,
                               &cdsFRCParameterGroup, &cdsFRCParameterSet, &cdsFRCParameterSetting, &cdsOFCParameter,
                               &cdsOFCParameterSet,  &cdsOFCParameterSetting};
    const int i = BasicTableNames().indexOf(tableName);
    return i < 0 ? nullptr : tables[i];
}

// Same index rule as BasicTable, so a name gives the source that belongs to its table.
DataSource *TNorForData::BasicSource(const QString &tableName)
{
    DataSource *sources[] = {&dsrCountry,          &dsrFSTParameterSet, &dsrFSTParameterSetting, &dsrFSTParameter,
                             &dsrFSTParameterType, &dsrOwner,           &dsrFeedType,            &dsrFeedGroup,
                             &dsrProcessing,       &dsrContractor,      &dsrSilageAdditive,      &dsrStorageType,
                             &dsrVariety,          &dsrRegion,          &dsrOrigin,              &dsrSearchCriteria,
                             &dsrAnimalParameter,  &dsrAnimalType,      &dsrFRCParameter,        &dsrFRCParameterType,
                             &dsrFRCParameterGroup, &dsrFRCParameterSet, &dsrFRCParameterSetting, &dsrOFCParameter,
                             &dsrOFCParameterSet,  &dsrOFCParameterSetting};
    const int i = BasicTableNames().indexOf(tableName);
    return i < 0 ? nullptr : sources[i];
}

void TNorForData::createComponents()
{
    // The names come from the same list the lookups search, so neither pointer can be null here.
    for (const QString &name : BasicTableNames()) {
        ClientDataSet *t = BasicTable(name);
        t->Name = QStringLiteral("cds") + name;
        DataSource *s = BasicSource(name);
        s->Name = QStringLiteral("dsr") + name;
        s->SetDataSet(t);
    }
    // master-detail links of the reference tables
    cdsFSTParameterSetting.SetMasterSource(&dsrFSTParameterSet);
    cdsFSTParameterSetting.SetMasterFields(QStringLiteral("SetName"));
    // Here the type is the detail: cdsFSTParameterType follows the current row of cdsFSTParameter
    // and shows the type with the same FSTParameterTypeID. Code that needs all types regardless of
    // that row needs a cursor of its own.
    cdsFSTParameterType.SetMasterSource(&dsrFSTParameter);
    cdsFSTParameterType.SetMasterFields(QStringLiteral("FSTParameterTypeID"));
    cdsFRCParameterSetting.SetMasterSource(&dsrFRCParameterSet);
    cdsFRCParameterSetting.SetMasterFields(QStringLiteral("SetName"));
    cdsOFCParameterSetting.SetMasterSource(&dsrOFCParameterSet);
    cdsOFCParameterSetting.SetMasterFields(QStringLiteral("SetName"));

    struct Named {
        DataSet *ds;
        const char *name;
    };
    const Named named[] = {
        {&cdsFSTParameters, "cdsFSTParameters"},
        {&cdsFSTParameterTypes, "cdsFSTParameterTypes"},
        {&sdsNorForFeedStuffs, "sdsNorForFeedStuffs"},
        {&sdsNorForFeedStuff, "sdsNorForFeedStuff"},
        {&sdsNorForParameterValue, "sdsNorForParameterValue"},
        {&cdsNorForFeedStuffs, "cdsNorForFeedStuffs"},
        {&cdsNorForFeedStuff, "cdsNorForFeedStuff"},
        {&cdsNorForParameterValue, "cdsNorForParameterValue"},
        {&cdsNorForParameterValues, "cdsNorForParameterValues"},
        {&sdsHerdFeedStuffs, "sdsHerdFeedStuffs"},
        {&sdsHerdFeedStuff, "sdsHerdFeedStuff"},
        {&sdsHerdParameterValue, "sdsHerdParameterValue"},
        {&cdsHerdFeedStuffs, "cdsHerdFeedStuffs"},
        {&cdsFeedMixtures, "cdsFeedMixtures"},
        {&cdsHerdFeedStuff, "cdsHerdFeedStuff"},
        {&cdsHerdParameterValue, "cdsHerdParameterValue"},
        {&cdsHerdParameterValues, "cdsHerdParameterValues"},
        {&cdsHerdParameterValuePriceKg, "cdsHerdParameterValuePriceKg"},
        {&cdsHerdParameterValuePriceKgDM, "cdsHerdParameterValuePriceKgDM"},
        {&cdsHerdParameterValuePriceActualKg, "cdsHerdParameterValuePriceActualKg"},
        {&cdsHerdParameterValuePriceActualKgDM, "cdsHerdParameterValuePriceActualKgDM"},
        {&sdsIngredient, "sdsIngredient"},
        {&sdsIngredientLookup, "sdsIngredientLookup"},
        {&cdsIngredient, "cdsIngredient"},
        {&cdsIngredientLookup, "cdsIngredientLookup"},
        {&cdsIngredientFeedStuffs, "cdsIngredientFeedStuffs"},
    };
    // Must run before the sources are named below, since their names are cut from these.
    for (const Named &n : named)
        n.ds->Name = QString::fromLatin1(n.name);

    const std::pair<DataSource *, DataSet *> sources[] = {
        {&dsrFSTParameters, &cdsFSTParameters},
        {&dsrFSTParameterTypes, &cdsFSTParameterTypes},
        {&dsrNorForFeedStuffs, &cdsNorForFeedStuffs},
        {&dsrNorForFeedStuff, &cdsNorForFeedStuff},
        {&dsrNorForParameterValue, &cdsNorForParameterValue},
        {&dsrNorForParameterValues, &cdsNorForParameterValues},
        {&dsrHerdFeedStuffs, &cdsHerdFeedStuffs},
        {&dsrFeedMixtures, &cdsFeedMixtures},
        {&dsrHerdFeedStuff, &cdsHerdFeedStuff},
        {&dsrHerdParameterValue, &cdsHerdParameterValue},
        {&dsrHerdParameterValues, &cdsHerdParameterValues},
        {&dsrHerdParameterValuePriceKg, &cdsHerdParameterValuePriceKg},
        {&dsrHerdParameterValuePriceKgDM, &cdsHerdParameterValuePriceKgDM},
        {&dsrHerdParameterValuePriceActualKg, &cdsHerdParameterValuePriceActualKg},
        {&dsrHerdParameterValuePriceActualKgDM, &cdsHerdParameterValuePriceActualKgDM},
        {&dsrIngredient, &cdsIngredient},
        {&dsrIngredientLookup, &cdsIngredientLookup},
        {&dsrIngredientFeedStuffs, &cdsIngredientFeedStuffs},
    };
    for (const auto &[source, ds] : sources) {
        source->SetDataSet(ds);
        // Drops the three-letter prefix: "cdsFeedMixtures" gives "FeedMixtures" and so
        // "dsrFeedMixtures". A data set added to the list needs a name with a prefix of that
        // length.
        source->Name = QStringLiteral("dsr") + ds->Name.mid(3);
    }

    // the read procedures, with the module's parameters as bound values
    const auto db = [this] { return database_->connection(); };
    const auto st = [](const norforplan::SqlStatement &s) { return TNorForSqlDataSet::Statement{s.sql, s.values}; };
    // Capturing this, and not the value, makes the function read ParamSetName at each opening, so
    // a changed set takes effect at the next fetch.
    sdsNorForFeedStuffs.StatementOf = [=, this] {
        return st(norforplan::findNorForFeedStuffsStatement(db(), ParamSetName));
    };
    // Unlike the statement above it passes no parameter set, so its result does not depend on
    // ParamSetName.
    sdsNorForFeedStuff.StatementOf = [=] { return st(norforplan::findNorForFeedStuffsStatement(db())); };
    sdsNorForParameterValue.StatementOf = [=, this] {
        return st(norforplan::findNorForParameterValuesStatement(ParamSetName));
    };
    sdsHerdFeedStuffs.StatementOf = [=, this] {
        return st(norforplan::findHerdFeedStuffsStatement(db(), ParamHerdId, ParamSetName));
    };
    // Uses the herd only; sdsHerdFeedStuffs passes the parameter set as well.
    sdsHerdFeedStuff.StatementOf = [=, this] {
        return st(norforplan::findHerdFeedStuffsStatement(db(), ParamHerdId));
    };
    sdsHerdParameterValue.StatementOf = [=, this] {
        return st(norforplan::findHerdParameterValuesStatement(ParamHerdId, ParamSetName));
    };
    sdsIngredient.StatementOf = [=, this] {
        return st(norforplan::findIngredientsStatement(ParamHerdId, ParamIngredientId));
    };
    // The same query as sdsIngredient with an id of its own, so a lookup can read other
    // ingredients while ParamIngredientId and its table stay as they are.
    sdsIngredientLookup.StatementOf = [=, this] {
        return st(norforplan::findIngredientsStatement(ParamHerdId, ParamLookupId));
    };

    // providers: every fetch reads the procedure anew
    const std::pair<ClientDataSet *, TNorForSqlDataSet *> providers[] = {
        {&cdsNorForFeedStuffs, &sdsNorForFeedStuffs},   {&cdsNorForFeedStuff, &sdsNorForFeedStuff},
        {&cdsNorForParameterValue, &sdsNorForParameterValue}, {&cdsHerdFeedStuff, &sdsHerdFeedStuff},
        {&cdsHerdParameterValue, &sdsHerdParameterValue}, {&cdsIngredient, &sdsIngredient},
        {&cdsIngredientLookup, &sdsIngredientLookup},
    };
    for (const auto &[cds, sds] : providers) {
        cds->SetProvider(sds);
        // A plain copy of the pointer for the handler, which runs long after the local array is
        // gone.
        TNorForSqlDataSet *source = sds;
        // Closing makes the source open again for this fetch and rebuild its statement. Left open,
        // it would go on serving rows for the earlier Param values.
        cds->BeforeGetRecords = [source](ClientDataSet &) { source->Close(); };
    }
    // the herd table and the mixtures share one source; the mixtures see only mixtures
    cdsHerdFeedStuffs.SetProvider(&sdsHerdFeedStuffs);
    // Both tables read through sdsHerdFeedStuffs, and whichever fetched last left its filter
    // there. Each handler therefore sets the full filter state itself; without this reset the herd
    // table could come back with mixtures only.
    cdsHerdFeedStuffs.BeforeGetRecords = [this](ClientDataSet &) {
        sdsHerdFeedStuffs.Close();
        sdsHerdFeedStuffs.SetFiltered(false);
        sdsHerdFeedStuffs.SetFilter(QString());
    };
    cdsFeedMixtures.SetProvider(&sdsHerdFeedStuffs);
    // Counterpart of the handler above: closes the shared source and turns the mixture filter on
    // before the rows are read.
    cdsFeedMixtures.BeforeGetRecords = [this](ClientDataSet &) {
        sdsHerdFeedStuffs.Close();
        sdsHerdFeedStuffs.SetFilter(QStringLiteral("IsMixture = True"));
        sdsHerdFeedStuffs.SetFiltered(true);
    };

    // documents
    DotNetDataSetBasicData.Name = QStringLiteral("DotNetDataSetBasicData");
    // Basic data gets a longer string limit than the other documents, which are given 50 in the
    // loop below.
    DotNetDataSetBasicData.MaxStringLength = 200;
    DotNetDataSetBasicData.TablesClosedAfterGet = false;
    DotNetDataSetBasicData.OnSetFieldAttributes = &TNorForData::DotNetDataSetFieldAttributes;
    const std::pair<TDotNetDataSet *, const char *> documents[] = {
        {&DotNetDataSetNorForFeedStuff, "DotNetDataSetNorForFeedStuff"},
        {&DotNetDataSetHerdFeedStuff, "DotNetDataSetHerdFeedStuff"},
        {&DotNetDataSetTempData, "DotNetDataSetTempData"},
        {&DotNetDataSetRecipe, "DotNetDataSetRecipe"},
        {&EmptyAnimalDataset, "EmptyAnimalDataset"},
        {&EmptyRationDataset, "EmptyRationDataset"},
        {&EmptyOptimizationFeedStuff, "EmptyOptimizationFeedStuff"},
        {&EmptyOptimizationConstraint, "EmptyOptimizationConstraint"},
        {&EmptyRecDataset, "EmptyRecDataset"},
    };
    for (const auto &[doc, name] : documents) {
        doc->Name = QString::fromLatin1(name);
        doc->MaxStringLength = 50;
        doc->TablesClosedAfterGet = false;
    }
    // Has to follow the loop, which has just set false for this document too.
    DotNetDataSetTempData.TablesClosedAfterGet = true;
    for (TDotNetDataSet *doc : {&DotNetDataSetNorForFeedStuff, &DotNetDataSetHerdFeedStuff, &DotNetDataSetRecipe})
        doc->OnSetFieldAttributes = &TNorForData::DotNetDataSetFieldAttributes;
}

// ---------------------------------------------------------------------------

bool TNorForData::NorForLogin(norforplan::ComXmlClient &client, const QString &countryId)
{
    // A failed login is reported by the return value and the two fields, not by an exception
    // derived from std::exception. LoginId is assigned only once Login has returned, so after a
    // failure it still holds its earlier value; test NotLoggedIn before using it.
    try {
        LoginId = client.Login(LoginCountry(countryId));
        NotLoggedIn = false;
        LoginError.clear();
        return true;
    } catch (const std::exception &e) {
        NotLoggedIn = true;
        LoginError = ErrorText(e);
        return false;
    }
}

QStringList TNorForData::parameterSetIds(const QString &setName) const
{
    QStringList ids;
    // A table that is not open gives an empty list, the same as a set without parameters.
    if (!cdsFSTParameterSetting.Active())
        return ids;
    ClientDataSet settings;
    // CloneCursor takes a non-const source, hence the cast in this const method; the loop below
    // only reads.
    settings.CloneCursor(const_cast<ClientDataSet &>(cdsFSTParameterSetting), true);
    // The set is picked by comparing SetName without regard to case, not by the master link, so
    // the result does not depend on which set is current in a window.
    for (settings.First(); !settings.Eof(); settings.Next())
        if (settings.FieldByName(QStringLiteral("SetName")).AsString().compare(setName, Qt::CaseInsensitive) == 0)
            ids << settings.FieldByName(QStringLiteral("FSTParameterID")).AsString();
    return ids;
}

void TNorForData::BuildParameterSetArray(norforplan::ComXmlClient &, norforplan::ComHelper &helper,
                                         const QString &setName)
{
    // The set's parameters in the setting's order. A cursor of its own leaves the
    // set table and its detail where the windows have them.
    const QStringList ids = parameterSetIds(setName);
    // Sized from the list, with position i holding ids.at(i). An empty or unknown set gives an
    // array of length 0, and the array of an earlier call is replaced.
    ParameterSetArray = helper.NewBstrArray(int(ids.size()));
    for (int i = 0; i < ids.size(); ++i)
        helper.SetBstr(ParameterSetArray, i, ids.at(i));
}

// A flag and not a counter: one EnableEvents ends the suspension however many DisableEvents came
// before. It is global, so it acts on every module.
void TNorForData::DisableEvents() { NorForEventsSuspended = true; }
void TNorForData::EnableEvents() { NorForEventsSuspended = false; }

// 2 gives "#0.00"; 0 or a negative number gives "#0" without a decimal point.
QString TNorForData::DisplayFormatFor(int decimals)
{
    if (decimals < 1)
        return QStringLiteral("#0");
    return QStringLiteral("#0.") + QString(decimals, QLatin1Char('0'));
}

// Compares exactly, so "me" does not match.
bool TNorForData::IsSecretParameter(const QString &parameterId) { return parameterId == QLatin1String("ME"); }

// Both conditions are needed: a secret analysis hides only this parameter, and the parameter is
// shown when the analysis is not secret.
bool TNorForData::IsHiddenValue(const QString &parameterId, bool secretAnalysis)
{
    return secretAnalysis && IsSecretParameter(parameterId);
}

// The usage comes from the InUse column of the loaded herd table. A closed table, an unknown
// feedstuff and an empty InUse all count as usage 0. The decision itself lies with the herd
// service, and without one the change is allowed.
bool TNorForData::CanChangeFeedStuff(const QVariant &feedStuffId, unsigned actions)
{
    int usage = 0;
    if (cdsHerdFeedStuffs.Active()) {
        const QVariant v = cdsHerdFeedStuffs.Lookup(QStringLiteral("FeedStuffID"), feedStuffId, QStringLiteral("InUse"));
        usage = v.isNull() ? 0 : v.toInt();
    }
    return HerdServices.CheckFeedStuffChange ? HerdServices.CheckFeedStuffChange(usage, actions) : true;
}

// Events pass on only when neither flag is set, so loading and an explicit suspension block them
// independently.
bool TNorForData::forwardAllowed() const { return !NorForEventsSuspended && !NorForDataLoading; }

// ---------------------------------------------------------------------------

QString CleanNorForError(const QString &text)
{
    // a fault of the disk or of the component's database (full, failing,
    // damaged) is told in Swedish with what to do, whatever words surround it
    if (const QString storage = NorForDatabaseErrorText(text); !storage.isEmpty())
        return storage;
    // Worked through in order, each on the result of the one before. A longer word must stand
    // before one it begins with: with "HerdNotAuthorized" first, "HerdNotAuthorizedByToken" would
    // leave "ByToken" in the text.
    static const std::pair<const char *, const char *> replacements[] = {
        {"ExceptionType:", ""},
        // The component's answers on access and on missing feedstuffs carry
        // their type for the callers that recognise it; the user reads the text.
        {"HerdNotAuthorizedByToken", ""},
        {"HerdNotAuthorized", ""},
        {"FeedStuffNotFound", ""},
        {"BusinessLogicValidationFailed", ""},
        {"ParameterValueValidationFailed", ""},
        {"Systemerror", ""},
        {"message=", ""},
        {"errorDescription=", ""},
        {"There is an error in XML document", "Fel i XML-dokument"},
        {"Exception from HRESULT:", ""},
        {"DatasetStructure", ""},
        {"dataset=OptimizationConstraintDataset", ""},
        {"There are no valid constraints specified for animal", "Det finns inga giltiga optimeringsgränser för djur"},
        {"At least one constraint should have a min or max value",
         "Åtminstone en parameter måste ha både min- och maxvärde"},
    };
    QString out = text;
    for (const auto &[from, to] : replacements) {
        const QString f = QString::fromUtf8(from);
        // Finds the first occurrence only, in any case. "ExceptionType:FeedStuffNotFound
        // message=No feed" ends as " No feed"; spaces around removed words stay.
        const int i = int(out.indexOf(f, 0, Qt::CaseInsensitive));
        if (i >= 0)
            out.replace(i, f.size(), QString::fromUtf8(to));
    }
    return out;
}

// Judges by size alone: 1e180, -1e180 and the infinities count, 1e179 does not. A floating-point
// NaN fails both comparisons and gives false.
bool IsNanValue(double x) { return x <= -1e180 || x >= 1e180; }

// Returns a table to a neutral state for reuse, without the filter, order, master link or provider
// of its last user. BeforeGetRecords is not touched.
void ResetClientDataSet(ClientDataSet &table)
{
    // Closed first, so the changes below do not act on open rows one at a time.
    table.Close();
    table.SetFilter(QString());
    table.SetFiltered(false);
    table.SetFilterOptions(0);
    table.OnFilterRecord = nullptr;
    table.SetIndexName(QString());
    table.SetIndexFieldNames(QString());
    table.SetMasterSource(nullptr);
    table.SetMasterFields(QString());
    table.SetReadOnly(false);
    // With no provider the table is no longer tied to an SQL data set, and it must be given a new
    // source or its own data before use.
    table.SetProvider(nullptr);
}

// A hard limit with no mixing: 6 still gives 100, 6.1 gives 0.
int ConcentratePctByPs(double particleSize) { return particleSize > 6 ? 0 : 100; }
// Derived from the concentrate share so that the two add up to 100 for any size; the limit is kept
// in one place.
int ForagePctByPs(double particleSize) { return 100 - ConcentratePctByPs(particleSize); }
