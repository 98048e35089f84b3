// The conversion run on an old data tree written in upper case, with the
// dialog offscreen: a full run, a run that fails in the second herd and its
// rerun once the file is mended.

#include "OldDataTree.h"
#include "RebuildEnv.h"

#include "rebuild/DbConvertDlg.h"
#include "platform/core/IniFile.h"
#include "platform/sql/Version.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rebuild;
using namespace rebuildtest;
using testsupport::OldTable;

namespace {

// Every file below the folder with its bytes' hash and date.
QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files[path.mid(folder.size() + 1)] = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex())
                                             + QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
    }
    return files;
}

// With QUELMIRA_SCREENSHOTS set to a folder the dialog is saved there as a picture.
void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class Conversion : public ::testing::Test {
protected:
    // Shows the dialog started by the main program and waits for the run's end.
    void runDialog()
    {
        ASSERT_TRUE(env.openCommon());
        dialog = std::make_unique<TDBConvertDlg>(env.db, env.settings);
        dialog->AutoExit = true;
        dialog->show();
        // the automatic close comes shortly after a successful run; a failed one shows OK
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Running() && (dialog->isHidden() || dialog->bbnOk->isVisible()); },
                                    60000));
    }
    QString iniVersion()
    {
        return platform::IniFile(env.settings.IniFile).ReadString(QStringLiteral("Rekonstruktion"), QStringLiteral("Version"),
                                                                  QStringLiteral("<none>"));
    }

    RebuildEnv env;
    std::unique_ptr<TDBConvertDlg> dialog;
};

} // namespace

TEST_F(Conversion, FullRunFromAnUpperCaseTree)
{
    writeOldData(env.kto(), false);
    const auto before = snapshot(env.kto());
    runDialog();

    EXPECT_EQ(env.messages.count(), 0) << env.messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(dialog->Succeeded());
    EXPECT_TRUE(dialog->isHidden());   // closed by itself
    EXPECT_EQ(dialog->pbrProgress->maximum(), 129);
    EXPECT_EQ(dialog->pbrProgress->value(), 129);
    EXPECT_EQ(dialog->lblInfo->text(), QStringLiteral("Rekonstruktion klar"));
    EXPECT_FALSE(dialog->lblMsg->isVisible());

    EXPECT_TRUE(env.exists(QStringLiteral("SE001001")));
    EXPECT_TRUE(env.exists(QStringLiteral("SE001002")));
    EXPECT_FALSE(env.exists(QStringLiteral("SE001003")));
    EXPECT_EQ(env.scalar(QStringLiteral("Common"), QStringLiteral("SELECT COUNT(*) FROM rv_besreg")).toInt(), 3);
    EXPECT_EQ(env.scalar(QStringLiteral("Common"), QStringLiteral("SELECT MEDDELANDE FROM rv_ktovar")).toString(),
              longMemo(QStringLiteral("Nyhet")));
    EXPECT_EQ(env.scalar(QStringLiteral("Common"), QStringLiteral("SELECT group_concat(IDLOPNR) FROM rv_srappdef")).toString(),
              QStringLiteral("1,2"));
    for (const QString &herd : {QStringLiteral("SE001001"), QStringLiteral("SE001002")}) {
        SCOPED_TRACE(herd.toStdString());
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT ANTECKN FROM rv_besupp")).toString(), longMemo(QStringLiteral("Anteckning")));
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT ADRESS FROM rv_besupp")).toString(), kAddress);
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT COUNT(*) FROM rv_bestyp")).toInt(), 2);
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT COUNT(*) FROM rv_besefk")).toInt(), 0);
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), 1);
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT MEMO FROM rv_besvar")).toString(), longMemo(QStringLiteral("Memo")));
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT PCGRFAPTIT FROM rv_besvar")).toInt(), 90);
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51 "
                                                  "AND SORTORDER = 1")).toString(), QStringLiteral("NEL"));
        EXPECT_EQ(platform::sql::readVersion(*env.connect(herd)), QStringLiteral("6.00"));
    }
    EXPECT_EQ(platform::sql::readVersion(*env.connect(QStringLiteral("Common"))), QStringLiteral("6.00"));
    EXPECT_EQ(iniVersion(), QStringLiteral("6.00"));

    // The old files are as they were; only the herd register has new names.
    auto after = snapshot(env.kto());
    EXPECT_EQ(after.take(QStringLiteral("_BESREG.DBF")), before.value(QStringLiteral("BESREG.DBF")));
    EXPECT_EQ(after.take(QStringLiteral("_BESREG.MDX")), before.value(QStringLiteral("BESREG.MDX")));
    auto unchanged = before;
    unchanged.remove(QStringLiteral("BESREG.DBF"));
    unchanged.remove(QStringLiteral("BESREG.MDX"));
    EXPECT_EQ(after, unchanged);
}

TEST_F(Conversion, AnUnreadableTableFailsTheRunAndAMendedRerunCompletes)
{
    writeOldData(env.kto(), true);
    runDialog();

    ASSERT_EQ(env.messages.count(), 1);
    const QString text = env.messages.at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fel vid rekonstruktion:\rrv_bestyp\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BESTYP.DBF är avkortad"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rStarta om rekonstruktion!")));
    EXPECT_EQ(env.messages.at(0).kind, platform::ui::mtError);
    EXPECT_FALSE(dialog->Succeeded());
    EXPECT_TRUE(dialog->isVisible());   // waits for OK despite /ALLOWSTART
    EXPECT_TRUE(dialog->bbnOk->isVisible());
    EXPECT_EQ(dialog->lblInfo->text(), QStringLiteral("Starta om rekonstruktion!"));
    saveScreenshot(dialog.get(), QStringLiteral("rebuild-failed"));
    EXPECT_EQ(iniVersion(), QStringLiteral("<none>"));
    EXPECT_TRUE(QFile::exists(env.kto(QStringLiteral("BESREG.DBF"))));
    EXPECT_FALSE(QFile::exists(env.kto(QStringLiteral("_BESREG.DBF"))));
    // nothing of the run is left, also not the herd finished before the failure
    EXPECT_EQ(QDir(env.server()).entryList(QDir::Files), QStringList{QStringLiteral("master.sqlite")});

    // Escape and closing are refused only while the run goes on; OK closes.
    QTest::mouseClick(dialog->bbnOk, Qt::LeftButton);
    EXPECT_TRUE(dialog->isHidden());

    writeHerd(env.kto(), 1002, false);   // mended
    env.messages.clear();
    runDialog();
    EXPECT_EQ(env.messages.count(), 0) << env.messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(dialog->Succeeded());
    EXPECT_EQ(iniVersion(), QStringLiteral("6.00"));
    EXPECT_EQ(env.scalar(QStringLiteral("Common"), QStringLiteral("SELECT COUNT(*) FROM rv_besreg")).toInt(), 3);
    for (const QString &herd : {QStringLiteral("SE001001"), QStringLiteral("SE001002")}) {
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT COUNT(*) FROM rv_bestyp")).toInt(), 2) << herd.toStdString();
        EXPECT_EQ(env.scalar(herd, QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), 1) << herd.toStdString();
    }
    EXPECT_TRUE(QFile::exists(env.kto(QStringLiteral("_BESREG.DBF"))));
}

// Herd 1234 of association 7 and herd 1234 of association 12 would share the
// database SE001234: the first is converted, the second refused with its
// message and row logs, and the run ends without claiming plain success.
TEST_F(Conversion, ASecondHerdWithTheSameNumberIsRefused)
{
    OldTable reg(QStringLiteral("BESREG"));
    for (int association : {12, 7})
        reg.row({{QStringLiteral("IDFORNR"), association}, {QStringLiteral("IDBESNR"), 1234},
                 {QStringLiteral("BEBESNAMN"), QStringLiteral("Gård %1").arg(association)}, {QStringLiteral("KDAPPL1"), true}});
    ASSERT_TRUE(reg.write(env.kto(QStringLiteral("BESREG.DBF"))));
    writeHerd(env.kto(), 1234, false, 7, QStringLiteral("Anna Ek"));
    writeHerd(env.kto(), 1234, false, 12, QStringLiteral("Per Berg"));
    runDialog();

    ASSERT_EQ(env.messages.count(), 1) << env.messages.texts().join(u'|').toStdString();
    const QString text = env.messages.at(0).text;
    EXPECT_EQ(env.messages.at(0).kind, platform::ui::mtWarning);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Besättning 12-1234 kan inte rekonstrueras: besättning 7-1234 har samma "
                                               "besättningsnummer"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SE001234"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12001234"))) << text.toStdString();
    EXPECT_TRUE(dialog->Succeeded());
    EXPECT_TRUE(dialog->isVisible());   // waits for OK despite /ALLOWSTART
    EXPECT_TRUE(dialog->bbnOk->isVisible());
    EXPECT_EQ(dialog->lblInfo->text(), QStringLiteral("Klar, 1 besättning avvisad"));
    saveScreenshot(dialog.get(), QStringLiteral("rebuild-refused"));
    EXPECT_EQ(dialog->pbrProgress->value(), dialog->pbrProgress->maximum());
    EXPECT_EQ(iniVersion(), QStringLiteral("6.00"));

    // The first herd whole, nothing of the second.
    const QString db = QStringLiteral("SE001234");
    EXPECT_EQ(env.scalar(db, QStringLiteral("SELECT group_concat(NAMN) FROM rv_besupp")).toString(), QStringLiteral("Anna Ek"));
    EXPECT_EQ(env.scalar(db, QStringLiteral("SELECT IDFORNR FROM rv_besupp")).toInt(), 7);
    EXPECT_EQ(env.scalar(db, QStringLiteral("SELECT COUNT(*) FROM rv_bestyp")).toInt(), 2);
    EXPECT_EQ(env.scalar(db, QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), 1);
    EXPECT_EQ(env.scalar(db, QStringLiteral("SELECT MEMO FROM rv_besvar")).toString(), longMemo(QStringLiteral("Memo")));
    EXPECT_EQ(env.scalar(db, QStringLiteral("SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51 "
                                            "AND SORTORDER = 1")).toString(), QStringLiteral("NEL"));
    EXPECT_EQ(env.scalar(QStringLiteral("Common"),
                         QStringLiteral("SELECT group_concat(IDFORNR || ':' || KDAPPL1) FROM "
                                        "(SELECT IDFORNR, KDAPPL1 FROM rv_besreg ORDER BY IDFORNR)")).toString(),
              QStringLiteral("7:1,12:0"));   // the refused herd is not listed as in use

    // The refused herd's rows are in its row logs, each marked as not converted
    // (the memo tables' lines hold the memos' own line breaks).
    const QString refused = env.kto(QStringLiteral("12001234"));
    auto logOf = [&](const QString &log) {
        QFile f(refused + log);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
        return QString::fromUtf8(f.readAll());
    };
    for (const QString &log : {QStringLiteral("/rv_bestyp.log"), QStringLiteral("/MOSKEL/rv_rappdefnf.log")}) {
        const QStringList lines = logOf(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << log.toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(line.startsWith(QStringLiteral("D "))) << line.toStdString();
    }
    EXPECT_TRUE(logOf(QStringLiteral("/MOSKEL/rv_besvar.log")).startsWith(QStringLiteral("D ")));
    const QString line = logOf(QStringLiteral("/rv_besupp.log"));
    EXPECT_TRUE(line.startsWith(QStringLiteral("D 12,1234,")) && line.contains(QStringLiteral(",Per Berg,"))) << line.toStdString();
    EXPECT_FALSE(QFile::exists(env.kto(QStringLiteral("07001234/rv_besupp.log"))));

    QTest::mouseClick(dialog->bbnOk, Qt::LeftButton);
    EXPECT_TRUE(dialog->isHidden());
}

// A herd database that cannot be made (its creation script's writes refused
// beyond a file-size limit) ends the run with one message in Swedish that
// names the database, and nothing of the run is left.
TEST_F(Conversion, AHerdDatabaseThatCannotBeMadeIsToldOnceInSwedish)
{
    writeOldData(env.kto(), false);
    ASSERT_TRUE(env.openCommon());
    RecordingView view;
    TDbConversion run(env.db, env.settings, view);
    {
        const testsupport::FileSizeLimit limit(300 * 1024);
        EXPECT_FALSE(run.Run());
    }
    ASSERT_EQ(env.messages.count(), 1) << env.messages.texts().join(u'|').toStdString();
    const QString text = env.messages.at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fel vid rekonstruktion:\rSE001001\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("disken"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("disk I/O error"))) << text.toStdString();
    EXPECT_EQ(view.infos.last(), QStringLiteral("Starta om rekonstruktion!"));
    EXPECT_EQ(QDir(env.server()).entryList(QDir::Files), QStringList{QStringLiteral("master.sqlite")});
}

TEST_F(Conversion, ExistingDatabasesAreWalkedWithoutCopying)
{
    writeOldData(env.kto(), false);
    ASSERT_TRUE(env.openCommon());
    {
        RecordingView view;
        TDbConversion run(env.db, env.settings, view);
        ASSERT_TRUE(run.Run());
    }
    // Started again by hand on the same data: Common exists, so the herd list
    // comes from rv_besreg and nothing is copied twice.
    QFile::rename(env.kto(QStringLiteral("_BESREG.DBF")), env.kto(QStringLiteral("BESREG.DBF")));
    ASSERT_TRUE(env.openCommon());
    EXPECT_FALSE(env.db.CommonCreated);
    RecordingView view;
    TDbConversion run(env.db, env.settings, view);
    ASSERT_TRUE(run.BuildHerdList());
    ASSERT_EQ(run.HerdList.size(), 2);
    EXPECT_EQ(run.HerdList[0].IDBESNR, 1001);   // by herd number
    EXPECT_FALSE(run.HerdList[0].KDFROMDBF);
    ASSERT_TRUE(run.Run());
    EXPECT_EQ(view.max, 129);
    EXPECT_EQ(view.steps, 129);
    EXPECT_TRUE(view.gauges.contains(QStringLiteral("Rekonstruerar: rv_fodtab") + QString(15, u' ')));
    EXPECT_TRUE(view.infos.contains(QStringLiteral("Besättning: 7-1002")));
    EXPECT_EQ(env.scalar(QStringLiteral("Common"), QStringLiteral("SELECT COUNT(*) FROM rv_besreg")).toInt(), 3);
    EXPECT_EQ(env.scalar(QStringLiteral("SE001001"), QStringLiteral("SELECT COUNT(*) FROM rv_bestyp")).toInt(), 2);
}

TEST_F(Conversion, TheRunCannotBeClosedOrEscaped)
{
    writeOldData(env.kto(), false);
    ASSERT_TRUE(env.openCommon());
    TDBConvertDlg dlg(env.db, env.settings);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dlg.size(), QSize(257, 145));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Rekonstruera databas"));
    dlg.show();
    bool triedWhileRunning = false;
    QTimer::singleShot(0, &dlg, [&] {   // runs inside the run's event pumping
        triedWhileRunning = dlg.Running();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.close();
        dlg.reject();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Running() && dlg.bbnOk->isVisible(); }, 60000));
    EXPECT_TRUE(triedWhileRunning);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Succeeded());
    EXPECT_EQ(dlg.lblInfo->text(), QStringLiteral("Rekonstruktion klar"));   // started by hand: waits for OK
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isHidden());
}

TEST_F(Conversion, HerdRegisterReadOnceAndItsFailureFailsTheRun)
{
    writeOldData(env.kto(), false);
    ASSERT_TRUE(env.openCommon());
    ASSERT_TRUE(env.openCommon());   // found now: the list would come from rv_besreg
    ASSERT_FALSE(env.db.CommonCreated);
    {   // rv_besreg cannot be read: the old register, each herd once, by association and herd
        env.db.CommonConnection->exec(QStringLiteral("ALTER TABLE rv_besreg RENAME TO rv_besreg_x"));
        RecordingView view;
        TDbConversion run(env.db, env.settings, view);
        ASSERT_TRUE(run.BuildHerdList());
        ASSERT_EQ(run.HerdList.size(), 2);
        EXPECT_EQ(run.HerdList[0].IDBESNR, 1001);
        EXPECT_EQ(run.HerdList[1].IDBESNR, 1002);
        EXPECT_TRUE(run.HerdList[0].KDFROMDBF);
        env.db.CommonConnection->exec(QStringLiteral("ALTER TABLE rv_besreg_x RENAME TO rv_besreg"));
    }
    {   // and the old register cannot be read either: the run fails with its message
        QFile reg(env.kto(QStringLiteral("BESREG.DBF")));
        ASSERT_TRUE(reg.open(QIODevice::ReadWrite));
        reg.resize(reg.size() - 30);
        reg.close();
        env.db.CommonCreated = true;
        RecordingView view;
        TDbConversion run(env.db, env.settings, view);
        EXPECT_FALSE(run.Run());
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_TRUE(env.messages.at(0).text.startsWith(QStringLiteral("Fel vid rekonstruktion:\rrv_besreg\r")));
        EXPECT_TRUE(env.messages.at(0).text.contains(QStringLiteral("BESREG.DBF")));
        EXPECT_EQ(view.infos.last(), QStringLiteral("Starta om rekonstruktion!"));
        EXPECT_FALSE(env.exists(QStringLiteral("SE001001")));
    }
}

TEST(ConversionNames, HerdFolderAndTableNames)
{
    testsupport::TempDir dir;
    EXPECT_EQ(TDbConversion::HerdFolder(dir.path(), 12, 345678), dir.path() + QStringLiteral("/12345678"));
    EXPECT_EQ(TDbConversion::HerdFolder(dir.path(), 7, 1234), dir.path() + QStringLiteral("/07001234"));
    EXPECT_EQ(TDbConversion::SqlTableName(QStringLiteral("BESUPP")), QStringLiteral("rv_besupp"));
    EXPECT_TRUE(TDbConversion::IsTemplateTable(QStringLiteral("sudfkdef")));
    EXPECT_FALSE(TDbConversion::IsTemplateTable(QStringLiteral("BESREG")));
}
