// The NorFor breed codes of Common's breed register must all be values the component accepts for "Race".

#include "OfflineFixture.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"

#include <QFile>

using nftest::OfflineDbTest;

TEST_F(OfflineDbTest, RaceValuesCoverTheBreedRegister)
{
    QFile f(testsupport::sourceDir() + QStringLiteral("/sql/CreateCommonDbDefaultItems.sql"));
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no Common creation script in the source tree";

    // A Common database made by its creation script, as the program makes it.
    const platform::sql::Instance instance(tmp.file(QStringLiteral("quelmira")));
    instance.create(QStringLiteral("Common"));
    platform::sql::Connection common;
    common.open(instance, QStringLiteral("Common"));
    platform::sql::runScript(common, QString::fromUtf8(f.readAll()));
    QStringList codes;
    QSqlQuery q = common.query(QStringLiteral("SELECT DISTINCT TRIM(BENFFRCRAS) FROM rv_rasins "
                                              "WHERE TRIM(IFNULL(BENFFRCRAS, '')) <> ''"));
    while (q.next())
        codes << q.value(0).toString();
    ASSERT_GE(codes.size(), 3) << "the register names NorFor breeds";

    const QStringList races = scalar(QStringLiteral("SELECT ValidStringValues FROM AnimalParameter WHERE AnimalParameterID = 'Race'"))
                                  .toString().split(QLatin1Char(';'));
    for (const QString &code : codes)
        EXPECT_TRUE(races.contains(code)) << "breed code " << code.toStdString() << " of RV_RASINS is not a NorFor race";
}
