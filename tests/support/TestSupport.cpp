#include "TestSupport.h"

#include <QDir>

namespace testsupport {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("QUELMIRA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(QUELMIRA_SOURCE_DIR_DEFAULT) : env;
}

QString sandboxRoot() { return qEnvironmentVariable("QUELMIRA_TEST_SANDBOX"); }

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/qmtest-XXXXXX")) {}

QString TempDir::file(const QString &name) const { return dir_.filePath(name); }

} // namespace testsupport
