// The backup and restore commands of the File menu on real databases and real
// file dialogs, and the Edit menu's enabling by the focused control.
#include "ShellFakes.h"
#include "ShellTestEnv.h"

#include "app/shell/EditActions.h"
#include "app/shell/MainWindow.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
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
