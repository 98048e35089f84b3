// The settings object on real INI files in a temporary program, data and
// configuration folder.
#include "app/Globals.h"
#include "app/GlobalsSupport.h"

#include "platform/core/IniFile.h"
#include "platform/ui/ScriptedMessages.h"

#include "TestSupport.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace {
// Makes the parent folders first, because QFile does not create missing directories when it opens
// a file. Existing content is replaced, not appended to. The assertion only leaves this helper:
// after a failed open the calling test is marked as failed but runs on.
void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// must tell the two apart has to check for existence as well.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test gets its own fixture object, and within one test the folders and the message recorder
// are shared by every settings object it makes. Message counts therefore add up across several
// make() calls.
class GlobalsTest : public ::testing::Test {
protected:
    QString program() const { return dir.file(QStringLiteral("prog")); }
    QString data() const { return dir.file(QStringLiteral("data")); }
    QString config() const { return dir.file(QStringLiteral("config")); }
    // This is the location without a redirected data folder. A test whose installation file sets
    // Data has its settings file elsewhere, and neither writeSettings nor setting reaches that
    // one.
    QString settingsFile() const { return data() + QStringLiteral("/quelmira.ini"); }

    // Replaces the whole file, so keys that an earlier settings object stored there are gone
    // unless the new text repeats them.
    void writeSettings(const QString &text) { writeText(settingsFile(), text); }
    void writeInstallation(const QString &text) { writeText(program() + QStringLiteral("/quelmirainst.ini"), text); }

    // Stands for one start of the program: the object is built on whatever the files hold at that
    // moment, so a second call shows what a restart would see. Only the program folder is made
    // here; data and configuration folders exist only if a test or the settings object made them.
    std::unique_ptr<TGlobals> make()
    {
        QDir().mkpath(program());
        return std::make_unique<TGlobals>(TGlobals::Folders{program(), data(), config()});
    }
    // Reads the file afresh with a separate IniFile, so the answer is what was stored and not what
    // a settings object holds in memory. The marker makes a missing key recognisable.
    QString setting(const QString &section, const QString &key)
    {
        return platform::IniFile(settingsFile()).ReadString(section, key, QStringLiteral("<absent>"));
    }

    testsupport::TempDir dir;
    platform::ui::ScriptedMessages messages;
};
} // namespace

TEST_F(GlobalsTest, DefaultsWithoutAnyFile)
{
    auto g = make();
    EXPECT_TRUE(g->LoadError.isEmpty());
    EXPECT_EQ(g->InstIniFileName, program() + QStringLiteral("/quelmirainst.ini"));
    EXPECT_EQ(g->IniFileName, settingsFile());
    EXPECT_EQ(g->DataPath(), data());
    EXPECT_EQ(g->KommDataPath(), data() + QStringLiteral("/KommData"));
    EXPECT_EQ(g->BackupPath(), data() + QStringLiteral("/Backup"));
    // make() created nothing but the program folder, so both subfolders, and the data folder above
    // them, come from the settings object.
    EXPECT_TRUE(QFileInfo(g->KommDataPath()).isDir());
    EXPECT_TRUE(QFileInfo(g->BackupPath()).isDir());
    EXPECT_EQ(g->ExeDir(), program() + QStringLiteral("/"));
    EXPECT_EQ(g->LogoBitmapPath(), data() + QStringLiteral("/Images/Quelmira_mini.bmp"));
    // Unlike the settings file, the statistics file is looked up in the configuration folder.
    EXPECT_EQ(g->StatIniFileName(), config() + QStringLiteral("/MSKSTAT.INI"));

    // The switches are joined with "or", so a single one that is on by default fails the line.
    EXPECT_FALSE(g->Param1 || g->Param2 || g->DBMonitorMoskel || g->DBMonitorNorFor);
    EXPECT_EQ(g->AutoBackupMaxGenerations, 30);
    EXPECT_EQ(g->DBHostName, QStringLiteral("(local)\\QUELMIRA"));
    EXPECT_EQ(g->NorForDBHost, QStringLiteral("(local)\\NORFOR"));
    EXPECT_EQ(g->NorForDBName, QStringLiteral("NorForOffline"));
    EXPECT_EQ(g->NorForDbUserName, QStringLiteral("sa"));
    EXPECT_EQ(g->WebServiceURL, TGlobals::DefaultFetchURL());
    EXPECT_EQ(g->WebServiceURLSend, TGlobals::DefaultSendURL());
    EXPECT_EQ(g->WebGatlaURL, TGlobals::DefaultPortalURL());
    EXPECT_EQ(g->WebServiceFunction, 11);
    EXPECT_EQ(g->Mejupp, 35);
    EXPECT_TRUE(g->SendAfterFetch);
    EXPECT_DOUBLE_EQ(g->SpinStepMJPerECM, 0.1);
    EXPECT_DOUBLE_EQ(g->SpinStepAATPerECM, 0.5);
    EXPECT_DOUBLE_EQ(g->SpinStepMinFoder, 0.001);
    EXPECT_TRUE(g->ScalerFoderstat && g->ScalerMedLakt && g->HeaderLogo && g->ShowErrors);
    EXPECT_EQ(g->ScalerPercent, 100);
    EXPECT_FALSE(g->ShowNotes || g->HideGraphs);
    EXPECT_EQ(g->AvkStart, 20);
    EXPECT_EQ(g->AvkStep, 2);
    EXPECT_EQ(g->AvkEnd, 30);
    EXPECT_EQ(g->IDFORNR, 0);
    EXPECT_TRUE(g->UseBackupService());
    EXPECT_EQ(g->OfcMaxLength(), 45);
    EXPECT_EQ(g->UnsentCount, 0);
    EXPECT_TRUE(g->HideAlternativeFeedLimits());
    EXPECT_EQ(g->MonthNames.size(), 12);
    // The list counts from zero: index 4 is the fifth month and index 9 the tenth.
    EXPECT_EQ(g->MonthNames.at(4), QStringLiteral("Maj"));
    EXPECT_EQ(g->MonthNames.at(9), QStringLiteral("Okt"));
    // Missing files are a normal first start and must not bring up a message box.
    EXPECT_EQ(messages.count(), 0);
    // The only key written at start: the backup generations.
    EXPECT_EQ(setting(QStringLiteral("Settings"), QStringLiteral("AutoBackupMaxGenerations")), QStringLiteral("30"));
}

TEST_F(GlobalsTest, InstallationFileNamesFoldersAndSwitches)
{
    const QString other = dir.file(QStringLiteral("elsewhere"));
    // The Data value ends in a backslash on purpose. The path is expected back without it, since
    // file names are appended with their own slash, as in "/Data" followed by "/quelmira.ini".
    writeInstallation(QStringLiteral("[Sökvägar]\nData=") + other + QStringLiteral("/Data\\\nBackup=") + other
                      + QStringLiteral("/Bak\n[Special]\nParam1=1\nParam2=2\nDBMonitorMoskel=1\n"));
    auto g = make();
    EXPECT_EQ(g->DataPath(), other + QStringLiteral("/Data"));
    // The settings file follows the redirected data folder; only the installation file stays in
    // the program folder.
    EXPECT_EQ(g->IniFileName, other + QStringLiteral("/Data/quelmira.ini"));
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/Bak")).isDir());
    EXPECT_TRUE(g->Param1);
    EXPECT_FALSE(g->Param2);   // only "1" switches on
    EXPECT_TRUE(g->DBMonitorMoskel);
    EXPECT_FALSE(g->DBMonitorNorFor);
    // Read on every call: no value is cached.
    writeInstallation(QStringLiteral("[Sökvägar]\nData=") + other + QStringLiteral("/Annan\n"));
    // The same object answers with the new folder, with no second make() in between.
    EXPECT_EQ(g->DataPath(), other + QStringLiteral("/Annan"));
}

// A missing or unreadable number becomes 30 and that 30 is stored, while a usable one is kept.
// With "abc" the value is 30 and the file then says "30"; with "12" both stay at 12.
TEST_F(GlobalsTest, BackupGenerationsWrittenBackOnlyWhenThirty)
{
    struct Case { const char *stored; int value; const char *after; };
    const Case cases[] = {{nullptr, 30, "30"}, {"12", 12, "12"}, {"abc", 30, "30"}, {"30", 30, "30"}};
    for (const Case &c : cases) {
        // The settings object of the previous round has left a file behind. A case whose stored
        // text is null must find none.
        QFile::remove(settingsFile());
        if (c.stored)
            writeSettings(QStringLiteral("[Settings]\nAutoBackupMaxGenerations=") + QString::fromUtf8(c.stored) + "\n");
        auto g = make();
        EXPECT_EQ(g->AutoBackupMaxGenerations, c.value) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(setting(QStringLiteral("Settings"), QStringLiteral("AutoBackupMaxGenerations")), QString::fromUtf8(c.after));
    }
}

TEST_F(GlobalsTest, FormerAddressesAreReplacedInMemoryAndFile)
{
    // The former fetch address is stored in capitals and the send address in mixed case, so the
    // replacement has to compare without regard to case.
    writeSettings(QStringLiteral("[WebService]\nURL=") + TGlobals::FormerFetchURL().toUpper()
                  + QStringLiteral("\nURL_SEND=HTTP://WWW.Brunvall.se/BVLJservice/VidErudaVivudiv.asmx\nFunction=7\n"
                                   "[Sökvägar]\nWebGatlaURL=")
                  + TGlobals::FormerPortalURL() + QStringLiteral("\nKommURL=x\nKommBrowser=2\n"));
    auto g = make();
    EXPECT_EQ(g->WebServiceURL, TGlobals::DefaultFetchURL());
    EXPECT_EQ(g->WebServiceURLSend, TGlobals::DefaultSendURL());
    EXPECT_EQ(g->WebGatlaURL, TGlobals::DefaultPortalURL());
    EXPECT_EQ(g->WebServiceFunction, 7);
    // Without a KommProg key there is nothing to migrate, so the stored browser choice is taken as
    // it is.
    EXPECT_EQ(g->KommBrowser, 2);
    EXPECT_EQ(setting(QStringLiteral("WebService"), QStringLiteral("URL")), TGlobals::DefaultFetchURL());
    EXPECT_EQ(setting(QStringLiteral("WebService"), QStringLiteral("URL_SEND")), TGlobals::DefaultSendURL());
    EXPECT_EQ(setting(QStringLiteral("Sökvägar"), QStringLiteral("WebGatlaURL")), TGlobals::DefaultPortalURL());
    // KommURL is dropped from the file even though no KommProg stands beside it.
    EXPECT_EQ(setting(QStringLiteral("Sökvägar"), QStringLiteral("KommURL")), QStringLiteral("<absent>"));

    // Any other address stays as it is.
    writeSettings(QStringLiteral("[WebService]\nURL_SEND=https://example.se/send.asmx\n"));
    auto h = make();
    EXPECT_EQ(h->WebServiceURLSend, QStringLiteral("https://example.se/send.asmx"));
    EXPECT_EQ(setting(QStringLiteral("WebService"), QStringLiteral("URL_SEND")), QStringLiteral("https://example.se/send.asmx"));
}

// The first start with KommProg=1 tells the user, uses defaults in memory and deletes the legacy
// keys. With those gone, the second start reads the rest of the file normally and stays silent.
TEST_F(GlobalsTest, LegacyTerminalChoiceMigratesOnce)
{
    writeSettings(QStringLiteral("[Sökvägar]\nKommProg=1\nKommScriptPath=c:\\x\nKommURL=y\nKommBrowser=3\n"
                                 "KommProgPath=C:\\Opera\nWebGatlaURL=https://portal.example/\n"));
    {
        // The inner block ends the first settings object before the second is made, as with two
        // runs of the program one after the other.
        auto g = make();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).text, QStringLiteral("Reflection kan inte längre användas som kommunikationsprogram.\r"
                                                      "Inställningen ändras till Internet Explorer!"));
        EXPECT_EQ(messages.at(0).kind, platform::ui::mtInformation);
        // The file says KommBrowser=3, but the start that migrates does not use it. The same holds
        // for the stored portal address in the next check.
        EXPECT_EQ(g->KommBrowser, 0);
        EXPECT_EQ(g->WebGatlaURL, TGlobals::DefaultPortalURL());
        for (const char *key : {"KommProg", "KommScriptPath", "KommURL"})
            EXPECT_EQ(setting(QStringLiteral("Sökvägar"), QString::fromUtf8(key)), QStringLiteral("<absent>")) << key;
    }
    auto again = make();
    EXPECT_EQ(messages.count(), 1);
    // The migration left KommBrowser, KommProgPath and WebGatlaURL untouched in the file, so the
    // values passed over before now take effect.
    EXPECT_EQ(again->KommBrowser, 3);
    EXPECT_EQ(again->KommProgPath, QStringLiteral("C:\\Opera"));
    EXPECT_EQ(again->WebGatlaURL, QStringLiteral("https://portal.example/"));

    // A value outside 0 to 2 only removes the legacy keys.
    writeSettings(QStringLiteral("[Sökvägar]\nKommProg=5\nKommBrowser=1\n"));
    auto other = make();
    // The count covers all three starts, so KommProg=5 added no box, and KommBrowser=1 is used at
    // once.
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(other->KommBrowser, 1);
    EXPECT_EQ(setting(QStringLiteral("Sökvägar"), QStringLiteral("KommProg")), QStringLiteral("<absent>"));
}

TEST_F(GlobalsTest, BadValueInTheMiddleFallsBackAndTheRestIsRead)
{
    // Unreadable values stand between good ones in two sections, so a reader that gave up at the
    // first of them would miss everything behind it.
    writeSettings(QStringLiteral("[SpinStep]\nMJPerECM=0.2\nAATPerECM=fem\nAATPerMJ=0,3\nFoder=0.25\nMinFoder=2\n"
                                 "[Scaler]\nPercent=80\n[Optimering]\nShowErrors=0\n[Quelmira]\nAvkStart=x\nAvkStep=3\n"
                                 "AvkEnd=40\n[Sökvägar]\nNorForDBName=Annat\n[Utskrift]\nHeaderLogo=0\n"
                                 "[Settings]\nDBHostName=(local)\\TEST\n"));
    auto g = make();
    EXPECT_DOUBLE_EQ(g->SpinStepMJPerECM, 0.2);
    EXPECT_DOUBLE_EQ(g->SpinStepAATPerECM, 0.5);   // not a number: its default
    // Stored as "0,3": a decimal comma is accepted as well as a point.
    EXPECT_DOUBLE_EQ(g->SpinStepAATPerMJ, 0.3);
    EXPECT_DOUBLE_EQ(g->SpinStepFoder, 0.25);
    // The file holds this step in thousandths, so the stored 2 becomes 0.002. The other steps are
    // taken unscaled, as 0.25 for Foder shows.
    EXPECT_DOUBLE_EQ(g->SpinStepMinFoder, 0.002);
    EXPECT_EQ(g->ScalerPercent, 80);
    EXPECT_FALSE(g->ShowErrors);
    // AvkStart=x falls back to 20 alone; its neighbours AvkStep and AvkEnd keep their stored 3 and
    // 40.
    EXPECT_EQ(g->AvkStart, 20);
    EXPECT_EQ(g->AvkStep, 3);
    EXPECT_EQ(g->AvkEnd, 40);
    EXPECT_EQ(g->NorForDBName, QStringLiteral("Annat"));
    EXPECT_FALSE(g->HeaderLogo);
    EXPECT_EQ(g->DBHostName, QStringLiteral("(local)\\TEST"));
    // Values replaced by their defaults do not count as a failed read.
    EXPECT_TRUE(g->ReadSettings(false));
}

TEST_F(GlobalsTest, CurrentHerdIsReadOnlyWhenAsked)
{
    writeSettings(QStringLiteral("[Aktuell]\nFörening=7\nBesättning=1234\n"));
    auto g = make();
    EXPECT_EQ(g->IDFORNR, 7);
    EXPECT_EQ(g->IDBESNR, 1234);
    // The key is the association number times one million plus the herd number: 7 * 1000000 + 1234
    // = 7001234. The herd part thus has room for six digits.
    EXPECT_EQ(g->HerdKey(), 7001234);
    EXPECT_EQ(g->CurrentHerdNumberText(), QStringLiteral("7-1234"));
    // Memory now says 5 and the file is about to say 9, so the next read shows which of the two
    // wins.
    g->IDFORNR = 5;
    writeSettings(QStringLiteral("[Aktuell]\nFörening=9\nBesättning=9\n"));
    EXPECT_TRUE(g->ReadSettings(false));
    // With false as its argument ReadSettings leaves the current herd alone, so a reread of the
    // settings does not switch the herd the user is working with.
    EXPECT_EQ(g->IDFORNR, 5);
    // Both start at -1, a value not in the file, so the checks prove that both were assigned.
    int association = -1, herd = -1;
    g->ReadCurrentHerd(association, herd);
    EXPECT_EQ(association, 9);
    EXPECT_EQ(herd, 9);
    g->IDFORNR = 12;
    g->IDBESNR = 345678;
    // The numbers come from the two fields, so they must be set before the call.
    EXPECT_TRUE(g->WriteCurrentHerd());
    EXPECT_EQ(setting(QStringLiteral("Aktuell"), QStringLiteral("Besättning")), QStringLiteral("345678"));
}

TEST_F(GlobalsTest, WriteSettingsWritesTheChangeableKeysInOrder)
{
    // The file starts with a section and a key that are not among those WriteSettings changes;
    // both must outlive the save.
    writeSettings(QStringLiteral("[Egen]\nNyckel=kvar\n[Settings]\nSetting1=hemlig\n"));
    auto g = make();
    g->IDFORNR = 3;
    g->IDBESNR = 44;
    g->KommBrowser = 1;
    g->KommProgPath = QStringLiteral("/usr/bin/firefox");
    g->WebServiceFunctionSend = 4;
    g->SendAfterFetch = false;
    g->ShowErrors = false;
    g->AvkEnd = 36;
    g->HideGraphs = true;
    g->AutoBackupMaxGenerations = 10;
    g->WebServicePassword = QStringLiteral("xyz");
    // Stops here on failure, since all checks below read the saved file.
    ASSERT_TRUE(g->WriteSettings());
    platform::IniFile ini(settingsFile());
    // Sections already in the file keep their places, and new ones follow in the order in which
    // they are first written. Reordering the writes changes this list.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Egen", "Settings", "Aktuell", "Sökvägar", "WebService", "Optimering",
                                               "Quelmira", "Foderstatsberäkning"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Sökvägar")),
              (QStringList{"KommBrowser", "KommProgPath", "WebGatlaURL", "KommDataPath"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("WebService")),
              (QStringList{"URL", "Function", "URL_SEND", "FunctionSend", "SendAfterFetch"}));
    EXPECT_EQ(ini.ReadString("Sökvägar", "KommDataPath", ""), g->KommDataPath());
    // Switches are stored as "0" and "1", not as words.
    EXPECT_EQ(ini.ReadString("WebService", "SendAfterFetch", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("Foderstatsberäkning", "HideGraphs", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("Quelmira", "AvkEnd", ""), QStringLiteral("36"));
    // The object holds 10, yet the file keeps the 30 from the start: WriteSettings leaves this key
    // out.
    EXPECT_EQ(ini.ReadString("Settings", "AutoBackupMaxGenerations", ""), QStringLiteral("30"));
    EXPECT_EQ(ini.ReadString("Settings", "Setting1", ""), QStringLiteral("hemlig"));
    // The password set above stays in memory; it must not turn up anywhere in the file, whatever
    // the key.
    EXPECT_FALSE(readText(settingsFile()).contains(QStringLiteral("xyz")));
    EXPECT_EQ(ini.ReadString("Egen", "Nyckel", ""), QStringLiteral("kvar"));
}

TEST_F(GlobalsTest, SettingsReadOnEveryCall)
{
    auto g = make();
    struct Case { const char *stored; int ofc; };
    // Zero, text that is no number and an empty value all give the default of 45; only the usable
    // 60 is taken.
    const Case cases[] = {{"0", 45}, {"abc", 45}, {"60", 60}, {"", 45}};
    for (const Case &c : cases) {
        // Writes straight to the settings file. The same object is asked afterwards, so a length
        // cached at construction would fail the second round of useful data, 60.
        g->WriteIniString(QStringLiteral("Settings"), QStringLiteral("OFCMaxLength"), QString::fromUtf8(c.stored));
        EXPECT_EQ(g->OfcMaxLength(), c.ofc) << c.stored;
    }
    g->WriteIniString(QStringLiteral("Settings"), QStringLiteral("BackupService"), QStringLiteral("0"));
    EXPECT_FALSE(g->UseBackupService());
    g->WriteIniString(QStringLiteral("Settings"), QStringLiteral("BackupService"), QStringLiteral("1"));
    EXPECT_TRUE(g->UseBackupService());
    // Section and key were stored as "Settings" and "BackupService": names are found regardless of
    // case.
    EXPECT_EQ(g->ReadIniString(QStringLiteral("settings"), QStringLiteral("backupservice"), QString()), QStringLiteral("1"));
}

TEST_F(GlobalsTest, UnsentCountInTheStatFile)
{
    const QString stat = config() + QStringLiteral("/MSKSTAT.INI");
    auto g = make();
    g->UnsentCount = 4;
    EXPECT_TRUE(g->WriteUnsentCount());   // blank ProgPath: nothing written
    EXPECT_FALSE(QFile::exists(stat));

    writeText(stat, QStringLiteral("[Sökvägar]\nProgPath=C:\\Mskstat\nKommDataPath=C:\\Komm\n[Antal]\nEj sända=2\n"));
    // A new object is needed because the first one was built before the file named a ProgPath.
    auto h = make();
    EXPECT_EQ(h->ProgPath, QStringLiteral("C:\\Mskstat"));
    EXPECT_EQ(h->StatKommDataPath, QStringLiteral("C:\\Komm"));
    EXPECT_EQ(h->UnsentCount, 2);
    h->UnsentCount = 5;
    // ProgPath is filled in now, so this call does write, replacing the stored 2 with 5.
    EXPECT_TRUE(h->WriteUnsentCount());
    EXPECT_EQ(platform::IniFile(stat).ReadInteger(QStringLiteral("Antal"), QStringLiteral("Ej sända"), 0), 5);
}

TEST_F(GlobalsTest, UnwritableDataFolderIsReportedAsWritingAndDefaultsKept)
{
    // a file where the data folder should be: nothing below it can be made or written
    writeText(dir.file(QStringLiteral("blocker")), QStringLiteral("x"));
    writeInstallation(QStringLiteral("[Sökvägar]\nData=") + dir.file(QStringLiteral("blocker/Data")) + QStringLiteral("\n"));
    auto g = make();
    const QString folder = dir.file(QStringLiteral("blocker/Data"));
    // writing the settings file failed, not reading it: no load error, one box that says so
    EXPECT_TRUE(g->LoadError.isEmpty());
    // An assertion, because the next lines read message 0, which must exist.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Kan inte spara filen ") + folder
                                       + QStringLiteral("/quelmira.ini: en del av sökvägen är ingen mapp.\rKontrollera att mappen ") + folder
                                       + QStringLiteral(" finns och att du har behörighet att skriva i den."));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);
    EXPECT_EQ(g->AutoBackupMaxGenerations, 30);
    EXPECT_EQ(g->DBHostName, QStringLiteral("(local)\\QUELMIRA"));
    // Lists that do not depend on the settings file are complete even though the save failed
    // during construction.
    EXPECT_EQ(g->SortKeys.size(), 19);
    EXPECT_EQ(g->NorForDbUserName, QStringLiteral("sa"));
    // a later save fails as well, and is not told again
    EXPECT_FALSE(g->WriteSettings());
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(GlobalsTest, SettingsOnAFullDiskKeepTheirBytesAndTheUserIsToldOnce)
{
    writeSettings(QStringLiteral("[Quelmira]\nAvkStart=24\n[Fönster]\nTop=10\n"));
    auto g = make();
    // Taken after make(), because the start itself adds the backup generations to the file.
    const QByteArray before = readText(settingsFile()).toUtf8();
    g->AvkStart = 26;
    {
        // The text written above is already 41 bytes in UTF-8, so no complete settings file fits
        // within 40. The limit is tied to this block and must be gone before the save that has to
        // succeed.
        const testsupport::FileSizeLimit full(40);
        EXPECT_FALSE(g->WriteSettings());
        EXPECT_FALSE(g->WriteCurrentHerd());
        // The two Write calls above report failure by returning false, whereas WriteIniString
        // throws, so its callers have to catch.
        EXPECT_THROW(g->WriteIniString(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")),
                     platform::EIniFileException);
    }
    EXPECT_EQ(readText(settingsFile()).toUtf8(), before);
    EXPECT_EQ(QDir(data()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quelmira.ini")});   // nothing left beside it
    // Three writes failed, but the user saw one box.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Kan inte spara filen ") + settingsFile()
                                       + QStringLiteral(": disken är full.\rFrigör utrymme på disken och försök igen."));
    EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);

    // with room again the save succeeds; the next failure is told again
    EXPECT_TRUE(g->WriteSettings());
    EXPECT_EQ(setting(QStringLiteral("Quelmira"), QStringLiteral("AvkStart")), QStringLiteral("26"));
    EXPECT_EQ(setting(QStringLiteral("Fönster"), QStringLiteral("Top")), QStringLiteral("10"));
    g->AvkStart = 28;
    {
        const testsupport::FileSizeLimit full(40);
        EXPECT_FALSE(g->WriteSettings());
    }
    EXPECT_EQ(messages.count(), 2);
}

TEST_F(GlobalsTest, LogFileRotatedAtStartAboveTenMillionBytes)
{
    const QString log = program() + QStringLiteral("/Log-file.txt");
    const QString copy1 = program() + QStringLiteral("/Log-file.001");
    QDir().mkpath(program());
    struct Case { qint64 size; bool rotated; };
    // The limit itself is still allowed: exactly 10000000 bytes stay in place, one byte more is
    // moved away.
    for (const Case c : {Case{10000000, false}, Case{10000001, true}}) {
        QFile::remove(copy1);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Sets the size directly, without writing ten million bytes of content.
        ASSERT_TRUE(f.resize(c.size));
        f.close();
        auto g = make();
        EXPECT_EQ(QFile::exists(copy1), c.rotated) << c.size;
        // Rotation moves the log instead of copying it, so afterwards only the numbered file
        // exists, at the full size.
        EXPECT_EQ(QFile::exists(log), !c.rotated) << c.size;
        if (c.rotated) {
            EXPECT_EQ(QFileInfo(copy1).size(), c.size);
        }
    }
    // Older copies move up; at most five remain.
    for (int n = 1; n <= 5; ++n)
        writeText(program() + QStringLiteral("/Log-file.%1").arg(n, 3, 10, QLatin1Char('0')), QString::number(n));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(10000001));
    f.close();
    // Constructing the object does the rotation, so the result can be dropped at once.
    make();
    EXPECT_FALSE(QFile::exists(program() + QStringLiteral("/Log-file.006")));
    // Each copy held its own number: the text "4" has moved from .004 to .005, and the former "5"
    // is gone.
    EXPECT_EQ(readText(program() + QStringLiteral("/Log-file.005")), QStringLiteral("4"));
    EXPECT_EQ(QFileInfo(program() + QStringLiteral("/Log-file.001")).size(), 10000001);
    // The log was just moved away, and a missing log needs no rotation.
    EXPECT_FALSE(LogFileNeedsRotation(program()));
}

TEST_F(GlobalsTest, SortKeysAndSelectionModes)
{
    auto g = make();
    EXPECT_EQ(g->SortKeys.first(), QStringLiteral("KO"));
    EXPECT_EQ(g->SortKeysKind2, (QStringList{"KO", "PLATS", "DJGRP", "AALDER", "FOEDDATUM", "BRUNST"}));
    EXPECT_EQ(g->SortKeysKind3, (QStringList{"KO", "PLATS", "DJGRP", "GRUPP", "LAKT.NR", "KALVNING"}));
    EXPECT_EQ(g->SortKeysKind4.size(), 10);
    // A trailing "~" on the key does not stop it from being recognised.
    EXPECT_TRUE(IsListSortKey(0, QStringLiteral("PLATS~")));
    // The same key is refused for list 2 and accepted for list 4, so the answer depends on both
    // arguments.
    EXPECT_FALSE(IsListSortKey(2, QStringLiteral("INS/BET")));
    EXPECT_TRUE(IsListSortKey(4, QStringLiteral("INS/BET")));
    EXPECT_FALSE(IsListSortKey(5, QStringLiteral("KO")));
    EXPECT_EQ(g->SortKeyCaption(QStringLiteral("AALDER")), QStringLiteral("Ålder"));
    EXPECT_EQ(g->SortKeyCaption(QStringLiteral("OKÄND")), QString());
    QStringList captions;
    QList<int> indexes;
    // Five keys yield three captions. The unknown key is skipped, and IDFODID^ and
    // FormattedFeedStuffID together leave a single entry.
    g->SortKeyCaptions(captions, indexes,
                       {"Name;FormattedFeedStuffID", "IDFODID^", "OKÄND", "FormattedFeedStuffID", "FeedTypeId;FormattedFeedStuffID"});
    EXPECT_EQ(captions, (QStringList{"Fodermedelsnamn", "Fodermedelsidentitet", "Fodermedelstyp"}));
    // Rows of the shown list no longer match the key list once entries are skipped, so the index
    // list leads from a row back to its key. Row -1, nothing selected, gives an empty key.
    EXPECT_EQ(g->SortKeyOfItem(indexes, 0), QStringLiteral("Name;FormattedFeedStuffID"));
    EXPECT_EQ(g->SortKeyOfItem(indexes, -1), QString());

    struct Mode { int mode; int variant; const char *filter; };
    // Mode 12 is the one where the variant is tried: 0, 1 and 2 select reports 1, 2 and 0 of the
    // same group. Mode 20 has no filter at all.
    const Mode modes[] = {{0, 0, "IDGROUP = 1 AND IDREPORT = 53"}, {7, 0, "IDGROUP = 0 AND IDREPORT = 0"},
                          {12, 0, "IDGROUP = 3 AND IDREPORT = 1"}, {12, 1, "IDGROUP = 3 AND IDREPORT = 2"},
                          {12, 2, "IDGROUP = 3 AND IDREPORT = 0"}, {18, 0, "IDGROUP = 9 AND IDREPORT = 52"},
                          {20, 0, ""},                              {0x80 + 2, 0, "IDGROUP = 1 AND IDREPORT = 51"}};
    for (const Mode &m : modes)
        EXPECT_EQ(g->ReportDefFilter(m.mode, m.variant), QString::fromUtf8(m.filter)) << m.mode;
    int report = 77, group = -1;
    g->ReportDefKey(13, report, group);
    EXPECT_EQ(group, 8);
    // Mode 13 sets only the group and leaves the report as the caller had it, so callers must give
    // both variables a value beforehand.
    EXPECT_EQ(report, 77);
}

// The report logo shipped in the program folder comes into a new data folder
// and into an "Images" folder without it (an upgraded data folder); a logo of
// the user's own is kept.
TEST_F(GlobalsTest, ShippedLogoComesWheneverTheDataFolderLacksIt)
{
    make();
    EXPECT_FALSE(QFileInfo::exists(data() + QStringLiteral("/Images")));   // nothing shipped, nothing made

    QDir().mkpath(program() + QStringLiteral("/data/Images"));
    const QString shipped = program() + QStringLiteral("/data/Images/Quelmira_mini.bmp");
    ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + QStringLiteral("/data/Images/Quelmira_mini.bmp"), shipped));
    // The first make() has already created the data folder; removing it brings back the state of a
    // new installation.
    ASSERT_TRUE(QDir(data()).removeRecursively());
    auto g = make();
    ASSERT_TRUE(QFileInfo::exists(g->LogoBitmapPath()));
    EXPECT_EQ(QFileInfo(g->LogoBitmapPath()).size(), QFileInfo(shipped).size());

    // "Images" is there, the logo is not: the start brings it
    ASSERT_TRUE(QFile::remove(g->LogoBitmapPath()));
    ASSERT_TRUE(QFileInfo(g->ImagesPath()).isDir());
    // The new object is built before the old one is released, so for a moment both exist on the
    // same folders.
    g = make();
    ASSERT_TRUE(QFileInfo::exists(g->LogoBitmapPath()));
    EXPECT_EQ(QFileInfo(g->LogoBitmapPath()).size(), QFileInfo(shipped).size());
    EXPECT_FALSE(g->InstallShippedImages());   // nothing missing
    ASSERT_TRUE(QDir(g->ImagesPath()).removeRecursively());
    // The result tells whether something was copied: false above with the logo in place, true
    // here, where the whole folder had to be made again.
    EXPECT_TRUE(g->InstallShippedImages());
    EXPECT_TRUE(QFileInfo::exists(g->LogoBitmapPath()));

    // the user's own logo stays
    {
        // The block closes the file, so its content is on disk before the next start looks at it.
        QFile own(g->LogoBitmapPath());
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("egen logga");
    }
    g = make();
    QFile own(g->LogoBitmapPath());
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("egen logga"));
}
