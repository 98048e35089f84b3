#pragma once
// Shared test helpers: every test program runs with the offscreen Qt platform
// and with its XDG folders (data, config, cache) inside a private temporary
// folder, so no test touches the user's real files.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The source tree (for sql/, data/ and fixtures).
QString sourceDir();

// The private root under which this test process keeps its XDG folders.
QString sandboxRoot();

// A fresh temporary folder per test; removed when the object goes.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const;

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
