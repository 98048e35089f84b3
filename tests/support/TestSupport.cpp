/*
 * Gives tests their source folder, screenshots, private folders and a temporary limit on file
 * size. The environment carries the settings, so child processes that inherit it share the same
 * sandbox.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("QUELMIRA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(QUELMIRA_SOURCE_DIR_DEFAULT) : env;
}

bool SaveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return false;
    QDir().mkpath(folder);
    // Several rounds, since handling one event can post others, such as layout and paint requests.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return true;
}

QString sandboxRoot() { return qEnvironmentVariable("QUELMIRA_TEST_SANDBOX"); }

void UseSandbox(const QString &root)
{
    const QByteArray path = root.toUtf8();
    qputenv("QUELMIRA_TEST_SANDBOX", path);
    qputenv("XDG_DATA_HOME", path + "/data");
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    QDir().mkpath(root + QStringLiteral("/runtime"));
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/qmtest-XXXXXX")) {}

QString TempDir::file(const QString &name) const { return dir_.filePath(name); }

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // An unlimited value becomes -1 here and turns back into the same value in the destructor.
    softLimit_ = qint64(limit.rlim_cur);
    // By default this signal ends the process; ignored, a write past the limit fails with an error
    // instead.
    signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays, so the soft one can be raised again without special rights.
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(softLimit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signalBefore_);
}

} // namespace testsupport
