#pragma once
// A file that this process cannot open for writing, whoever runs it: its
// write rights are taken away and, where that does not stop the process (it
// runs as root), it is made immutable (chattr +i). held() tells whether the
// file really refuses writing; a test that needs it skips without.
// makeWritable() gives the rights back, as a user mends the file; the object's
// end does it too.

#include <QFile>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString &file) : file_(file)
    {
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (!refusesWriting())
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file_}) == 0;
        held_ = refusesWriting();
    }
    ~ReadOnlyFile() { makeWritable(); }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool held() const { return held_; }

    void makeWritable()
    {
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file_});
        immutable_ = false;
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                         | QFileDevice::ReadOther);
    }

private:
    bool refusesWriting() const
    {
        const int fd = ::open(QFile::encodeName(file_).constData(), O_RDWR);
        if (fd < 0)
            return true;
        ::close(fd);
        return false;
    }

    QString file_;
    bool immutable_ = false;
    bool held_ = false;
};

} // namespace testsupport
