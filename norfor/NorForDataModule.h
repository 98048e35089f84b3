#pragma once
// TNorForData: the program's one NorFor data module. It holds the NorFor
// reference tables, the NorFor and herd feedstuff tables with their parameter
// values, the mixtures and their ingredients, the DataSet XML documents
// exchanged with the NorFor Plan component and the connection to the local
// NorFor database. Every window, report and calculation reaches it through the
// global `NorForData`.
//
// Tables are in-memory client data sets (platform::ds::ClientDataSet) named as
// the program's code names them: cds<Table> for the 26 reference tables, their
// data sources dsr<Table>; the feedstuff lists cdsNorForFeedStuffs,
// cdsHerdFeedStuffs, cdsFeedMixtures; the records cdsNorForFeedStuff,
// cdsHerdFeedStuff; the values cdsHerdParameterValue, cdsHerdParameterValues
// and so on. Windows bind to the dsr... data sources and register their
// handlers on the On... hooks, each with its window: the latest live one runs,
// a window's handlers go with the window (platform/dataset/HookChain.h); the
// hooks stay silent while the module loads (NorForDataLoading) or while
// DisableEvents is in force.
//
// Every call of the component creates a fresh norforplan::ComXmlClient from
// the module's component settings (NorForDBHost, NorForDBName of the settings
// object) and writes the trace lines "-> $%x ($%x)" / "<- $%x ($%x)" around it.

#include "norfor/xml/DotNetDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/HookChain.h"
#include "platform/dataset/SqlDataSet.h"

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace norforplan {
class ComXmlClient;
class ComHelper;
class OfflineDatabase;
} // namespace norforplan

// Where the module and the component find their files (from the settings
// object: NorForDBHost, NorForDBName; the other two empty = the defaults).
struct TNorForConnectionSettings {
    QString DBHost = QStringLiteral("(local)\\NORFOR");
    QString DBName = QStringLiteral("NorForOffline");
    QString ServerStorePath;
    QString ReferenceDataDir;
    // Where the component's log lines go; empty = the program's trace log.
    std::function<void(const QString &)> Log;
};

// The herd services the module uses (usage bits, change check, the user's parameter
// selection). The program installs the settings object's operations; until then
// the module decides with the mixture bit alone, allows every change and has no
// chosen parameters.
struct TNorForHerdServices {
    // Usage value of a stored feedstuff id (0x10000 added when inMixture).
    std::function<int(const QString &formattedId, bool inMixture)> FeedStuffUsage;
    // Shows the refusal or the delete question itself; true when the change may go on. The
    // actions are the settings object's set: 1 delete, 2 change, 4 remove from the herd's table.
    std::function<bool(int usage, unsigned actions)> CheckFeedStuffChange;
    // The user's chosen parameter ids of a parameter-selection mode, in order.
    std::function<QStringList(int mode)> ReportParams;
};

// The SQL data sets of the module: a read-only statement on the NorFor
// connection whose text and bound values come from a function (the read
// procedures of the offline database).
class TNorForSqlDataSet : public platform::ds::SqlDataSet {
public:
    struct Statement {
        QString sql;
        QVariantList values;
    };
    std::function<Statement()> StatementOf;

protected:
    void doOpen() override;
    QString selectSql(QVariantList &bind) const override;
    QString updatingTable() const override { return QString(); }
};

class TNorForData {
public:
    using DataSet = platform::ds::DataSet;
    using ClientDataSet = platform::ds::ClientDataSet;
    using DataSource = platform::ds::DataSource;
    using Field = platform::ds::Field;

    // Creation: state as at start, the NorFor connection opened (raises
    // platform::EDatabaseError with the driver's text when it cannot be opened).
    explicit TNorForData(const TNorForConnectionSettings &settings);
    // From the settings object (Globals): NorForDBHost, NorForDBName, trace as log.
    TNorForData();
    ~TNorForData();
    TNorForData(const TNorForData &) = delete;
    TNorForData &operator=(const TNorForData &) = delete;

    // ---- state ----
    bool ClientCreated = false;
    bool NotLoggedIn = true;
    QString LoginId;
    QString LoginError;            // why the last NorFor login failed
    // The last IsHerdAuthorized could not ask for the right: the disk under the
    // component's files failed (full, read-only, damaged), which was shown.
    bool HerdCheckFailed = false;
    QString CountryId = QStringLiteral("SE");
    QString FeedParamSet = QStringLiteral("Total");
    QString AllParamSet = QStringLiteral("Total");
    QString AllParamSetYoung = QStringLiteral("TotalBHS_SE");
    QString StandardParamSet = QStringLiteral("Standard");
    QString StandardParamSetYoung = QStringLiteral("StandardBHS");
    QString NutritionParamSet = QStringLiteral("StandardNutrition");
    QString NutritionParamSetYoung = QStringLiteral("StandardBHS_SE");
    qint64 HerdId = 0;
    QStringList ParameterSetArray;
    QStringList IncompleteRegions;
    int SelectionMode = 1;
    TNorForHerdServices HerdServices;

    const TNorForConnectionSettings &ConnectionSettings() const { return settings_; }
    // The NorFor connection (sqcNorFor).
    QSqlDatabase NorForConnection() const;
    norforplan::OfflineDatabase &NorForDatabase() const { return *database_; }
    // A fresh component client with the module's settings.
    std::unique_ptr<norforplan::ComXmlClient> NewClient() const;

    // ---- small services ----
    bool NorForLogin(norforplan::ComXmlClient &client, const QString &countryId);
    void BuildParameterSetArray(norforplan::ComXmlClient &client, norforplan::ComHelper &helper,
                                const QString &setName);
    void DisableEvents();
    void EnableEvents();
    static QString DisplayFormatFor(int decimals);
    static bool IsSecretParameter(const QString &parameterId);
    // The price rows marked "CAL" when this price is entered (none for other ids).
    static QStringList PricesMarkedCalculated(const QString &parameterId);
    // actions: the settings object's action set (1 delete, 2 change, 4 remove).
    bool CanChangeFeedStuff(const QVariant &feedStuffId, unsigned actions);
    // Whether a parameter value of a feedstuff must not be shown, edited or copied:
    // the secret parameter of a feedstuff with a secret analysis.
    static bool IsHiddenValue(const QString &parameterId, bool secretAnalysis);

    // ---- basic data ----
    bool OpenBasicData();

    // ---- feedstuff lists ----
    bool LoadNorForFeedStuffs(bool quiet);
    void ApplyNorForParamSelection(const QVariant &feedStuffId, int mode);
    bool LoadHerdFeedStuffs(qint64 herd);
    void UpdateInUse(ClientDataSet &target);
    // Every feedstuff's parameter rows anew; the master and the filter a window gave them
    // (the detail editor's feed and selection) stay, else they follow the herd list.
    void BuildHerdParameterValues();
    void RefreshHerdParamValues(int mode);
    void ApplyHerdParamSelection(const QVariant &feedStuffId, int mode);
    bool LoadIngredients(const QVariant &feedStuffId);
    bool LoadIngredientLookup();
    bool IsHerdAuthorized(qint64 herdKey);
    // Selection sort order of a parameter for a mode (chosen position + 1, else 10000 + SortOrder).
    int SelectionSortOrder(const QStringList &chosen, const QString &parameterId) const;

    // ---- herd feedstuff changes ----
    // A feedstuff's record (or its recipe) read through the component; false when it cannot be
    // read. Read to be stored back (`forStore`), a failed write of the database is thrown as the
    // store's own would be, for the caller to tell and the typed text to be kept.
    bool LoadHerdFeedStuffData(const QString &formattedId, bool forStore = false);
    bool LoadRecipe(const QString &formattedId, bool forStore = false);
    void AddNorForFeedStuff(const QString &norForFormattedId, const QString &name, qint64 &feedStuffId);
    void AddNorForFeedStuffs(const QStringList &ids, const QStringList *names, qint64 &feedStuffId);
    void CopyHerdFeedStuff(const QString &herdFormattedId, const QString &newName, qint64 &feedStuffId);
    void CopyHerdFeedStuffs(const QStringList &ids, const QStringList *names, qint64 &feedStuffId);
    void DeleteHerdFeedStuff(ClientDataSet &table);
    void DeleteHerdFeedStuffs(const QStringList &ids);
    bool NewMixture(int feedCode, int feedTypeId, const QString &name);

    // ---- parameter edits and prices ----
    // Stores a field changed in the herd list or the mixture list (or, without a field, the
    // record in hand) and recalculates the feedstuff. A list's field whose save fails (thrown:
    // a full disk, another program's lock) keeps nothing of the change in memory: the
    // feedstuff's row of the list, its record and the values are as before, and no later save
    // sends it along.
    bool ApplyFieldChange(Field *field, bool mixture);
    // Stores one value of a feedstuff and recalculates it. A value the component
    // refuses or cannot store is not kept: the values in memory stay as stored,
    // and no later save sends it along.
    bool SetHerdParameterValue(const QVariant &value, qint64 feedStuffId, const QString &parameterId,
                               const QString &formattedId);

    // ---- saving and recalculation ----
    bool NewMixtureFromRecipe(int feedCode, int feedTypeId, TDotNetDataSet &recipe, const QString &name);
    bool UpdateAndCalcFeedStuff(qint64 feedStuffId, const QString &formattedId);
    bool UpdateAndCalcFeedStuffs();
    bool SaveMixture(const QString &formattedId, bool recipeLoaded);
    void BuildParameterDiffGram(qint64 feedStuffId);
    // The formatted ids the last UpdateAndCalcFeedStuffs sent, in order.
    QStringList LastSentFeedStuffs;

    // ---- window hooks (registered by the windows, each handler with its window; empty at creation) ----
    using TDataSetHook = platform::ds::HookChain<DataSet &>;
    using TFilterHook = platform::ds::HookChain<DataSet &, bool &>;
    using TDataChangeHook = platform::ds::HookChain<DataSource &, Field *>;
    TDataSetHook OnNorForFeedStuffsAfterScroll;
    TDataSetHook OnHerdFeedStuffBeforeEdit;
    TDataSetHook OnHerdParameterValuesBeforeEdit;
    TDataSetHook OnHerdFeedStuffsAfterInsert;
    TDataSetHook OnHerdFeedStuffsAfterRefresh;
    TDataSetHook OnHerdFeedStuffsAfterScroll;
    TDataSetHook OnHerdFeedStuffsBeforeDelete;
    TDataSetHook OnHerdFeedStuffsBeforeEdit;
    TDataSetHook OnHerdFeedStuffsBeforeInsert;
    TDataSetHook OnHerdFeedStuffsBeforeRefresh;
    TDataSetHook OnHerdFeedStuffsBeforeScroll;
    TFilterHook OnHerdFeedStuffsFilterRecord;
    TDataChangeHook OnHerdFeedStuffsDataChange;
    TDataSetHook OnFeedMixturesAfterInsert;
    TDataSetHook OnFeedMixturesAfterRefresh;
    TDataSetHook OnFeedMixturesAfterScroll;
    TDataSetHook OnFeedMixturesBeforeDelete;
    TDataSetHook OnFeedMixturesBeforeEdit;
    TDataSetHook OnFeedMixturesBeforeInsert;
    TDataSetHook OnFeedMixturesBeforeRefresh;
    TDataSetHook OnFeedMixturesBeforeScroll;
    TFilterHook OnFeedMixturesFilterRecord;
    TDataChangeHook OnFeedMixturesDataChange;

    // Handlers the windows also call directly when they activate.
    void cdsHerdFeedStuffsBeforeScroll(DataSet &ds);
    void cdsFeedMixturesBeforeScroll(DataSet &ds);
    // Display text of a parameter value ("" for none, "nan" for a missing value,
    // else the parameter's display format); "" for a hidden secret value.
    QString ParameterValueText(const QString &parameterId, const QVariant &value, bool secretAnalysis = false) const;
    // The required-field check before posting a herd feedstuff.
    void CheckRequiredFields(DataSet &ds);
    // Field attributes of the module's documents (exact table and column names).
    static void DotNetDataSetFieldAttributes(TDNDataSet &sender, const QString &tableName, const QString &fieldName,
                                             int &size, bool &required, bool &readOnly);

    // ---- reference tables (read-only except Contractor, SilageAdditive, StorageType, Variety) ----
    ClientDataSet cdsCountry, cdsFSTParameterSet, cdsFSTParameterSetting, cdsFSTParameter, cdsFSTParameterType,
        cdsOwner, cdsFeedType, cdsFeedGroup, cdsProcessing, cdsContractor, cdsSilageAdditive, cdsStorageType,
        cdsVariety, cdsRegion, cdsOrigin, cdsSearchCriteria, cdsAnimalParameter, cdsAnimalType, cdsFRCParameter,
        cdsFRCParameterType, cdsFRCParameterGroup, cdsFRCParameterSet, cdsFRCParameterSetting, cdsOFCParameter,
        cdsOFCParameterSet, cdsOFCParameterSetting;
    DataSource dsrCountry, dsrFSTParameterSet, dsrFSTParameterSetting, dsrFSTParameter, dsrFSTParameterType,
        dsrOwner, dsrFeedType, dsrFeedGroup, dsrProcessing, dsrContractor, dsrSilageAdditive, dsrStorageType,
        dsrVariety, dsrRegion, dsrOrigin, dsrSearchCriteria, dsrAnimalParameter, dsrAnimalType, dsrFRCParameter,
        dsrFRCParameterType, dsrFRCParameterGroup, dsrFRCParameterSet, dsrFRCParameterSetting, dsrOFCParameter,
        dsrOFCParameterSet, dsrOFCParameterSetting;
    // The 26 table names in load order.
    static const QStringList &BasicTableNames();
    ClientDataSet *BasicTable(const QString &tableName);
    DataSource *BasicSource(const QString &tableName);

    // Derived reference tables.
    ClientDataSet cdsFSTParameters;      // cursor on cdsFSTParameter, index SortOrder
    ClientDataSet cdsFSTParameterTypes;  // parameter types in use, index SortOrder
    DataSource dsrFSTParameters, dsrFSTParameterTypes;

    // ---- NorFor feedstuffs ----
    TNorForSqlDataSet sdsNorForFeedStuffs, sdsNorForFeedStuff, sdsNorForParameterValue;
    ClientDataSet cdsNorForFeedStuffs, cdsNorForFeedStuff, cdsNorForParameterValue, cdsNorForParameterValues;
    DataSource dsrNorForFeedStuffs, dsrNorForFeedStuff, dsrNorForParameterValue, dsrNorForParameterValues;

    // ---- herd feedstuffs ----
    TNorForSqlDataSet sdsHerdFeedStuffs, sdsHerdFeedStuff, sdsHerdParameterValue;
    ClientDataSet cdsHerdFeedStuffs, cdsFeedMixtures, cdsHerdFeedStuff, cdsHerdParameterValue, cdsHerdParameterValues;
    ClientDataSet cdsHerdParameterValuePriceKg, cdsHerdParameterValuePriceKgDM, cdsHerdParameterValuePriceActualKg,
        cdsHerdParameterValuePriceActualKgDM;
    DataSource dsrHerdFeedStuffs, dsrFeedMixtures, dsrHerdFeedStuff, dsrHerdParameterValue, dsrHerdParameterValues;
    DataSource dsrHerdParameterValuePriceKg, dsrHerdParameterValuePriceKgDM, dsrHerdParameterValuePriceActualKg,
        dsrHerdParameterValuePriceActualKgDM;

    // ---- ingredients ----
    TNorForSqlDataSet sdsIngredient, sdsIngredientLookup;
    ClientDataSet cdsIngredient, cdsIngredientLookup, cdsIngredientFeedStuffs;
    DataSource dsrIngredient, dsrIngredientLookup, dsrIngredientFeedStuffs;

    // ---- documents ----
    TDotNetDataSet DotNetDataSetBasicData, DotNetDataSetNorForFeedStuff, DotNetDataSetHerdFeedStuff,
        DotNetDataSetTempData, DotNetDataSetRecipe;
    TDotNetDataSet EmptyAnimalDataset, EmptyRationDataset, EmptyOptimizationFeedStuff, EmptyOptimizationConstraint,
        EmptyRecDataset;

    // ---- query parameters (bound values of the SQL data sets) ----
    QString ParamSetName;         // SetName of the feedstuff-table and value queries
    QString ParamHerdId;          // HerdID as decimal text
    QString ParamIngredientId;    // FeedStuffID of the ingredient query
    // The mixture whose ingredients cdsIngredientFeedStuffs holds, loaded completely since the
    // herd tables were last read; 0 when the list holds no such recipe. Only then does a save of
    // that mixture take the list as the user's recipe.
    qint64 IngredientsMixtureId = 0;
    QString ParamLookupId;        // FeedStuffID of the ingredient look-up query (empty: all)

private:
    void createComponents();
    void wireEvents();
    // The herd tables read again after a change through the component: after add, copy,
    // delete and new mixtures the value list is rebuilt, after saving it is refreshed.
    void reloadAfterChange() { reloadHerd(true); }
    void reloadAfterSave() { reloadHerd(false); }
    void reloadHerd(bool rebuildValues);
    void addOrCopy(bool copy, const QStringList &ids, const QStringList *names, qint64 &feedStuffId);
    bool deleteRecord(norforplan::ComXmlClient &client);
    // Deletes through the component each record of the herd records that locate(i) finds
    // (i from 0 to count - 1); a component failure ends the run with its message. True when
    // a record was found.
    bool deleteLocated(int count, const std::function<bool(int)> &locate);
    // After deleting: the tables read again and the row after the deleted ones current (the
    // last when none); when nothing was deleted the row that was current.
    void showAfterDelete(ClientDataSet &table, bool deleted, qint64 nextId, const QVariant &currentId);
    // A document read through the component: the empty document of the schema when no
    // feedstuff is named, else what read() answers (none: the login failed). False on any
    // failure, save a failed write of the database when read `forStore`, which is thrown.
    bool loadDocument(TDotNetDataSet &document, const QString &emptySchema, const QString &formattedId,
                      const std::function<std::optional<QString>(norforplan::ComXmlClient &)> &read,
                      bool forStore);
    void sendFeedStuff(norforplan::ComXmlClient &client, qint64 feedStuffId, const QString &formattedId);
    // Sends the feedstuffs in order with one client, stores the edited mixture records, then reads
    // the herd tables again; false when the login fails.
    bool sendAndReload(const QList<QPair<QString, qint64>> &feedStuffs);
    // The mixture's header and recipe through the component, without reading the tables again.
    bool storeMixture(const QString &formattedId, bool recipeLoaded);
    // Every mixture whose record holds edits (also posted rows of the mixture list not yet copied) is
    // stored, except the one named, so that the reload that follows a save loses none of them.
    void storeEditedMixtures(const QString &except);
    void recreateParameterColumns(ClientDataSet &table, bool herdTable, bool ingredientTable);
    void rebuildNorForParameterValues();
    void applyParamSelection(ClientDataSet &values, const QVariant &feedStuffId, int mode, bool herd);
    bool storeParameterValue(qint64 feedStuffId, const QString &parameterId, const QVariant &value,
                             bool appendWhenEmpty);
    void copyModifiedRowsToRecords(ClientDataSet &table);
    bool applyFieldChange(Field *field, bool mixture);
    void appendNewMixtureRow(int feedCode, int feedTypeId, const QString &name);
    QStringList parameterSetIds(const QString &setName) const;
    bool forwardAllowed() const;
    void fstParameterLookup(const QString &parameterId, QVariant *typeId, QVariant *sortOrder) const;
    // Display texts of the value lists' Value field, of the two price views per kg dry matter,
    // and the mixture totals of the mixture list.
    void attachValueTexts(ClientDataSet &values, bool herd);
    void attachPriceViewTexts();
    void addMixtureTotals(ClientDataSet &mixtures);

    TNorForConnectionSettings settings_;
    std::unique_ptr<norforplan::OfflineDatabase> database_;
    // a cursor on cdsFSTParameter for look-ups by id (the windows move cdsFSTParameter)
    ClientDataSet fstLookup_;
    ClientDataSet origLookup_;
    ClientDataSet typeLookup_, groupLookup_, regionLookup_, paramTypeLookup_;
    // the herd's values by feedstuff for the ingredient rows' calculated columns
    ClientDataSet ingredientValues_;
    const void *ingredientValuesStore_ = nullptr;
};

// The module's unit-level flags: a load or update of the module's own data sets
// runs, and the windows' bulk changes (DisableEvents).
extern bool NorForDataLoading;
extern bool NorForEventsSuspended;

// The global reference (set while a module exists).
extern TNorForData *NorForData;

// The component's error text, cleaned of its technical parts for the user; a
// fault of the disk or of a database in Swedish with what to do (DbErrors.h).
QString CleanNorForError(const QString &text);
// A NorFor value at or beyond +-1e180 is missing.
bool IsNanValue(double x);
// Closes an in-memory table and clears its filter, index, master link, read-only flag and provider.
void ResetClientDataSet(platform::ds::ClientDataSet &table);

// Roughage rule of a particle size (mm): above 6 is roughage (100), else concentrate.
int ConcentratePctByPs(double particleSize);
int ForagePctByPs(double particleSize);

// RAII of NorForDataLoading: sets it, clears it at the end (not a counter).
class TNorForLoading {
public:
    TNorForLoading() { NorForDataLoading = true; }
    ~TNorForLoading() { NorForDataLoading = false; }
    TNorForLoading(const TNorForLoading &) = delete;
    TNorForLoading &operator=(const TNorForLoading &) = delete;
};
