// The backup and restore commands of the File menu on real databases and real
// file dialogs, and the Edit menu's enabling by the focused control.
#include "ShellFakes.h"
#include "ShellTestEnv.h"
#include "tests/support/DamagedFiles.h"

#include "app/shell/EditActions.h"
#include "app/shell/MainWindow.h"
#include "CommonSql/DbErrors.h"
#include "platform/sql/Instance.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace shell;
using namespace shelltest;

namespace {

class BackupRestore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.AddHerd(7, 123, u"Testgården"_s));
        frame = std::make_unique<TMainForm>();
        frame->show();
        ASSERT_TRUE(frame->OpenHerd(7, 123, false));
        previous = TMainForm::SetFileChooser([this](QWidget *, const TMainForm::TFileRequest &r) {
            requests.push_back(r);
            return answer ? answer(r) : QString();
        });
    }
    void TearDown() override
    {
        TMainForm::SetFileChooser(previous);
        frame.reset();
        ClearWindowRegistry();
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString herdFile() const { return platform::sql::Instance(env.host.settings.DbHostName).databaseFile(u"SE000123"_s); }
    // Rows enough for the herd's file to have pages in its middle.
    void fillHerd()
    {
        env.db.CurBesConnection->exec(u"CREATE TABLE filler AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                      u"SELECT i + 1 FROM n WHERE i < 400) SELECT i, randomblob(300) AS b FROM n"_s);
    }
    // A backup of the herd as the quit backup of an earlier day made it.
    QString olderBackup()
    {
        const QString file = QDir(DbGlobals->BackupPath()).filePath(
            DbGlobals->BackupFileNameAt(TDbGlobals::PaddedHerdId(7, 123), u"20240101 120000"_s));
        EXPECT_TRUE(DbGlobals->BackupHerd(7, 123, true, nullptr, file));
        return file;
    }
    QStringList herdBackups() const
    {
        return QDir(DbGlobals->BackupPath()).entryList({u"QN 07000123 *.bak"_s}, QDir::Files, QDir::Name);
    }

    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    std::unique_ptr<TMainForm> frame;
    TMainForm::TFileChooser previous;
    std::function<QString(const TMainForm::TFileRequest &)> answer;
    std::vector<TMainForm::TFileRequest> requests;
};

// The file names a real file dialog lists for a request: the folder read
// through the request's first filter.
QStringList listedFiles(const TMainForm::TFileRequest &r)
{
    // Built as the frame's own file dialogs are: the proposed name in the start folder.
    QFileDialog dialog(nullptr, r.title, QDir(r.folder).filePath(r.fileName), r.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto *view = dialog.findChild<QListView *>(u"listView"_s);
    if (!view)
        return {};
    QAbstractItemModel *model = view->model();
    // The folder is read in the background.
    QDeadlineTimer deadline(5000);
    while (model->rowCount(view->rootIndex()) == 0 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    QStringList names;
    for (int i = 0; i < model->rowCount(view->rootIndex()); ++i)
        names << model->index(i, 0, view->rootIndex()).data().toString();
    names.sort();
    // With QUELMIRA_SCREENSHOTS set to a folder the dialog is saved there as a picture.
    if (const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS"); !folder.isEmpty()) {
        platform::ui::InstallQtTranslations();
        dialog.setWindowTitle(r.title);
        dialog.resize(760, 420);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QDir(folder).filePath(r.title + u".png"_s));
    }
    return names;
}

} // namespace

TEST_F(BackupRestore, TheRestoreDialogProposesAndListsTheHerdsBackups)
{
    // A backup made with the proposed name, beside another herd's, Common's and a stray file.
    answer = [](const TMainForm::TFileRequest &r) { return QDir(r.folder).filePath(r.fileName); };
    messages.pressEnter();
    frame->FileBackupHerdItemClick();
    ASSERT_EQ(requests.size(), 1u);
    const QString made = requests[0].fileName;
    EXPECT_TRUE(made.startsWith(u"QN 07000123 "_s)) << made.toStdString();
    ASSERT_TRUE(QFile::exists(QDir(requests[0].folder).filePath(made)));
    EXPECT_EQ(listedFiles(requests[0]), QStringList{made});
    const QString folder = requests[0].folder;
    writeFile(folder + u"/QN 07000999 20240101 120000.bak"_s, "x");
    writeFile(folder + u"/QN Gemensam 20240101 120000.bak"_s, "x");
    writeFile(folder + u"/anteckningar.txt"_s, "x");

    answer = nullptr;
    frame->FileRestoreHerdItemClick();
    ASSERT_EQ(requests.size(), 2u);
    const TMainForm::TFileRequest &restore = requests[1];
    EXPECT_EQ(restore.kind, TMainForm::TFileRequest::Open);
    EXPECT_EQ(restore.fileName, u"QN 07000123*.bak"_s);
    EXPECT_EQ(restore.folder, folder);
    EXPECT_EQ(listedFiles(restore), QStringList{made});

    frame->FileRestoreCommonItemClick();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(listedFiles(requests[2]), QStringList{u"QN Gemensam 20240101 120000.bak"_s});
}

TEST_F(BackupRestore, AFileThatIsNoBackupIsRefusedInSwedish)
{
    const QString file = env.host.settings.BackupPath + u"/QN 07000123 20200101 000000.bak"_s;
    writeFile(file, "not a backup");
    answer = [&](const TMainForm::TFileRequest &) { return file; };
    messages.answer(platform::ui::mrYes);
    frame->FileRestoreHerdItemClick();
    EXPECT_EQ(messages.texts().join(u'|').toStdString(),
              "Är du säker att du vill återställa aktuell besättning?|"
              "Felaktigt medianamn '', säkerhetskopian kan inte återställas!");
    EXPECT_TRUE(env.db.CurBesConnected());
}

TEST_F(BackupRestore, EditCommandsFollowTheFocusedControl)
{
    using States = std::array<bool, 4>;   // undo, cut, copy, paste
    QApplication::clipboard()->setText(u"urklipp"_s);
    QLineEdit edit;
    EXPECT_EQ(EditActionStates(&edit), (States{false, false, false, true}));
    edit.setText(u"Sommarfoder"_s);
    edit.selectAll();
    EXPECT_EQ(EditActionStates(&edit), (States{false, true, true, true}));
    edit.insert(u"V"_s);
    EXPECT_EQ(EditActionStates(&edit), (States{true, false, false, true}));
    edit.selectAll();
    edit.setReadOnly(true);
    EXPECT_EQ(EditActionStates(&edit), (States{false, false, true, false}));
    edit.setReadOnly(false);
    edit.setEchoMode(QLineEdit::Password);
    EXPECT_EQ(EditActionStates(&edit), (States{true, false, false, true}));
    QApplication::clipboard()->clear();
    QPlainTextEdit memo;
    EXPECT_EQ(EditActionStates(&memo), (States{false, false, false, false}));
    QPushButton button;
    EXPECT_EQ(EditActionStates(&button), (States{false, false, false, false}));
    EXPECT_EQ(EditActionStates(nullptr), (States{false, false, false, false}));

    // The menu items: disabled with no text control focused.
    frame->UpdateMenuItems();
    for (TCmd c : {TCmd::EditUndo, TCmd::EditCut, TCmd::EditCopy, TCmd::EditPaste})
        EXPECT_FALSE(frame->Action(c)->isEnabled()) << int(c);
}

// A herd refused at opening as damaged and restored from its backup is work of
// this session like a herd chosen in the list: the quit backup takes it.
TEST_F(BackupRestore, AHerdRestoredOverADamagedFileIsInTheNextQuitBackup)
{
    fillHerd();
    const QString backup = olderBackup();
    // The last quit backup cleared every mark.
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET kdappl3 = 0"_s);
    ASSERT_TRUE(env.db.CloseCurBes());
    ASSERT_TRUE(testsupport::damageFile(herdFile(), testsupport::Damage::ZeroPageInMiddle));
    messages.pressEnter();
    EXPECT_FALSE(frame->OpenHerd(7, 123, true));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text, u"Databasen SE000123 är skadad och måste återställas från en säkerhetskopia.\r\r"
                                   u"Välj Arkiv - Återställning - Aktuell besättning..."_s);

    messages.clear();
    answer = [&](const TMainForm::TFileRequest &) { return backup; };
    messages.answer(platform::ui::mrYes).pressEnter();
    frame->FileRestoreHerdItemClick();
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.at(1).text.startsWith(u"Återställning klar!"_s)) << messages.at(1).text.toStdString();
    ASSERT_TRUE(env.db.CurBesConnected());
    env.db.CurBesConnection->exec(u"UPDATE filler SET b = zeroblob(300) WHERE i = 100"_s);

    messages.clear();
    env.db.BackupOnExit(nullptr);
    const QStringList made = herdBackups();
    ASSERT_EQ(made.size(), 2) << made.join(u'|').toStdString();
    EXPECT_EQ(made.first(), QFileInfo(backup).fileName());
    EXPECT_EQ(env.CommonScalar(u"SELECT kdappl3 FROM rv_besreg WHERE idbesnr = 123"_s).toInt(), 0);
}

// A herd damaged before any backup of it was made: the message says that no
// backup is there and what is left to do, instead of sending the user to an
// empty restore dialog.
TEST_F(BackupRestore, ADamagedHerdWithoutBackupsIsToldSo)
{
    fillHerd();
    ASSERT_TRUE(herdBackups().isEmpty());
    ASSERT_TRUE(env.db.CloseCurBes());
    ASSERT_TRUE(testsupport::damageFile(herdFile(), testsupport::Damage::CutToHalf));
    messages.pressEnter();
    EXPECT_FALSE(frame->OpenHerd(7, 123, true));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text,
              u"Databasen SE000123 är skadad och måste återställas från en säkerhetskopia.\r\r"
              u"Det finns ingen säkerhetskopia av besättningen i mappen "_s
                  + QDir::toNativeSeparators(DbGlobals->BackupPath())
                  + u".\rHar du sparat en säkerhetskopia i en annan mapp, återställ den med "
                    u"Arkiv - Återställning - Aktuell besättning...\r"
                    u"Annars kan besättningen inte återställas: kontakta Kundsupport, eller radera besättningen "
                    u"under Arkiv - Besättningsval... och lägg upp den på nytt."_s);
}

// A restore that fails on a full disk leaves the herd's file as it was, tells
// the failure once with its cause and never calls the sound herd damaged.
TEST_F(BackupRestore, ARestoreOnAFullDiskLeavesTheHerdAndSaysWhyOnce)
{
    fillHerd();
    const QString backup = olderBackup();
    env.db.CurBesConnection->exec(u"UPDATE filler SET b = zeroblob(300) WHERE i = 100"_s);
    const QString file = herdFile();
    answer = [&](const TMainForm::TFileRequest &) { return backup; };
    messages.answer(platform::ui::mrYes);
    // The herd was never synchronised: opened again, it is not offered a synchronisation.
    RegisterDialog(wnd::Synchronize, [](TMainForm &, QVariantMap &) { return int(QDialog::Rejected); });
    // Closed, so that its file holds all of it.
    ASSERT_TRUE(env.db.CloseCurBes());
    const QByteArray before = bytes(file);
    {
        const testsupport::FileSizeLimit full(QFileInfo(file).size() / 4);
        frame->FileRestoreHerdItemClick();
    }
    // The question, then one box: the failure with its cause, no word of damage or restore.
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    const QString told = messages.at(1).text;
    EXPECT_TRUE(told.startsWith(u"Fel vid återställning!\r\r"_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(u"disken"_s)) << told.toStdString();
    EXPECT_FALSE(told.contains(u"skadad"_s) || told.contains(u"Välj Arkiv"_s) || told.contains(u"stängd"_s))
        << told.toStdString();
    EXPECT_EQ(bytes(file), before);
    // Opened again as it was, while the disk was still full.
    EXPECT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(frame->StatusPanel(3)->text(), u"7-123 Testgården"_s);
    EXPECT_TRUE(frame->Action(TCmd::InstFst)->isEnabled());
}

// On a full disk the herd opens again, but the register's book-keeping of its
// opening cannot be written either: the one box is still the restore's own,
// with the full-disk words, and the herd is open as it was.
TEST_F(BackupRestore, ARestoreOnAFullDiskIsToldAsTheRestoresFailureWhateverTheHerdsOpeningMeets)
{
    fillHerd();
    const QString backup = olderBackup();
    answer = [&](const TMainForm::TFileRequest &) { return backup; };
    messages.answer(platform::ui::mrYes);
    RegisterDialog(wnd::Synchronize, [](TMainForm &, QVariantMap &) { return int(QDialog::Rejected); });
    // the register takes no write, as on a disk without room
    env.db.CommonConnection->exec(u"CREATE TRIGGER full BEFORE UPDATE ON rv_besreg "
                                  u"BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
    ASSERT_TRUE(env.db.CloseCurBes());
    {
        const testsupport::FileSizeLimit full(QFileInfo(herdFile()).size() / 4);
        frame->FileRestoreHerdItemClick();
    }
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    // the limit on the file's size is the disk's room here, which SQLite may call a write error
    const QString head = u"Fel vid återställning!\r\r"_s;
    EXPECT_TRUE(messages.at(1).text == head + SwedishDatabaseError(platform::sql::StorageFault::DiskFull)
                || messages.at(1).text == head + SwedishDatabaseError(platform::sql::StorageFault::IoError))
        << messages.at(1).text.toStdString();
    EXPECT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(frame->StatusPanel(3)->text(), u"7-123 Testgården"_s);
}

// A disk with no room at all stops the restore and the herd's opening again:
// the one box of the failure says that the herd is closed and how to open it;
// the status bar names no herd. With room again the herd opens as it was.
TEST_F(BackupRestore, AHerdTheFullDiskKeepsClosedAfterARestoreIsToldInTheSameBox)
{
    fillHerd();
    const QString backup = olderBackup();
    const QString file = herdFile();
    answer = [&](const TMainForm::TFileRequest &) { return backup; };
    messages.answer(platform::ui::mrYes);
    {
        const testsupport::FileSizeLimit full(0);
        frame->FileRestoreHerdItemClick();
    }
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.at(1).text, u"Fel vid återställning!\r\rDisken är full.\rFrigör utrymme på disken och försök igen.\r\r"
                                   u"Besättningen 7-123 Testgården är stängd.\r"
                                   u"Öppna den igen med Arkiv - Besättningsval... när felet ovan är åtgärdat."_s);
    EXPECT_FALSE(env.db.CurBesConnected());
    EXPECT_EQ(frame->StatusPanel(3)->text(), QString());
    EXPECT_FALSE(frame->Action(TCmd::InstFst)->isEnabled());

    messages.clear();
    ASSERT_TRUE(frame->OpenHerd(7, 123, true));
    EXPECT_EQ(env.HerdScalar(u"SELECT count(*) FROM filler"_s).toInt(), 400);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// A backup damaged after it was made (cut short, a page or all of it
// overwritten), offered over a damaged herd: one box that calls it damaged
// and sends the user to another backup, whether or not its label can still be
// read. A sound database without a label is no backup of this herd.
TEST_F(BackupRestore, ADamagedBackupIsCalledDamagedWithTheAdviceToChooseAnother)
{
    fillHerd();
    const QString good = olderBackup();
    ASSERT_TRUE(env.db.CloseCurBes());
    ASSERT_TRUE(testsupport::damageFile(herdFile(), testsupport::Damage::ZeroPageInMiddle));
    const QByteArray damagedHerd = bytes(herdFile());
    answer = [&](const TMainForm::TFileRequest &) { return QDir(DbGlobals->BackupPath()).filePath(u"QN 07000123 20240202 120000.bak"_s); };
    const QString offered = answer({});
    const QString damagedText = u"Fel vid återställning!\r\rSäkerhetskopian "_s + QDir::toNativeSeparators(offered)
                                + u" är skadad och kan inte återställas.\r"
                                  u"Välj en annan säkerhetskopia, till exempel en äldre, och försök igen."_s;
    for (const testsupport::Damage damage :
         {testsupport::Damage::CutToHalf, testsupport::Damage::ZeroPageInMiddle, testsupport::Damage::AllZero}) {
        SCOPED_TRACE(testsupport::damageName(damage));
        QFile::remove(offered);
        ASSERT_TRUE(QFile::copy(good, offered));
        ASSERT_TRUE(testsupport::damageFile(offered, damage));
        messages.clear();
        messages.answer(platform::ui::mrYes).pressEnter();
        frame->FileRestoreHerdItemClick();
        ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(messages.at(1).text, damagedText);
        EXPECT_EQ(bytes(herdFile()), damagedHerd);
    }

    // a sound copy of Common, which has no label
    QFile::remove(offered);
    env.db.CommonConnection->exec(u"VACUUM INTO ?"_s, {offered});
    messages.clear();
    messages.answer(platform::ui::mrYes).pressEnter();
    frame->FileRestoreHerdItemClick();
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.at(1).text, u"Felaktigt medianamn '', säkerhetskopian kan inte återställas!"_s);
}

// A restore of the common data that the disk stops: one box. Common and the
// herd open again as they were where the disk lets them; where it has no room
// at all, the box says that the common data are closed and what to do.
TEST_F(BackupRestore, ARestoreOfCommonThatTheDiskStopsIsOneBoxThatSaysWhatIsOpen)
{
    env.db.CommonConnection->exec(u"CREATE TABLE filler AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                  u"SELECT i + 1 FROM n WHERE i < 800) SELECT i, randomblob(300) AS b FROM n"_s);
    const QString backup = QDir(DbGlobals->BackupPath()).filePath(DbGlobals->BackupFileNameAt(u"Common"_s, u"20240101 120000"_s));
    ASSERT_TRUE(DbGlobals->BackupDatabase(u"Common"_s, backup, true, nullptr));
    env.db.CommonConnection->exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const qint64 commonSize = QFileInfo(platform::sql::Instance(env.host.settings.DbHostName).databaseFile(u"Common"_s)).size();
    answer = [&](const TMainForm::TFileRequest &) { return backup; };
    const struct {
        const char *name;
        qint64 limit;
        bool open;
    } cases[] = {{"room to open", commonSize / 4, true}, {"no room at all", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        messages.answer(platform::ui::mrYes);
        {
            const testsupport::FileSizeLimit full(c.limit);
            frame->FileRestoreCommonItemClick();
        }
        ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
        const QString told = messages.at(1).text;
        EXPECT_TRUE(told.startsWith(u"Fel vid återställning!\r\r"_s)) << told.toStdString();
        EXPECT_TRUE(told.contains(u"disken"_s)) << told.toStdString();
        EXPECT_EQ(env.db.CommonConnection && env.db.CommonConnection->isOpen(), c.open);
        EXPECT_EQ(env.db.CurBesConnected(), c.open);
        EXPECT_EQ(frame->StatusPanel(3)->text(), c.open ? u"7-123 Testgården"_s : QString());
        if (c.open)
            EXPECT_FALSE(told.contains(u"stängd"_s)) << told.toStdString();
        else
            EXPECT_TRUE(told.endsWith(u"\r\rGemensam data är stängd och programmet kan inte användas.\r"
                                      u"Avsluta programmet och starta det igen när felet ovan är åtgärdat."_s))
                << told.toStdString();
    }
}
