/*
 * Gives each test an offline database of its own in a temporary folder, filled from the shipped
 * reference data. SetUp opens it through open(), which a test can call again with another data
 * folder to meet the same file under a different version. The query helpers run on the connection
 * of the current db, so db must be set when they are called.
 */
#pragma once
// An offline database in a private temporary folder, loaded from the shipped data/norfor.

#include "norforplan/OfflineDatabase.h"
#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace nftest {

inline QString shippedDataDir() { return testsupport::sourceDir() + QStringLiteral("/data/norfor"); }

class OfflineDbTest : public ::testing::Test {
protected:
    void SetUp() override { db = open(shippedDataDir()); }

    std::unique_ptr<norforplan::OfflineDatabase> open(const QString &dataDir)
    {
        norforplan::OfflineDatabase::Options o;
        o.host = tmp.path();  // an absolute path names the instance folder itself
        o.name = QStringLiteral("NorForOffline");
        o.referenceDataDir = dataDir;
        o.log = [this](const QString &line) { logLines << line; };
        auto d = std::make_unique<norforplan::OfflineDatabase>(o);
        d->open();
        return d;
    }

    QSqlDatabase conn() const { return db->connection(); }

    // First column of the first row of a query with bound values.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(conn());
        q.prepare(sql);
        for (const auto &v : values)
            q.addBindValue(v);
        // A failed statement and an empty result both give an invalid QVariant, which reads as 0
        // or as an empty string.
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    QStringList column(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(conn());
        q.prepare(sql);
        for (const auto &v : values)
            q.addBindValue(v);
        QStringList out;
        if (q.exec())
            while (q.next())
                out << q.value(0).toString();
        return out;
    }

    // A failed ASSERT leaves this helper only; the calling test goes on.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(conn());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const auto &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    testsupport::TempDir tmp;
    QStringList logLines;
    // Declared last and so destroyed first, while logLines, which the log callback writes to,
    // still exists.
    std::unique_ptr<norforplan::OfflineDatabase> db;
};

} // namespace nftest
