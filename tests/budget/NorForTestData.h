#pragma once
// The NorFor data module as the budget's tests load it: its offline database
// and server store in the test's temporary folder, the reference data of the
// source tree, no log; and a statement run on its offline database.

#include "TestSupport.h"
#include "norfor/NorForDataModule.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace budgettest {

inline TNorForConnectionSettings NorForTestSettings(const testsupport::TempDir &dir)
{
    TNorForConnectionSettings settings;
    settings.DBHost = dir.file(QStringLiteral("NORFOR"));
    QDir().mkpath(settings.DBHost);
    settings.DBName = QStringLiteral("NorForOffline");
    settings.ServerStorePath = dir.file(QStringLiteral("server/NorForServer.sqlite"));
    settings.ReferenceDataDir = testsupport::sourceDir() + QStringLiteral("/data/norfor");
    settings.Log = [](const QString &) {};
    return settings;
}

inline void ExecNorFor(TNorForData &data, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(data.NorForConnection());
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant &v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

} // namespace budgettest
