#pragma once
// A folder in which this process cannot make a file, whoever runs it: its
// rights are taken away and, where that does not stop the process (it runs
// as root), it is made immutable (chattr +i). held() tells whether a new file
// is really refused there; a test that needs it skips without. The folder is
// writable again when the object goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : folder_(folder)
    {
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (!refusesFiles())
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder_}) == 0;
        held_ = refusesFiles();
    }
    ~ReadOnlyFolder()
    {
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder_});
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool held() const { return held_; }

private:
    bool refusesFiles() const
    {
        QFile probe(QDir(folder_).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

    QString folder_;
    bool immutable_ = false;
    bool held_ = false;
};

} // namespace testsupport
