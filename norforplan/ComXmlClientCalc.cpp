// The calculation operations of the component: each checks the login and runs
// its document function on the component's offline database and log sink.

#include "norforplan/ComponentTexts.h"
#include "norforplan/CalcDocuments.h"
#include "norforplan/ComXmlClient.h"
#include "norforplan/OfflineDatabase.h"

namespace norforplan {

namespace {

// The component's database, opened on first use; a failure to open it is the
// operation's error.
OfflineDatabase &databaseOf(ComXmlClient &client)
{
    // The narrower type has to be caught first, because ComponentError derives from
    // platform::Exception. With the order reversed, an error that already has its final text would
    // be wrapped again by systemErrorText and reach the caller with a second prefix.
    try {
        return client.Database();
    } catch (const ComponentError &) {
        throw;
    } catch (const platform::Exception &e) {
        // A failure below the component gets the system form here, so a detail text "x" leaves as
        // "ExceptionType:Systemerror errorDescription=x". Exceptions that do not derive from
        // platform::Exception pass through as they are.
        throw ComponentError(systemErrorText(e.message()));
    }
}

} // namespace

// The operations below share one order: checkLogin runs as its own statement, and databaseOf is
// called only while the arguments of the document function are evaluated. A refused login
// therefore raises before the database is opened by this call.
QString ComXmlClient::CalculateRation(const QString &login, qint64 herd, const QString &animalXml,
                                      const QString &rationXml, const QStringList &parameterIds)
{
    checkLogin(login);
    return CalculateRationDocument(databaseOf(*this), herd, animalXml, rationXml, parameterIds, Log());
}

QString ComXmlClient::GetRecommendations(const QString &login, const QString &animalXml,
                                         const QStringList &parameterIds)
{
    checkLogin(login);
    // Recommendations depend on the animals and the reference data, so no herd key is passed on
    // here, unlike in the other operations.
    return GetRecommendationsDocument(databaseOf(*this), animalXml, parameterIds, Log());
}

QString ComXmlClient::OptimizeRation(const QString &login, qint64 herd, const QString &animalXml,
                                     const QString &feedstuffXml, const QString &constraintXml, bool autoBalance)
{
    checkLogin(login);
    return OptimizeRationDocument(databaseOf(*this), herd, animalXml, feedstuffXml, constraintXml, autoBalance,
                                  Log());
}

QString ComXmlClient::CalculateFeedingCheck(const QString &login, qint64 herd, const QString &animalXml,
                                            const QString &rationXml, const QStringList &parameterIds,
                                            const QDateTime &when)
{
    checkLogin(login);
    return CalculateFeedingCheckDocument(databaseOf(*this), herd, animalXml, rationXml, parameterIds, when, Log());
}

std::unique_ptr<TDNDataSet> ComXmlClient::CalculateRationDataSet(const QString &login, qint64 herd,
                                                                 TDNDataSet &animals, TDNDataSet &ration,
                                                                 const QStringList &parameterIds)
{
    checkLogin(login);
    // The namespace must be spelled out: inside this member function the plain name finds the
    // member itself, which hides the free function of the same name. The documents go on by
    // reference and the reply belongs to the caller.
    return norforplan::CalculateRationDataSet(databaseOf(*this), herd, animals, ration, parameterIds, Log());
}

std::unique_ptr<TDNDataSet> ComXmlClient::GetRecommendationsDataSet(const QString &login, TDNDataSet &animals,
                                                                    const QStringList &parameterIds)
{
    checkLogin(login);
    return norforplan::GetRecommendationsDataSet(databaseOf(*this), animals, parameterIds, Log());
}

std::unique_ptr<TDNDataSet> ComXmlClient::OptimizeRationDataSet(const QString &login, qint64 herd,
                                                                TDNDataSet &animals, TDNDataSet &feedstuffs,
                                                                TDNDataSet &constraints, bool autoBalance)
{
    checkLogin(login);
    return norforplan::OptimizeRationDataSet(databaseOf(*this), herd, animals, feedstuffs, constraints, autoBalance,
                                             Log());
}

} // namespace norforplan
