/*
 * Decides whether the program may start on the local NorFor database, and words that database's
 * faults for the user. The check first finds the path, then drops a file left unmade, and then
 * tests what is there; only a file found damaged leads to a question. Failures before the test are
 * traced and do not stop the start, while a refusal or a failed move does. The error text works
 * from the message alone and opens no file.
 */
#include "norfor/NorForDatabaseCheck.h"

#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "CommonSql/DbErrors.h"
#include "norforplan/OfflineDatabase.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Backup.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Instance.h"

#include <QDir>

namespace {
// Kept apart from the question's text because it is the menu path the user has to follow.
const QString kSyncCommand = QStringLiteral("Arkiv - Synkronisera... - Välj besättningar...");
}

QString DamagedNorForDatabaseQuestion(const QString &file)
{
    return QStringLiteral("Den lokala NorFor-databasen är skadad:\r") + QDir::toNativeSeparators(file)
           + QStringLiteral("\r\rQuelmira kan skapa den på nytt med NorFors grunddata och fodertabell. "
                            "Den skadade filen sparas i samma mapp.\r"
                            "Besättningarnas fodermedel hämtas sedan från NorFor med ")
           + kSyncCommand
           + QStringLiteral("\rÄndringar av fodermedel som inte har synkroniserats går förlorade.\r\r"
                            "Vill du skapa databasen på nytt? Svarar du Nej avslutas programmet.");
}

bool CheckNorForDatabaseAtStart(const QString &host, const QString &name)
{
    QString file;
    try {
        file = norforplan::offlineDatabaseFile(host, name);
    } catch (const platform::Exception &e) {
        // no such folder: the component's own open tells it
        Trace(QStringLiteral("NorFor database check: ") + e.message(), TRACE_LOCATION);
        return true;
    }
    // A first start cut off while the component made the file left it with
    // nothing in it (no header, or no table): it is made anew without a word.
    // One that cannot be dropped is taken for damaged below.
    try {
        // This comes before the check so that the check meets the file as the drop has left it.
        const platform::sql::Instance instance(host.trimmed());
        if (instance.dropUnmade(name.trimmed(), platform::sql::Instance::Unmade::WithoutTables))
            Trace(file + QStringLiteral(" was left unmade: made anew"), TRACE_LOCATION);
    } catch (const platform::Exception &e) {
        Trace(e.message(), TRACE_LOCATION);
    }
    const platform::sql::DatabaseCheck check = platform::sql::checkDatabaseFile(file);
    // Any condition other than damaged lets the start go on, so a missing file raises no question.
    if (check.condition != platform::sql::DatabaseCondition::Damaged)
        return true;
    Trace(file + QStringLiteral(" is damaged: ") + check.detail, TRACE_LOCATION);
    // Any answer but Yes ends the start, with the file still in its place.
    if (ShowMessageDlg(DamagedNorForDatabaseQuestion(file), mtConfirmation, mbYesNo) != mrYes)
        return false;
    try {
        // The start goes on only when the damaged file has really been moved; otherwise it would
        // be opened again under its old name.
        const QString kept = platform::sql::setDamagedDatabaseAside(file);
        Trace(QStringLiteral("Damaged NorFor database kept as ") + kept, TRACE_LOCATION);
        return true;
    } catch (const platform::Exception &e) {
        Trace(e.message(), TRACE_LOCATION);
        ShowMessageDlg(QStringLiteral("Den skadade NorFor-databasen kunde inte flyttas undan.\r\rFlytta filen ")
                           + QDir::toNativeSeparators(file)
                           + QStringLiteral(" till en annan mapp och starta Quelmira igen."),
                       mtError, mbOKOnly);
        return false;
    }
}

QString NorForDatabaseErrorText(const QString &message)
{
    const platform::sql::StorageFault fault = platform::sql::faultOfText(message);
    // Damage has its own text because the remedy is a restart, where the question is put. Other
    // faults share the common wording.
    if (fault == platform::sql::StorageFault::Damaged)
        return QStringLiteral("Den lokala NorFor-databasen är skadad.\r\r"
                              "Avsluta Quelmira och starta programmet igen: den skadade databasen kan då skapas på nytt.");
    return SwedishDatabaseError(fault, QStringLiteral("NorForOffline"));
}
