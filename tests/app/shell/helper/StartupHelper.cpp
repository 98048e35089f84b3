// Second process of the start-up tests: the start-up sequence with the real
// locks (one copy per session, one per folder of databases) and the real
// removal of leftovers; the other steps are fakes.
//   <folder of databases> [<other folder>...]
// Prints "message <text>" for each message (a carriage return as "|"),
// "running" when the message loop would run, then waits until its input
// closes or it is killed; "exit <code>" at the end.
#include "StartupFakes.h"

#include "app/shell/SingleInstance.h"
#include "platform/core/NamedLock.h"

#include <QCoreApplication>
#include <QTextStream>

#include <iostream>
#include <string>

namespace {

class LockingSteps : public shelltest::FakeSteps {
public:
    LockingSteps(QString databaseFolder, QStringList folders, QTextStream &out)
        : databaseFolder_(std::move(databaseFolder)), folders_(std::move(folders)), out_(out)
    {
    }
    bool OtherInstanceRunning() override { return instance_.OtherInstanceRunning(); }
    QString UnusableLockFolder() override { return instance_.UnusableLockFolder(); }
    void ActivateRunningInstance() override {}
    bool RebuildProgramRunning() override { return platform::NamedLockExists(shell::RebuildLockName()); }
    QString DatabaseFolder() override { return databaseFolder_; }
    shell::TDatabaseFolderUse ClaimDatabaseFolder() override { return shell::ClaimDatabaseFolder(databaseFolder_); }
    void RemoveLeftoverFiles() override { shell::RemoveLeftoverFiles(databaseFolder_, folders_); }
    void ShowMessage(const QString &text, shell::TStartupMsgKind) override
    {
        out_ << "message " << QString(text).replace(u'\r', u'|') << Qt::endl;
    }
    int RunMessageLoop() override
    {
        out_ << "running" << Qt::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }

private:
    shell::TSingleInstance instance_;
    QString databaseFolder_;
    QStringList folders_;
    QTextStream &out_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 2) {
        out << "usage: startup-helper <folder of databases> [<other folder>...]" << Qt::endl;
        return 2;
    }
    LockingSteps steps(args.at(1), args.mid(2), out);
    const int code = shell::RunStartup(steps, {QStringLiteral("quelmira")});
    out << "exit " << code << Qt::endl;
    return code;
}
