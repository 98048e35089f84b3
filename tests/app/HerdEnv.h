/*
 * Builds a complete working environment for database tests: temporary folders, a settings object,
 * the common database and one opened herd database. During its life the global pointers Globals
 * and DbGlobals lead to its own objects, and the destructor puts the previous ones back. Tests
 * then reach both databases through short helpers for statements and single values, and can make
 * writes to a herd table fail on demand. Because the globals and the program folder are shared by
 * the whole process, environments may be nested but not overlap otherwise.
 */
#pragma once
// The settings object and the database object on a real Common and herd
// database, created by the shipped scripts in a temporary instance folder.

#include "app/Globals.h"
#include "CommonSql/DbDef.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/ui/ScriptedMessages.h"

#include "TestSupport.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace herdtest {

class HerdEnv {
public:
    static constexpr int kAssociation = 7;
    static constexpr int kHerd = 123;

    HerdEnv()
    {
        TGlobals::Folders f;
        f.programDir = dir.file(QStringLiteral("program"));
        f.dataDir = dir.file(QStringLiteral("data"));
        f.configDir = dir.file(QStringLiteral("config"));
        for (const QString &d : {f.programDir, f.dataDir, f.configDir})
            QDir().mkpath(d);
        {
            // The host name must be in the file before the settings object below is built, because
            // it reads the file in its constructor.
            platform::IniFile ini(f.dataDir + QStringLiteral("/quelmira.ini"), platform::IniFile::Mode::WriteThrough);
            ini.WriteString(QStringLiteral("Settings"), QStringLiteral("DBHostName"), dir.file(QStringLiteral("instance/QUELMIRA")));
        }
        previousGlobals_ = Globals;
        globals = std::make_unique<TGlobals>(f);
        Globals = globals.get();
        // the scripts of the source tree
        platform::paths::setProgramDir(testsupport::sourceDir());
        previousDb_ = DbGlobals;
        DbGlobals = &db;
        // These are expectations because a constructor cannot use the asserting form, which
        // returns. After a failure the later steps still run.
        EXPECT_TRUE(db.EnsureServerRunning());
        EXPECT_TRUE(db.OpenCommon(false));
        EXPECT_TRUE(db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, kAssociation, kHerd,
                                         QStringLiteral("Testgården"), true));
        EXPECT_TRUE(g().OpenHerd(kAssociation, kHerd, false));
    }
    ~HerdEnv()
    {
        // Connections are closed while the settings object and both global pointers are still in
        // place.
        db.CloseCurBes();
        db.CloseCommon();
        DbGlobals = previousDb_;
        globals.reset();
        Globals = previousGlobals_;
        platform::paths::setProgramDir(QString());
    }

    TGlobals &g() { return *globals; }
    TSqlConnection &herdDb() { return *db.CurBesConnection; }
    TSqlConnection &commonDb() { return *db.CommonConnection; }
    void herdExec(const QString &sql, const QVariantList &values = {}) { herdDb().exec(sql, values); }
    void commonExec(const QString &sql, const QVariantList &values = {}) { commonDb().exec(sql, values); }
    QVariant herdScalar(const QString &sql, const QVariantList &values = {}) { return herdDb().scalar(sql, values); }
    QVariant commonScalar(const QString &sql, const QVariantList &values = {}) { return commonDb().scalar(sql, values); }
    // From now on every insert, update and delete of the herd table fails as
    // on a full disk; allowWrites ends that.
    void failWrites(const QString &table)
    {
        for (const QString &write : kWrites)
            herdExec(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN "
                                    "SELECT RAISE(ABORT, 'database or disk is full'); END")
                         .arg(table, write));
    }
    // Drops the triggers by the names failWrites gave them, so it must follow a failWrites call
    // for the same table.
    void allowWrites(const QString &table)
    {
        for (const QString &write : kWrites)
            herdExec(QStringLiteral("DROP TRIGGER fail_%1_%2").arg(table, write));
    }

    // Declared first and so destroyed last, after the database object that has its files in it.
    testsupport::TempDir dir;
    platform::ui::ScriptedMessages messages;
    std::unique_ptr<TGlobals> globals;
    TDbGlobals db;

private:
    static inline const QStringList kWrites = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    TGlobals *previousGlobals_ = nullptr;
    TDbGlobals *previousDb_ = nullptr;
};

} // namespace herdtest
