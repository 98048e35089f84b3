#include "app/shell/HerdServices.h"

#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Faults.h"

#include <QSqlQuery>
#include <QVariant>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace shell::herd {

namespace {
TSqlConnection *common()
{
    return DbGlobals && DbGlobals->CommonConnection && DbGlobals->CommonConnection->isOpen()
               ? DbGlobals->CommonConnection.get()
               : nullptr;
}

// Book-keeping that opening a herd writes: where the storage refuses it (a
// write-protected file, a full disk) the herd keeps what was stored and the
// herd choice goes on; the fault is told where the user's own work is
// written (an edit).
void keepStoredOnStorageFault(const QString &what, const std::function<void()> &write)
{
    try {
        write();
    } catch (const platform::Exception &e) {
        if (platform::sql::faultOfText(e.message()) == platform::sql::StorageFault::None)
            throw;
        SHELL_TRACE(what + u": "_s + e.message());
    }
}
} // namespace

int CountHerds() { return Globals ? Globals->CountHerds() : 0; }
bool HerdExists(int association, int herd) { return Globals && Globals->HerdExists(association, herd); }
int FirstStartedPeriod() { return Globals ? Globals->FirstStartedPeriod() : 0; }
bool LatestPeriodCalculated() { return Globals && Globals->LatestPeriodCalculated(); }
bool HasLactationCurves() { return Globals && Globals->HasLactationCurves(); }
void UpdateHerdAnimalGroup()
{
    if (Globals)
        keepStoredOnStorageFault(u"UpdateHerdAnimalGroup"_s, [] { Globals->UpdateHerdAnimalGroup(); });
}

void UpdateImportState(TGlobals &g)
{
    keepStoredOnStorageFault(u"UpdateHerdImportState"_s,
                             [&g] { g.UpdateHerdImportState(g.IDFORNR, g.IDBESNR, g.DAPROVMJK); });
}

QDateTime LastSync(int association, int herd)
{
    TSqlConnection *c = common();
    if (!c)
        return {};
    QSqlQuery q = c->query(u"SELECT DTLASTSYNC FROM rv_besreg WHERE IDFORNR = ? AND IDBESNR = ?"_s, {association, herd});
    if (!q.next() || q.value(0).isNull())
        return {};
    QDateTime d = q.value(0).toDateTime();
    return d.isValid() ? d : QDateTime(q.value(0).toDate(), QTime(0, 0));
}

void MarkForBackup(int association, int herd)
{
    try {
        if (TSqlConnection *c = common())
            c->exec(u"UPDATE rv_besreg SET KDAPPL3 = ? WHERE IDFORNR = ? AND IDBESNR = ?"_s, {true, association, herd});
    } catch (const platform::Exception &e) {
        // A disk that takes no mark leaves the herd open for reading: the
        // full disk is told where the work is written (the settings, an edit).
        if (platform::sql::faultOfText(e.message()) == platform::sql::StorageFault::None)
            ReportException(std::current_exception());
        else
            SHELL_TRACE(u"MarkForBackup: "_s + e.message());
    }
}

} // namespace shell::herd
