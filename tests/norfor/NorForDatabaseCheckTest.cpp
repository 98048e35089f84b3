// The local NorFor database at start and its faults while the program runs:
// a damaged file is told in Swedish, kept or made anew on the user's answer,
// and no fault of it reaches the user in SQLite's English.
#include "NorForDataFixture.h"
#include "tests/support/DamagedFiles.h"

#include "norfor/NorForDatabaseCheck.h"
#include "norforplan/OfflineDatabase.h"
#include "platform/sql/Admin.h"
#include "platform/sql/Instance.h"

#include <QFile>

using namespace nfdtest;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class NorForDatabaseCheck : public NorForDataTest {
protected:
    QString file() const { return norforplan::offlineDatabaseFile(settings.DBHost, settings.DBName); }
    // The database as the last run left it, damaged while the program was not running.
    void damage(testsupport::Damage how)
    {
        data.reset();
        ASSERT_TRUE(testsupport::damageFile(file(), how));
    }
    QStringList keptFiles() const
    {
        return QDir(settings.DBHost).entryList({QStringLiteral("NorForOffline skadad *.sqlite")}, QDir::Files);
    }
};

} // namespace

TEST_F(NorForDatabaseCheck, ADamagedDatabaseAtStartIsToldInSwedishAndKeptOrMadeAnew)
{
    for (const testsupport::Damage how : {testsupport::Damage::AllZero, testsupport::Damage::ZeroPageInMiddle}) {
        SCOPED_TRACE(testsupport::damageName(how));
        damage(how);
        const QByteArray damaged = bytesOf(file());
        platform::ui::ScriptedMessages messages;

        // No: the start ends and the file stays as it is.
        messages.answer(platform::ui::mrNo);
        EXPECT_FALSE(CheckNorForDatabaseAtStart(settings.DBHost, settings.DBName));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).text,
                  QStringLiteral("Den lokala NorFor-databasen är skadad:\r") + QDir::toNativeSeparators(file())
                      + QStringLiteral("\r\rQuelmira kan skapa den på nytt med NorFors grunddata och fodertabell. "
                                       "Den skadade filen sparas i samma mapp.\r"
                                       "Besättningarnas fodermedel hämtas sedan från NorFor med "
                                       "Arkiv - Synkronisera... - Välj besättningar...\r"
                                       "Ändringar av fodermedel som inte har synkroniserats går förlorade.\r\r"
                                       "Vill du skapa databasen på nytt? Svarar du Nej avslutas programmet."));
        EXPECT_EQ(bytesOf(file()), damaged);
        EXPECT_TRUE(keptFiles().isEmpty());

        // Yes: the damaged file is kept beside it and the component makes a new one.
        messages.answer(platform::ui::mrYes);
        EXPECT_TRUE(CheckNorForDatabaseAtStart(settings.DBHost, settings.DBName));
        const QStringList kept = keptFiles();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(bytesOf(settings.DBHost + QLatin1Char('/') + kept.first()), damaged);
        QFile::remove(settings.DBHost + QLatin1Char('/') + kept.first());

        data = std::make_unique<TNorForData>(settings);
        ASSERT_TRUE(data->OpenBasicData());
        ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
        EXPECT_GT(data->cdsNorForFeedStuffs.RecordCount(), 100);
        EXPECT_EQ(platform::sql::checkDatabaseFile(file()).condition, platform::sql::DatabaseCondition::Sound);

        // A sound database goes on without a word.
        messages.clear();
        EXPECT_TRUE(CheckNorForDatabaseAtStart(settings.DBHost, settings.DBName));
        EXPECT_EQ(messages.count(), 0);
    }
}

// A first start cut off while the component made the database left it with
// nothing in it: an empty file, beside the journal of its first page or not,
// or a header without the tables. The next start makes it anew without a word
// (no question of a damaged file), and the component has its data.
TEST_F(NorForDatabaseCheck, ADatabaseACutStartLeftUnmadeIsMadeAnewWithoutAWord)
{
    const struct {
        const char *what;
        bool header, journal;
    } cases[] = {
        {"empty", false, false},
        {"empty beside the journal of its first page", false, true},
        {"a header and no table", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        data.reset();
        const platform::sql::Instance instance(settings.DBHost);
        instance.drop(settings.DBName);
        if (c.header) {
            instance.create(settings.DBName);
        } else {
            QFile empty(file());
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        if (c.journal) {
            QFile journal(file() + QStringLiteral("-journal"));
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            journal.write(QByteArray(512, '\0'));
        }
        platform::ui::ScriptedMessages messages;
        EXPECT_TRUE(CheckNorForDatabaseAtStart(settings.DBHost, settings.DBName));
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_TRUE(keptFiles().isEmpty());

        data = std::make_unique<TNorForData>(settings);
        ASSERT_TRUE(data->OpenBasicData());
        ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
        EXPECT_GT(data->cdsNorForFeedStuffs.RecordCount(), 100);
    }
}

// Damaged behind the start's check: the NorFor feed table tells it in Swedish,
// with what to do, instead of SQLite's "database disk image is malformed".
TEST_F(NorForDatabaseCheck, ADatabaseDamagedWhileInUseIsToldInSwedish)
{
    damage(testsupport::Damage::ZeroPageInMiddle);
    platform::ui::ScriptedMessages messages;
    try {
        data = std::make_unique<TNorForData>(settings);
        data->OpenBasicData();
        data->LoadNorForFeedStuffs(false);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Den lokala NorFor-databasen är skadad.\r\r"
                                                           "Avsluta Quelmira och starta programmet igen: den skadade "
                                                           "databasen kan då skapas på nytt.")});
}
