// The web-service login on real settings and registry-store files, the
// password in the secret store's double.
#include "app/Globals.h"
#include "app/WebServiceLogin.h"

#include "CommonSql/ExtData.h"
#include "platform/core/IniFile.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/ScriptedMessages.h"

#include "TestSupport.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The key under which writeRegistry stores the values that ReadRegistryWsUser and the login fall
// back on.
const QString kKelnox = QStringLiteral("SOFTWARE\\Brunvall\\kelnox");

class WebServiceLoginTest : public ::testing::Test {
protected:
    // The login code takes over the store, so the plain pointer is fetched before the move. The
    // registry file is removed because its path is shared by the tests, and values left in it
    // would act as a fallback login.
    void SetUp() override
    {
        auto store = std::make_unique<platform::MemorySecretStore>(true);
        secrets = store.get();
        SetWebServiceSecretStore(std::move(store));
        QFile::remove(platform::RegistryStore::DefaultFileName());
    }
    void TearDown() override
    {
        SetWebServiceSecretStore(nullptr);
        QFile::remove(platform::RegistryStore::DefaultFileName());
    }
    // Each call gives a new object over the same folders. A second call within a test thus acts
    // like a restart of the program: it knows only what the settings file, the registry store and
    // the secret store hold.
    std::unique_ptr<TGlobals> make()
    {
        QDir().mkpath(dir.file(QStringLiteral("prog")));
        return std::make_unique<TGlobals>(TGlobals::Folders{dir.file(QStringLiteral("prog")),
                                                            dir.file(QStringLiteral("data")),
                                                            dir.file(QStringLiteral("config"))});
    }
    // The raw text of the settings file, used to check that a name or password does not appear in
    // it in clear.
    QString settingsText(const TGlobals &g)
    {
        QFile f(g.IniFileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Registry values are stored scrambled: "E" scrambles, and "D", used further down, gives the
    // clear text back.
    void writeRegistry(const QString &name, const QString &clearValue)
    {
        platform::RegistryStore().WriteString(platform::RegistryRoot::LocalMachine, kKelnox, name,
                                              ScrambleText(QStringLiteral("E"), clearValue));
    }

    testsupport::TempDir dir;
    platform::ui::ScriptedMessages messages;
    // Not owned: it points into the store handed to SetWebServiceSecretStore and must be set anew
    // when a test puts in another store.
    platform::MemorySecretStore *secrets = nullptr;
};

} // namespace

// The category follows from how the name begins, after blanks and line ends around it are dropped
// and case is ignored: " \t BWS123 \r\n" gives 3. Longer beginnings matter, since "bwlu1" gives 6
// and "bwfod" 7, while "bwl" and "bwf" fall to 11, the answer for names that fit nothing. "abws"
// is 11 because the match must be at the start.
TEST(UserCategory, PrefixTableInOrder)
{
    const std::pair<const char *, int> cases[] = {
        {"", 11},        {" \t BWS123 \r\n", 3}, {"bw1", 11},   {"Bf77", 1},   {"bwa9", 2}, {"BWC", 8},
        {"bwlu1", 6},    {"bwl", 11},            {"bwp", 9},    {"bwz1", 10},  {"bwfod", 7}, {"bwf", 11},
        {"ba5", 0},      {"bg", 1},              {"bi", 1},     {"bj", 1},     {"bk", 1},   {"bm", 1},
        {"bn", 1},       {"bo", 1},              {"bp", 1},     {"br", 1},     {"bt", 1},   {"bb1", 4},
        {"bh", 5},       {"bx", 11},             {"abws", 11},  {"b", 11},
    };
    for (const auto &[user, category] : cases)
        EXPECT_EQ(UserCategoryOf(QString::fromLatin1(user)), category) << user;
}

TEST_F(WebServiceLoginTest, NothingStoredGivesEmptyLoginAndCategory11)
{
    auto g = make();
    // True says that nothing stored was damaged, not that there is a login.
    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QString());
    EXPECT_EQ(g->WebServicePassword, QString());
    EXPECT_EQ(g->UserCategory(), 11);
}

TEST_F(WebServiceLoginTest, WrittenLoginReadsBackWithThePasswordOnlyInTheSecretStore)
{
    {
        // The inner block ends the first object before the next one is made, so the values read
        // below cannot come from its memory.
        auto g = make();
        g->WebServiceUser = QStringLiteral("bws123");
        g->WebServicePassword = QStringLiteral("hemligt ord");
        EXPECT_TRUE(g->WriteWebServiceLogin());
        const QString text = settingsText(*g);
        // The user name is in the file, but scrambled under Setting1; undoing it with "D" gives
        // bws123. The password has no entry there at all.
        EXPECT_FALSE(text.contains(QStringLiteral("bws123")));
        EXPECT_FALSE(text.contains(QStringLiteral("Setting2")));
        EXPECT_EQ(ScrambleText(QStringLiteral("D"),
                               platform::IniFile(g->IniFileName).ReadString("Settings", "Setting1", "")),
                  QStringLiteral("bws123"));
        EXPECT_EQ(secrets->ReadPassword(kWebServiceSecretService, kWebServiceSecretAccount), QStringLiteral("hemligt ord"));
    }
    auto g = make();
    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QStringLiteral("bws123"));
    EXPECT_EQ(g->WebServicePassword, QStringLiteral("hemligt ord"));
    EXPECT_EQ(g->UserCategory(), 3);

    // A blank password writes nothing: the stored one stays.
    g->WebServiceUser = QStringLiteral("ba7");
    g->WebServicePassword = QStringLiteral("  ");
    EXPECT_TRUE(g->WriteWebServiceLogin());
    // Reading replaces the blank password in memory with the stored one, while the user has
    // changed to ba7.
    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QStringLiteral("ba7"));
    EXPECT_EQ(g->WebServicePassword, QStringLiteral("hemligt ord"));
    // No message is shown as long as the secret store is available.
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(WebServiceLoginTest, RegistryFallbackOnlyWhileTheFileHoldsNoUser)
{
    // Only the registry holds a login at first, so bh55 and its password come from there, and bh
    // gives category 5.
    writeRegistry(QStringLiteral("wsuser"), QStringLiteral("bh55"));
    writeRegistry(QStringLiteral("wspass"), QStringLiteral("installationens"));
    EXPECT_EQ(ReadRegistryWsUser(), QStringLiteral("bh55"));
    auto g = make();
    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QStringLiteral("bh55"));
    EXPECT_EQ(g->WebServicePassword, QStringLiteral("installationens"));
    EXPECT_EQ(g->UserCategory(), 5);

    // Once the settings file holds a user, it wins over the registry for both user and password,
    // although the registry values are still there.
    g->WebServiceUser = QStringLiteral("bb1");
    g->WebServicePassword = QStringLiteral("egen");
    EXPECT_TRUE(g->WriteWebServiceLogin());
    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QStringLiteral("bb1"));
    EXPECT_EQ(g->WebServicePassword, QStringLiteral("egen"));
    // The program never writes the registry values.
    EXPECT_EQ(ReadRegistryWsUser(), QStringLiteral("bh55"));

    // A damaged registry value reads as empty.
    platform::RegistryStore().WriteString(platform::RegistryRoot::LocalMachine, kKelnox, QStringLiteral("wsuser"),
                                          QStringLiteral("xyz"));
    // The text xyz was stored without being scrambled, so it cannot be turned back into a name.
    EXPECT_EQ(ReadRegistryWsUser(), QString());
}

TEST_F(WebServiceLoginTest, OldScrambledPasswordMovesIntoTheSecretStore)
{
    auto g = make();
    // The object stays open while the login is read below, so its strings have to reach the file
    // as they are written; hence WriteThrough.
    platform::IniFile ini(g->IniFileName, platform::IniFile::Mode::WriteThrough);
    ini.WriteString("Settings", "Setting1", ScrambleText(QStringLiteral("E"), QStringLiteral("bf77")));
    ini.WriteString("Settings", "Setting2", ScrambleText(QStringLiteral("E"), QStringLiteral("gammalt")));
    // An entry the login knows nothing of, to show that moving the password leaves the rest of the
    // section alone.
    ini.WriteString("Settings", "Annat", QStringLiteral("kvar"));

    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QStringLiteral("bf77"));
    EXPECT_EQ(g->WebServicePassword, QStringLiteral("gammalt"));
    // Reading is what moves the password: it is answered to the caller, put into the secret store
    // and taken out of the file in the same call.
    EXPECT_EQ(secrets->ReadPassword(kWebServiceSecretService, kWebServiceSecretAccount), QStringLiteral("gammalt"));
    // Opened after the move, so that it reads the file as it is now. Only Setting2 is gone; the
    // user stays in Setting1.
    platform::IniFile after(g->IniFileName);
    EXPECT_FALSE(after.ValueExists("Settings", "Setting2"));
    EXPECT_TRUE(after.ValueExists("Settings", "Setting1"));
    EXPECT_EQ(after.ReadString("Settings", "Annat", ""), QStringLiteral("kvar"));

    // Read again: from the secret store.
    auto again = make();
    EXPECT_TRUE(again->ReadWebServiceLogin());
    EXPECT_EQ(again->WebServicePassword, QStringLiteral("gammalt"));
}

TEST_F(WebServiceLoginTest, WithoutSecretServiceThePasswordLastsForTheRunAndTheUserIsTold)
{
    // Built with false, the double stands for a machine without a secret service. It replaces the
    // store from SetUp, so secrets must point to the new one.
    auto memory = std::make_unique<platform::MemorySecretStore>(false);
    secrets = memory.get();
    SetWebServiceSecretStore(std::move(memory));
    auto g = make();
    {
        // An old password stays in the file until a secret service can take it.
        platform::IniFile ini(g->IniFileName, platform::IniFile::Mode::WriteThrough);
        ini.WriteString("Settings", "Setting2", ScrambleText(QStringLiteral("E"), QStringLiteral("gammalt")));
    }
    EXPECT_TRUE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServicePassword, QStringLiteral("gammalt"));
    // The password is usable for this run, yet its entry is kept: removing it now would lose it at
    // the next start.
    EXPECT_TRUE(platform::IniFile(g->IniFileName).ValueExists("Settings", "Setting2"));

    g->WebServiceUser = QStringLiteral("bwa1");
    g->WebServicePassword = QStringLiteral("nytt");
    EXPECT_TRUE(g->WriteWebServiceLogin());
    // Written twice on purpose: the user is told once, not at each save.
    EXPECT_TRUE(g->WriteWebServiceLogin());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.contains(QStringLiteral("lösenordstjänst")));
    EXPECT_FALSE(settingsText(*g).contains(QStringLiteral("nytt")));
    // The double still holds the new password, which is how it lasts for the run without being
    // written to the settings file.
    EXPECT_EQ(secrets->ReadPassword(kWebServiceSecretService, kWebServiceSecretAccount), QStringLiteral("nytt"));
}

TEST_F(WebServiceLoginTest, DamagedStoredUserClearsBothAndAnswersFalse)
{
    auto g = make();
    // The text is not in the form ScrambleText writes, so the user cannot be read back.
    platform::IniFile(g->IniFileName, platform::IniFile::Mode::WriteThrough)
        .WriteString("Settings", "Setting1", QStringLiteral("inte hex"));
    secrets->WritePassword(kWebServiceSecretService, kWebServiceSecretAccount, QStringLiteral("x"));
    // Both fields start with a value, and the secret store holds a password too. A damaged user
    // must clear the two fields all the same, so that no password is left standing without its
    // user.
    g->WebServiceUser = QStringLiteral("kvar");
    g->WebServicePassword = QStringLiteral("kvar");
    EXPECT_FALSE(g->ReadWebServiceLogin());
    EXPECT_EQ(g->WebServiceUser, QString());
    EXPECT_EQ(g->WebServicePassword, QString());
}
