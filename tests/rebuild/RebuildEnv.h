#pragma once
// The rebuild program's test setting: a database host and instance in a
// temporary folder with the shipped scripts, the database object with Common
// opened (created when asked), an old data folder written by the tests, the
// message seam scripted, and a recorder of what the conversion dialog shows.

#include "../CommonSql/DbTestHost.h"

#include "OldData.h"
#include "TestSupport.h"

#include "rebuild/Conversion.h"
#include "platform/ui/ScriptedMessages.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace rebuildtest {

struct RecordingView : rebuild::TConversionView {
    QStringList infos, gauges;
    int max = -1;
    int steps = 0;
    bool gaugeHidden = false;
    void SetInfo(const QString &t) override { infos << t; }
    void SetGauge(const QString &t) override { gauges << t; }
    void HideGauge() override { gaugeHidden = true; }
    void SetProgressMax(int m) override { max = m; }
    void StepProgress() override { ++steps; }
    void Repaint() override {}
};

class RebuildEnv {
public:
    RebuildEnv()
    {
        platform::paths::setProgramDir(testsupport::sourceDir());
        settings.KtoDataPath = host.dir.file(QStringLiteral("Brunvall/Quelmira/Data"));
        settings.DataPath = host.dir.file(QStringLiteral("data"));
        settings.IniFile = host.settings.IniFile;
        settings.ImagesPath = host.dir.file(QStringLiteral("data/Images"));
        settings.DatabaseVersion = QStringLiteral("6.00");
        settings.PortalURL = QStringLiteral("https://www.example.se/portal");
        QDir().mkpath(settings.KtoDataPath);
        QDir().mkpath(settings.ImagesPath);
        EXPECT_TRUE(db.EnsureServerRunning());
    }
    ~RebuildEnv() { db.CloseCommon(); }

    // Opens Common as the program entry does (created when missing).
    bool openCommon() { return db.OpenCommon(false); }

    QString kto(const QString &name = QString()) const
    {
        return name.isEmpty() ? settings.KtoDataPath : settings.KtoDataPath + QLatin1Char('/') + name;
    }
    QString server() const { return host.settings.DbHostName; }
    bool exists(const QString &database) { return DatabaseExists(server(), database); }

    // A connection of its own to a database, for looking at what was written.
    TSqlConnectionPtr connect(const QString &database)
    {
        TSqlConnectionPtr c;
        EXPECT_TRUE(OpenDatabaseConnection(c, server(), database));
        return c;
    }
    QVariant scalar(const QString &database, const QString &sql, const QVariantList &values = {})
    {
        return connect(database)->scalar(sql, values);
    }

    TestDbHost host;
    TDbGlobals db;
    rebuild::TRebuildSettings settings;
    platform::ui::ScriptedMessages messages;
};

} // namespace rebuildtest
