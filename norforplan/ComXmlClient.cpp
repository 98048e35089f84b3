/*
 * Carries out the component's operations on an offline database and a server store, both created
 * on first use and then kept for the life of the client. A caller first obtains a login string,
 * which the feedstuff, mixture, reference data and version calls check; those that name a herd
 * then check the herd too. The work itself is handed to HerdFeedStuffs, the synchronization
 * functions or the schema tables. Failures inside that work are turned into ComponentError, so
 * callers have one exception type to handle there.
 */
#include "norforplan/ComXmlClient.h"

#include "norforplan/ComponentDocuments.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/HerdFeedStuffs.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/OfflineSchema.h"
#include "norforplan/ServerStore.h"
#include "norforplan/Synchronization.h"
#include "platform/sql/Connection.h"

#include <QSqlQuery>

namespace norforplan {
namespace {

const QString kLoginPrefix = QStringLiteral("NorForOffline;");

// Raises the error a caller sees for any failure below an operation, keeping component errors as they are.
template <class F>
auto guarded(F &&f) -> decltype(f())
{
    // Handlers are tried in order, so a ComponentError must be caught first to leave with its text
    // unchanged. This is what lets guarded calls nest: when Database() fails inside a guarded
    // operation, its finished text is not wrapped again by the outer call.
    try {
        return f();
    } catch (const ComponentError &) {
        throw;
    } catch (const platform::EAbort &) {
        throw ComponentError(systemErrorText(QStringLiteral("Operationen avbröts")));
    } catch (const platform::Exception &e) {
        throw ComponentError(systemErrorText(e.message()));
    } catch (const std::exception &e) {
        // what() carries bytes with no stated encoding; they are read in the system's local one.
        throw ComponentError(systemErrorText(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

// Only stores the settings; no database or store is touched until an operation needs one.
ComXmlClient::ComXmlClient(ComponentSettings settings) : settings_(std::move(settings)) {}

ComXmlClient::~ComXmlClient() = default;

const LogSink &ComXmlClient::Log() const { return settings_.log; }

OfflineDatabase &ComXmlClient::Database()
{
    // Creating and opening are separate steps. If construction throws, db_ stays empty and the
    // next call builds it again; if open() fails, the object is kept and the next call goes
    // straight to opening it. The settings are copied only at creation.
    if (!db_) {
        OfflineDatabase::Options o;
        o.host = settings_.dbHost;
        o.name = settings_.dbName;
        o.referenceDataDir = settings_.referenceDataDir;
        o.log = settings_.log;
        db_ = guarded([&] { return std::make_unique<OfflineDatabase>(o); });
    }
    if (!db_->isOpen())
        guarded([&] {
            db_->open();
            // Runs right after opening, so the operations that get their database from here can
            // count on the synchronization tables.
            createSyncTables(*db_);
        });
    return *db_;
}

ServerStore &ComXmlClient::Store()
{
    // The pointer is assigned only after the constructor succeeds, so a failed attempt is repeated
    // on the next call.
    if (!store_)
        store_ = guarded([&] { return std::make_unique<ServerStore>(settings_.serverStorePath, settings_.log); });
    return *store_;
}

void ComXmlClient::checkLogin(const QString &login) const
{
    // An empty login, or one with another prefix, throws here, before the calling operation opens
    // the database.
    if (!login.startsWith(kLoginPrefix))
        throw ComponentError(QStringLiteral("Ogiltig inloggning till NorFor Plan: logga in först"));
}

void ComXmlClient::checkHerd(qint64 herd)
{
    // The key's form is tested before the store is asked about it. The denial lookup creates the
    // store if needed, so a herd operation fails when the store cannot be created, even though its
    // data is in the offline database.
    requireValidHerdKey(herd);
    if (guarded([&] { return Store().isDenied(herd); }))
        throw ComponentError(herdNotAuthorizedText(herd));
}

QString ComXmlClient::Login(int countryId)
{
    // The offline component accepts every country; the login names the database it works on.
    Database();
    // Country 46 gives "NorForOffline;46", whose start is what checkLogin compares.
    return kLoginPrefix + QString::number(countryId);
}

// ---- herd feedstuffs and mixtures ----

QString ComXmlClient::AddNorForFeedStuff(const QString &login, qint64 herd, const QString &norForFormattedId,
                                         const QString &name, const QStringList &parameterIds)
{
    // The herd operations share this order: login, herd, then the work. A rejected call therefore
    // ends before HerdFeedStuffs is built, and that object lives only for the one call.
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).add(herd, norForFormattedId, name, parameterIds); });
}

QString ComXmlClient::CopyHerdFeedStuff(const QString &login, qint64 herd, const QString &herdFormattedId,
                                        const QString &newName, const QStringList &parameterIds)
{
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).copy(herd, herdFormattedId, newName, parameterIds); });
}

QString ComXmlClient::GetHerdFeedStuff(const QString &login, qint64 herd, const QString &formattedId,
                                       const QStringList &parameterIds)
{
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).get(herd, formattedId, parameterIds); });
}

QString ComXmlClient::UpdateHerdFeedStuffs(const QString &login, qint64 herd, const QString &changedXml,
                                           const QStringList &parameterIds)
{
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).update(herd, changedXml, parameterIds); });
}

void ComXmlClient::DeleteHerdFeedStuff(const QString &login, qint64 herd, const QString &formattedId)
{
    checkLogin(login);
    checkHerd(herd);
    // The lambda returns nothing, so failure is reported only by the exception.
    guarded([&] { HerdFeedStuffs(Database()).remove(herd, formattedId); });
}

QString ComXmlClient::NewMixture(const QString &login, qint64 herd, const QString &herdFeedStuffXml,
                                 const QString &recipeXml)
{
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).newMixture(herd, herdFeedStuffXml, recipeXml); });
}

QString ComXmlClient::SaveMixture(const QString &login, qint64 herd, const QString &herdFeedStuffXml,
                                  const QString &recipeXml)
{
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).saveMixture(herd, herdFeedStuffXml, recipeXml); });
}

QString ComXmlClient::GetRecipe(const QString &login, qint64 herd, const QString &formattedId)
{
    checkLogin(login);
    checkHerd(herd);
    return guarded([&] { return HerdFeedStuffs(Database()).recipe(herd, formattedId); });
}

// ---- reference data and versions ----

QString ComXmlClient::GetBasicData(const QString &login)
{
    checkLogin(login);
    return guarded([&] {
        OfflineDatabase &db = Database();
        AnswerDocument answer(basicDataSchema());
        for (const TableDef &t : referenceTables()) {
            // Columns are selected in the order of the table definition and rows sorted by primary
            // key, which keeps the answer's order stable between calls. Every reference table
            // needs at least one key column, because an empty key would leave ORDER BY without an
            // operand.
            QStringList cols, key;
            for (const ColumnDef &c : t.columns)
                cols << quotedIdentifier(c.name);
            for (const QString &k : t.primaryKey)
                key << quotedIdentifier(k);
            // The three texts are passed to one arg() call, which replaces all markers in a single
            // pass, so a percent sign in a name is not taken for a marker.
            QSqlQuery q = db.sqlConnection().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                       .arg(cols.join(QLatin1String(", ")),
                                                            quotedIdentifier(t.name),
                                                            key.join(QLatin1String(", "))));
            answer.appendRows(t.name, q);
        }
        return answer.text();
    });
}

QString ComXmlClient::GetFSTVersion(const QString &login)
{
    checkLogin(login);
    // The version is asked of the database on each call, not remembered here.
    return guarded([&] { return Database().version().fstVersion; });
}

QString ComXmlClient::GetFRCVersion(const QString &login)
{
    checkLogin(login);
    return guarded([&] { return Database().version().frcVersion; });
}

QString ComXmlClient::GetOFCVersion(const QString &login)
{
    checkLogin(login);
    return guarded([&] { return Database().version().ofcVersion; });
}

// ---- the NorFor servers ----

QString ComXmlClient::exchange(const QString &token, const QList<qint64> &herds, bool upload)
{
    // C++ does not fix the order in which these arguments are evaluated, so either the database or
    // the store may be opened first; both must succeed before the exchange starts.
    return guarded([&] { return synchronizeHerds(Database(), Store(), token, herds, upload); });
}

QString ComXmlClient::Synchronize(const QString &token, const QList<qint64> &herds)
{
    // The last argument is the upload flag, the one difference from DownloadOnly.
    return exchange(token, herds, true);
}

QString ComXmlClient::DownloadOnly(const QString &token, const QList<qint64> &herds)
{
    return exchange(token, herds, false);
}

void ComXmlClient::ClearLocalDatabase()
{
    // Database() opens a closed database first, so clearing also works as the first call on a new
    // client.
    guarded([&] { clearLocalDatabase(Database()); });
}

// Our component is installed with the program: there is never a newer version to fetch.
bool ComXmlClient::IsNewVersionAvailable(const QString &) { return false; }

bool ComXmlClient::IsNewVersionFetched(const QString &) { return false; }

QStringList ComXmlClient::GetNewSoftwareLines(const QString &) { return {}; }

QString ComXmlClient::GetVersion() { return QString::fromLatin1(kComponentVersion); }

QString ComXmlClient::GetEmptyDataSet(const QString &name)
{
    // the definitions never change: each empty document is written once per component
    const auto kept = emptyDocuments_.constFind(name);
    if (kept != emptyDocuments_.constEnd())
        return *kept;
    TDNSchema schema;
    if (!emptyDataSetSchema(name, schema))
        throw ComponentError(structureErrorText(QStringLiteral("Okänt dataset: %1").arg(name)));
    // The entry is inserted only after the text has been produced, so an unknown name or a failed
    // write leaves nothing behind and is tried afresh next time.
    const QString text = guarded([&] { return schema.EmptyDocument(); });
    emptyDocuments_.insert(name, text);
    return text;
}

} // namespace norforplan
