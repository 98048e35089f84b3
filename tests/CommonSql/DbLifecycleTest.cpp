#include "CommonSql/DbDef.h"
#include "DbTestHost.h"
#include "ReadOnlyFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/VersionInfo.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {
struct Lifecycle : TestDbHost {
    TDbGlobals db;
    Lifecycle()
    {
        writeDefaultScripts();
        EXPECT_TRUE(db.EnsureServerRunning());
    }
    QString herdRows()
    {
        QStringList rows;
        QSqlQuery q = db.CommonConnection->query(
            QStringLiteral("SELECT idfornr, idbesnr, bebesnamn, kdappl1 FROM rv_besreg ORDER BY idbesnr, idfornr"));
        while (q.next())
            rows << QStringLiteral("%1-%2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toString()).arg(q.value(3).toInt());
        return rows.join(QStringLiteral("; "));
    }
    platform::sql::Instance inst() const { return platform::sql::Instance(instanceFolder()); }
    // Herd 7-1 "Ekgården" at an older structure version, as a conversion
    // leaves it, closed; its file (empty when it could not be made).
    QString addOlderClosedHerd()
    {
        if (!db.OpenCommon(false)
            || !db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, 7, 1, QStringLiteral("Ekgården"), true))
            return QString();
        db.CurBesConnection->exec(QStringLiteral("UPDATE dbversion SET version = '6.00'"));
        const QString file = db.CurBesConnection->filePath();
        return db.CloseCurBes() ? file : QString();
    }
};
} // namespace

TEST(CommonLifecycle, CreateOpenUpdateAndVersionErrors)
{
    Lifecycle t;
    EXPECT_FALSE(t.db.CommonExists());
    ASSERT_TRUE(t.db.OpenCommon(false));
    EXPECT_TRUE(t.db.CommonCreated);
    EXPECT_FALSE(t.db.CommonVersionError);
    EXPECT_EQ(GetDbVersion(t.db.CommonConnection.get()), QStringLiteral("6.40"));
    EXPECT_EQ(platform::sql::primaryKeyFields(t.db.CommonConnection->database(), QStringLiteral("rv_view_indpm2")),
              QStringLiteral("idfodid;idpnr1;idpnr2"));
    EXPECT_TRUE(t.db.CloseCommon());

    // An older Common is brought up to date by the update script's sections.
    {
        TSqlConnectionPtr c = NewSqlServerConnection(t.instanceFolder(), QStringLiteral("Common"));
        c->exec(QStringLiteral("UPDATE dbversion SET version = '6.30'"));
    }
    ASSERT_TRUE(t.db.OpenCommon(true));
    EXPECT_FALSE(t.db.CommonCreated);
    EXPECT_EQ(t.db.DbVersion, QStringLiteral("6.30"));
    EXPECT_EQ(GetDbVersion(t.db.CommonConnection.get()), QStringLiteral("6.40"));
    EXPECT_EQ(t.db.CommonConnection->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('rv_rasins', 'rv_ktovar')")).toInt(), 2);
    EXPECT_TRUE(t.messages.isEmpty());

    // Missing update script and an old version: open, version error, message on request.
    t.db.CommonConnection->exec(QStringLiteral("UPDATE dbversion SET version = '6.30'"));
    QFile::remove(t.script(QStringLiteral("UpdateCommonDbItems.sql")));
    ASSERT_TRUE(t.db.OpenCommon(true));
    EXPECT_TRUE(t.db.CommonVersionError);
    EXPECT_TRUE(t.db.CommonConnection->isOpen());
    EXPECT_EQ(t.messages.value(0), QStringLiteral("dlg 1: Fel version av databas: Common\r\rVälj Arkiv - Återställning - Gemensam data..."));

    // A failing update: rolled back, message, connection closed, open fails.
    t.messages.clear();
    t.writeScript(QStringLiteral("UpdateCommonDbItems.sql"),
                  QStringLiteral("-- version 6.40\nCREATE TABLE rv_new (x);\nINSERT INTO nowhere VALUES (1);\n"));
    EXPECT_FALSE(t.db.OpenCommon(false));
    EXPECT_FALSE(t.db.CommonConnection->isOpen());
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Fel vid uppdatering av databas: Common\r\rKontakta Kundsupport!")});
    TSqlConnectionPtr check = NewSqlServerConnection(t.instanceFolder(), QStringLiteral("Common"));
    EXPECT_EQ(GetDbVersion(check.get()), QStringLiteral("6.30"));
    EXPECT_EQ(check->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'rv_new'")).toInt(), 0);

    t.db.ShowVersionError(QStringLiteral("master"), true);
    t.db.ShowVersionError(QStringLiteral("SE000001"), true);
    t.db.ShowVersionError(QStringLiteral("Common"), false);
    EXPECT_TRUE(t.messages.last().endsWith(QStringLiteral("Aktuell besättning...")));
    EXPECT_TRUE(t.messages[t.messages.size() - 2].endsWith(QStringLiteral("Systemdata...")));
}

TEST(CommonLifecycle, FailedCreationDropsCommonAndAborts)
{
    Lifecycle t;
    t.writeScript(QStringLiteral("CreateCommonDbDefaultItems.sql"), QStringLiteral("CREATE TABLE a (x);\nGO\nSELECT nope;\n"));
    EXPECT_FALSE(t.db.CreateCommon(t.db.CommonConnection));
    EXPECT_FALSE(t.db.CommonExists());
    // The failing statement is shown: it is all the user learns of why.
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_TRUE(t.messages[0].startsWith(QStringLiteral("dlg 1: "))) << t.messages[0].toStdString();
    EXPECT_TRUE(t.messages[0].contains(QStringLiteral("SELECT nope"))) << t.messages[0].toStdString();
    EXPECT_THROW(t.db.OpenCommon(false), platform::EAbort);
    EXPECT_TRUE(t.traces.contains(QStringLiteral("Error creating or connecting to database: Common")));

    QFile::remove(t.script(QStringLiteral("CreateCommonDbDefaultItems.sql")));
    t.messages.clear();
    EXPECT_FALSE(t.db.CreateCommon(t.db.CommonConnection));
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Skriptfil saknas: ") + t.script(QStringLiteral("CreateCommonDbDefaultItems.sql"))});
}

TEST(CommonLifecycle, RebuildProgramAndVersion)
{
    Lifecycle t;
    EXPECT_FALSE(TDbGlobals::OldDataExists(t.dir.path()));
    {   // the old generation wrote its names in upper case as well
        testsupport::TempDir upper;
        QFile dbf(upper.file(QStringLiteral("BESREG.DBF")));
        dbf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(TDbGlobals::OldDataExists(upper.path()));
    }
    QFile old(t.dir.file(QStringLiteral("besreg.dbf")));
    old.open(QIODevice::WriteOnly);
    old.close();
    EXPECT_TRUE(TDbGlobals::OldDataExists(t.dir.path()));

    // A rebuild program that exits 0 and writes its version; one that fails.
    const QString program = t.db.RebuildProgramFile();
    EXPECT_EQ(program, t.db.ExeDir() + QStringLiteral("velkatun"));
    EXPECT_FALSE(t.db.RunRebuildProgram());   // missing
    auto writeProgram = [&](const QString &body) {
        QFile f(program);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // started with "/ALLOWSTART" and this process's id, by this process
    writeProgram(QStringLiteral("[ \"$1\" = /ALLOWSTART ] || exit 3\n[ \"$QUELMIRA_OVERLAMNANDE\" = \"$PPID\" ] || exit 4\nexit 0"));
    EXPECT_TRUE(t.db.RunRebuildProgram());
    writeProgram(QStringLiteral("exit 1"));
    EXPECT_FALSE(t.db.RunRebuildProgram());
    // a refusal (exit code -1) ends by itself; a killed program is cut off
    struct End {
        const char *body;
        bool cutOff;
    };
    for (const End &end : {End{"exit 255", false}, End{"kill -9 $$", true}}) {
        SCOPED_TRACE(end.body);
        writeProgram(QString::fromLatin1(end.body));
        bool cutOff = !end.cutOff;
        EXPECT_FALSE(t.db.RunRebuildProgram(&cutOff));
        EXPECT_EQ(cutOff, end.cutOff);
    }

    platform::version::Block block;
    block.values = {{QStringLiteral("DatabaseVersion"), QStringLiteral("6.10")}};
    ASSERT_TRUE(platform::version::WriteVersionFile(program, block));
    EXPECT_TRUE(t.db.RebuildVersionMatches());   // no key: counts as equal
    auto writeIni = [&](const QString &version) {
        QFile ini(t.settings.IniFile);
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(("[Rekonstruktion]\r\nVersion=" + version + "\r\n").toUtf8());
    };
    writeIni(QStringLiteral("6.10"));
    EXPECT_TRUE(t.db.RebuildVersionMatches());
    writeIni(QStringLiteral("6.9"));   // decimal: 6.9 is above 6.10
    EXPECT_TRUE(t.db.RebuildVersionMatches());
    writeIni(QStringLiteral("6.09"));
    EXPECT_FALSE(t.db.RebuildVersionMatches());
}

TEST(HerdLifecycle, AddOpenChangeDelete)
{
    Lifecycle t;
    ASSERT_TRUE(t.db.OpenCommon(false));
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 1234, QStringLiteral("Åkergården"), true));
    EXPECT_TRUE(t.db.HerdDbExists(1234));
    EXPECT_EQ(t.db.CurBesConnection->databaseName(), QStringLiteral("SE001234"));
    EXPECT_EQ(t.herdRows(), QStringLiteral("7-1234 Åkergården 1"));
    EXPECT_EQ(t.db.CurBesConnection->scalar(QStringLiteral("SELECT idfornr || '-' || idbesnr FROM rv_besupp")).toString(), QStringLiteral("7-1234"));
    EXPECT_TRUE(t.traces.contains(QStringLiteral("Start: AddBesSQLDatabase")));
    EXPECT_TRUE(t.traces.contains(QStringLiteral("End: AddBesSQLDatabase")));

    // Adding it again updates the name, leaves the identity row, runs no creation script.
    t.db.CurBesConnection->exec(QStringLiteral("INSERT INTO rv_bestyp VALUES (1, 'kept')"));
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 1234, QStringLiteral("Nytt namn"), true));
    EXPECT_EQ(t.herdRows(), QStringLiteral("7-1234 Nytt namn 1"));
    EXPECT_EQ(t.db.CurBesConnection->scalar(QStringLiteral("SELECT count(*) FROM rv_besupp")).toInt(), 1);
    EXPECT_EQ(t.db.CurBesConnection->scalar(QStringLiteral("SELECT benamn FROM rv_bestyp")).toString(), QStringLiteral("kept"));

    // Short form (the rebuild program): database only, not registered.
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 55));
    EXPECT_TRUE(t.db.HerdDbExists(55));
    EXPECT_EQ(t.herdRows(), QStringLiteral("7-1234 Nytt namn 1"));

    // Open the first herd again; change its association and name.
    ASSERT_TRUE(t.db.OpenCurBes(QStringLiteral("SE001234"), true));
    EXPECT_TRUE(t.db.CurBesConnected());
    ASSERT_TRUE(t.db.ChangeHerd(t.db.CommonConnection.get(), t.db.CurBesConnection.get(), 7, 8, 1234, QStringLiteral("Gården"), true));
    EXPECT_EQ(t.herdRows(), QStringLiteral("8-1234 Gården 1"));
    EXPECT_EQ(t.db.CommonConnection->scalar(QStringLiteral("SELECT kdimport FROM rv_besreg")).toInt(), 1);
    EXPECT_EQ(t.db.CurBesConnection->scalar(QStringLiteral("SELECT idfornr FROM rv_besupp")).toInt(), 8);
    // The herd is already registered under the new association: nothing changes.
    t.db.CommonConnection->exec(QStringLiteral("INSERT INTO rv_besreg (idfornr, idbesnr, bebesnamn, kdappl1) VALUES (9, 1234, 'Annan', 1)"));
    EXPECT_FALSE(t.db.ChangeHerd(t.db.CommonConnection.get(), t.db.CurBesConnection.get(), 8, 9, 1234, QStringLiteral("X"), false));
    // Same association: only the name, no existence test.
    EXPECT_TRUE(t.db.ChangeHerd(t.db.CommonConnection.get(), t.db.CurBesConnection.get(), 8, 8, 1234, QStringLiteral("Gården 2"), false));
    EXPECT_EQ(t.herdRows(), QStringLiteral("8-1234 Gården 2 1; 9-1234 Annan 1"));

    // Deleting an open herd database is refused and changes nothing.
    EXPECT_FALSE(t.db.DeleteHerdDatabase(t.db.CommonConnection.get(), 8, 1234));
    EXPECT_TRUE(t.db.HerdDbExists(1234));
    EXPECT_EQ(t.herdRows(), QStringLiteral("8-1234 Gården 2 1; 9-1234 Annan 1"));
    EXPECT_TRUE(t.hasMessage(QStringLiteral("kan inte tas bort eftersom den används")));
    // Closed: both register rows of that herd number go, and the database.
    EXPECT_TRUE(t.db.CloseCurBes());
    EXPECT_TRUE(t.db.DeleteHerdDatabase(t.db.CommonConnection.get(), 8, 1234));
    EXPECT_FALSE(t.db.HerdDbExists(1234));
    EXPECT_EQ(t.herdRows(), QString());
    EXPECT_EQ(t.inst().databases(), (QStringList{QStringLiteral("Common"), QStringLiteral("master"), QStringLiteral("SE000055")}));
}

TEST(HerdLifecycle, FailuresLeaveNoHalfMadeHerd)
{
    Lifecycle t;
    ASSERT_TRUE(t.db.OpenCommon(false));
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 1, QStringLiteral("Första"), true));

    // The registration fails (a trigger refuses the row): the new database is
    // dropped and the herd connection is back on the former herd.
    t.db.CommonConnection->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON rv_besreg WHEN NEW.idbesnr = 2 "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 2, QStringLiteral("Andra"), true));
    EXPECT_FALSE(t.db.HerdDbExists(2));
    EXPECT_EQ(t.db.CurBesConnection->databaseName(), QStringLiteral("SE000001"));
    EXPECT_EQ(t.herdRows(), QStringLiteral("7-1 Första 1"));
    EXPECT_TRUE(t.traces.contains(QStringLiteral("Database dropped")));

    // The creation script fails: nothing registered, nothing left.
    t.writeScript(QStringLiteral("CreateSeDbDefaultItems.sql"), QStringLiteral("CREATE TABLE rv_besupp (idfornr, idbesnr);\nSELECT nope;\n"));
    EXPECT_FALSE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 3, QStringLiteral("Tredje"), true));
    EXPECT_FALSE(t.db.HerdDbExists(3));
    EXPECT_EQ(t.herdRows(), QStringLiteral("7-1 Första 1"));

    QFile::remove(t.script(QStringLiteral("CreateSeDbDefaultItems.sql")));
    EXPECT_FALSE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 4, QStringLiteral("Fjärde"), true));
    EXPECT_TRUE(t.messages.last().startsWith(QStringLiteral("dlg 1: Skriptfil saknas: ")));

    // The register deletion fails after the database was moved aside: it comes back.
    t.db.CloseCurBes();
    t.db.CommonConnection->exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON rv_besreg BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_FALSE(t.db.DeleteHerdDatabase(t.db.CommonConnection.get(), 7, 1));
    EXPECT_TRUE(t.db.HerdDbExists(1));
    EXPECT_EQ(t.herdRows(), QStringLiteral("7-1 Första 1"));
}

TEST(HerdLifecycle, OpeningOlderAndBrokenHerdDatabases)
{
    Lifecycle t;
    ASSERT_TRUE(t.db.OpenCommon(false));
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 1, QStringLiteral("Gård"), true));
    t.db.CurBesConnection->exec(QStringLiteral("UPDATE dbversion SET version = '6.20'"));
    ASSERT_TRUE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));   // updated
    EXPECT_EQ(GetDbVersion(t.db.CurBesConnection.get()), QStringLiteral("6.40"));
    EXPECT_FALSE(t.db.CurBesVersionError);

    t.db.CurBesConnection->exec(QStringLiteral("UPDATE dbversion SET version = '6.20'"));
    QFile::remove(t.script(QStringLiteral("UpdateSeDbItems.sql")));
    EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));   // closed, not used
    EXPECT_TRUE(t.db.CurBesVersionError);
    EXPECT_FALSE(t.db.CurBesConnected());
    EXPECT_EQ(t.messages.last(), QStringLiteral("dlg 1: Fel version av databas: SE000001\r\rVälj Arkiv - Återställning - Aktuell besättning..."));

    t.writeScript(QStringLiteral("UpdateSeDbItems.sql"), QStringLiteral("-- version 6.40\nSELECT nope;\n"));
    t.messages.clear();
    EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000001"), false));
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Fel vid uppdatering av databas: SE000001\r\rKontakta Kundsupport!")});
    t.messages.clear();
    EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000777"), true));
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Fel vid öppning av databas: SE000777\r\rVälj Arkiv - Återställning - Aktuell besättning...")});

    // A sound file that does not open for a full disk needs no restore: the cause is told.
    t.writeScript(QStringLiteral("UpdateSeDbItems.sql"), QStringLiteral("-- version 6.40\n"));
    ASSERT_TRUE(t.db.CloseCurBes());
    t.messages.clear();
    {
        const testsupport::FileSizeLimit full(4096);
        EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));
    }
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_TRUE(t.messages[0].startsWith(QStringLiteral("dlg 1: Fel vid öppning av databas: SE000001\r\r"))) << t.messages[0].toStdString();
    EXPECT_FALSE(t.messages[0].contains(QStringLiteral("Återställning"))) << t.messages[0].toStdString();
}

// A herd converted from the old data is at an older structure version, which
// its first opening brings up to date: a write. With its file write-protected
// the herd is not opened; the one box tells why in the read-only words and
// names the herd with where to open it once mended, which it then does.
TEST(HerdLifecycle, AnOlderHerdWhoseFileIsWriteProtectedIsNamedInTheBoxAndOpensOnceWritable)
{
    Lifecycle t;
    const QString file = t.addOlderClosedHerd();
    ASSERT_FALSE(file.isEmpty());
    testsupport::ReadOnlyFile readOnly(file);
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    t.messages.clear();
    EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));
    EXPECT_FALSE(t.db.CurBesConnected());
    EXPECT_EQ(t.messages,
              QStringList{QStringLiteral(
                  "dlg 1: Fel vid uppdatering av databas: SE000001\r\rDatabasen SE000001 är skrivskyddad.\r"
                  "Ta bort skrivskyddet från databasens fil och kontrollera att du har behörighet att skriva i den och i "
                  "databasens mapp.\rFörsök sedan igen.\r\rBesättningen 7-1 Ekgården har inte öppnats.\r"
                  "Öppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat.")});

    readOnly.makeWritable();
    t.messages.clear();
    EXPECT_TRUE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));
    EXPECT_EQ(GetDbVersion(t.db.CurBesConnection.get()), QStringLiteral("6.40"));
    EXPECT_TRUE(t.messages.isEmpty()) << t.messages.join(u'|').toStdString();
}

// The same herd on a disk without room for its logs: it does not even open.
// The one box tells the full disk and names the herd with where to open it
// once there is room, which it then does.
TEST(HerdLifecycle, AnOlderHerdAFullDiskKeepsFromOpeningIsNamedInTheBoxAndOpensWithRoom)
{
    Lifecycle t;
    const QString file = t.addOlderClosedHerd();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
    t.messages.clear();
    {
        const testsupport::FileSizeLimit full(1);
        EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));
    }
    EXPECT_FALSE(t.db.CurBesConnected());
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("dlg 1: Fel vid öppning av databas: SE000001\r\r"
                                                     "Disken är full.\rFrigör utrymme på disken och försök igen.\r\r"
                                                     "Besättningen 7-1 Ekgården har inte öppnats.\r"
                                                     "Öppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat.")});

    t.messages.clear();
    EXPECT_TRUE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));
    EXPECT_EQ(GetDbVersion(t.db.CurBesConnection.get()), QStringLiteral("6.40"));
    EXPECT_TRUE(t.messages.isEmpty()) << t.messages.join(u'|').toStdString();
}

TEST(HerdLifecycle, MonitorFollowsTheSetting)
{
    Lifecycle t;
    t.settings.DbMonitor = true;
    t.db.Monitor.setLogFile(t.dir.file(QStringLiteral("monitor.log")));
    ASSERT_TRUE(t.db.OpenCommon(false));
    t.db.CommonConnection->exec(QStringLiteral("SELECT count(*) FROM rv_besreg WHERE bebesnamn = ?"), {QStringLiteral("hemligt")});
    ASSERT_FALSE(t.db.Monitor.entries().isEmpty());
    EXPECT_TRUE(t.db.Monitor.entries().last().sql.startsWith(QStringLiteral("SELECT count(*) FROM rv_besreg")));
    QFile log(t.dir.file(QStringLiteral("monitor.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("hemligt"));
}

// An existing Common or herd database file of 0 bytes is damaged: it is
// refused with a message that names it, and nothing is written into it.
TEST(DamagedDatabases, EmptyCommonAndHerdFilesAreRefusedNamingTheFile)
{
    Lifecycle t;
    const QString common = t.inst().databaseFile(QStringLiteral("Common"));
    {
        QFile f(common);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(t.db.CommonExists());
    EXPECT_FALSE(t.db.OpenCommon(false));
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_TRUE(t.messages[0].contains(QDir::toNativeSeparators(common))) << t.messages[0].toStdString();
    EXPECT_TRUE(t.messages[0].contains(QStringLiteral("är tom (0 byte)"))) << t.messages[0].toStdString();
    EXPECT_EQ(QFileInfo(common).size(), 0);
    EXPECT_THROW(NewSqlServerConnection(t.instanceFolder(), QStringLiteral("Common")), platform::EDatabaseError);
    EXPECT_EQ(QFileInfo(common).size(), 0);

    // Creating stays as it is: without the file Common is made anew, and a herd too.
    ASSERT_TRUE(QFile::remove(common));
    t.messages.clear();
    ASSERT_TRUE(t.db.OpenCommon(false));
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 1, QStringLiteral("Gård"), true));
    ASSERT_TRUE(t.db.CloseCurBes());
    const QString herd = t.inst().databaseFile(QStringLiteral("SE000001"));
    {
        QFile f(herd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    for (const QString &companion : platform::sql::companionFiles(herd))
        QFile::remove(companion);
    EXPECT_TRUE(t.db.HerdDbExists(1));
    EXPECT_FALSE(t.db.OpenCurBes(QStringLiteral("SE000001"), true));
    ASSERT_EQ(t.messages.size(), 1);
    EXPECT_EQ(t.messages[0], QStringLiteral("dlg 1: Databasfilen ") + QDir::toNativeSeparators(herd)
                                 + QStringLiteral(" är tom (0 byte) och därför skadad. Databasen öppnas inte.\r\r"
                                                  "Återställ den från en säkerhetskopia."));
    EXPECT_FALSE(t.db.CurBesConnected());
    EXPECT_EQ(QFileInfo(herd).size(), 0);
    ASSERT_TRUE(t.db.AddBesSQLDatabase(t.db.CommonConnection, t.db.CurBesConnection, 7, 2, QStringLiteral("Ny"), true));
    EXPECT_GT(QFileInfo(t.inst().databaseFile(QStringLiteral("SE000002"))).size(), 0);
}
