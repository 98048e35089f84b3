#include "norforplan/ComXmlClient.h"

#include "norforplan/ComponentDocuments.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/OfflineSchema.h"
#include "norforplan/ServerStore.h"
#include "platform/sql/Connection.h"

#include <QSqlQuery>

namespace norforplan {
namespace {

const QString kLoginPrefix = QStringLiteral("NorForOffline;");

// Raises the error a caller sees for any failure below an operation, keeping component errors as they are.
template <class F>
auto guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const ComponentError &) {
        throw;
    } catch (const platform::EAbort &) {
        throw ComponentError(QStringLiteral("Systemerror: operationen avbröts"));
    } catch (const platform::Exception &e) {
        throw ComponentError(QStringLiteral("Systemerror: ") + e.message());
    } catch (const std::exception &e) {
        throw ComponentError(QStringLiteral("Systemerror: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

ComXmlClient::ComXmlClient(ComponentSettings settings) : settings_(std::move(settings)) {}

ComXmlClient::~ComXmlClient() = default;

const LogSink &ComXmlClient::Log() const { return settings_.log; }

OfflineDatabase &ComXmlClient::Database()
{
    if (!db_) {
        OfflineDatabase::Options o;
        o.host = settings_.dbHost;
        o.name = settings_.dbName;
        o.referenceDataDir = settings_.referenceDataDir;
        o.log = settings_.log;
        db_ = guarded([&] { return std::make_unique<OfflineDatabase>(o); });
    }
    if (!db_->isOpen())
        guarded([&] { db_->open(); });
    return *db_;
}

ServerStore &ComXmlClient::Store()
{
    if (!store_)
        store_ = guarded([&] { return std::make_unique<ServerStore>(settings_.serverStorePath, settings_.log); });
    return *store_;
}

void ComXmlClient::checkLogin(const QString &login) const
{
    if (!login.startsWith(kLoginPrefix))
        throw ComponentError(QStringLiteral("Ogiltig inloggning till NorFor Plan: logga in först"));
}

QString ComXmlClient::Login(int countryId)
{
    // The offline component accepts every country; the login names the database it works on.
    Database();
    return kLoginPrefix + QString::number(countryId);
}

QString ComXmlClient::GetBasicData(const QString &login)
{
    checkLogin(login);
    return guarded([&] {
        OfflineDatabase &db = Database();
        AnswerDocument answer(basicDataSchema());
        for (const TableDef &t : referenceTables()) {
            QStringList cols, key;
            for (const ColumnDef &c : t.columns)
                cols << quotedIdentifier(c.name);
            for (const QString &k : t.primaryKey)
                key << quotedIdentifier(k);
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

QString ComXmlClient::GetVersion() { return QString::fromLatin1(kComponentVersion); }

QString ComXmlClient::GetEmptyDataSet(const QString &name)
{
    TDNSchema schema;
    if (!emptyDataSetSchema(name, schema))
        throw ComponentError(QStringLiteral("ExceptionType:DatasetStructure message=Okänt dataset: %1").arg(name));
    return guarded([&] { return schema.EmptyDocument(); });
}

} // namespace norforplan
