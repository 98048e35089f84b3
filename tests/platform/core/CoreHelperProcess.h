#pragma once
// Drives the second process of the platform core tests.

#include "HelperProcess.h"

namespace coretest {

// Starts the helper with the arguments and returns its first output line.
inline QString startHelper(QProcess &process, const QStringList &arguments)
{
    return testsupport::startHelper(process, QStringLiteral(CORE_TEST_HELPER), arguments);
}

// Runs the helper to its end and returns its output.
inline QString runHelper(const QStringList &arguments)
{
    return testsupport::runHelper(QStringLiteral(CORE_TEST_HELPER), arguments);
}

} // namespace coretest
