// The NorFor breed codes of Common's breed register must all be values the component accepts for "Race".

#include "OfflineFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <sqlite3.h>

using nftest::OfflineDbTest;

namespace {

int caseInsensitive(void *, int n1, const void *s1, int n2, const void *s2)
{
    const QString a = QString::fromUtf8(static_cast<const char *>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char *>(s2), n2);
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace

TEST_F(OfflineDbTest, RaceValuesCoverTheBreedRegister)
{
    const QString script = testsupport::sourceDir() + QStringLiteral("/sql/CreateCommonDbDefaultItems.sql");
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no Common creation script yet";
    const QString text = QString::fromUtf8(f.readAll());

    // Run the script's batches on a scratch database and read the register it fills.
    const QString connName = QStringLiteral("breed-register");
    QStringList codes;
    {
        QSqlDatabase scratch = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        scratch.setDatabaseName(tmp.file(QStringLiteral("Common.sqlite")));
        ASSERT_TRUE(scratch.open());
        auto *handle = *static_cast<sqlite3 **>(scratch.driver()->handle().data());
        sqlite3_create_collation(handle, "SV_CI", SQLITE_UTF8, nullptr, caseInsensitive);
        const QStringList batches = text.split(QRegularExpression(QStringLiteral("^\\s*GO\\s*$"),
                                                                  QRegularExpression::MultilineOption |
                                                                      QRegularExpression::CaseInsensitiveOption));
        for (const QString &batch : batches) {
            if (batch.trimmed().isEmpty())
                continue;
            char *err = nullptr;
            if (sqlite3_exec(handle, batch.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString message = QString::fromUtf8(err ? err : "");
                sqlite3_free(err);
                if (message.contains(QLatin1String("rv_rasins"), Qt::CaseInsensitive))
                    ADD_FAILURE() << message.toStdString();
            }
        }
        QSqlQuery q(scratch);
        if (q.exec(QStringLiteral("SELECT DISTINCT TRIM(BENFFRCRAS) FROM rv_rasins WHERE TRIM(IFNULL(BENFFRCRAS, '')) <> ''")))
            while (q.next())
                codes << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(connName);
    if (codes.isEmpty())
        GTEST_SKIP() << "the script fills no breed register yet";

    const QStringList races = scalar(QStringLiteral("SELECT ValidStringValues FROM AnimalParameter WHERE AnimalParameterID = 'Race'"))
                                  .toString().split(QLatin1Char(';'));
    for (const QString &code : codes)
        EXPECT_TRUE(races.contains(code)) << "breed code " << code.toStdString() << " of RV_RASINS is not a NorFor race";
}
