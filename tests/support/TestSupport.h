#pragma once
// Shared test helpers: every test program runs with the offscreen Qt platform
// and with its XDG folders (data, config, cache) inside a private temporary
// folder, so no test touches the user's real files.

#include "platform/core/Clock.h"

#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace testsupport {

// The source tree (for sql/, data/ and fixtures).
QString sourceDir();

// The private root under which this test process keeps its XDG folders.
QString sandboxRoot();
// Makes `root` that private root: the XDG folders (data, config, cache and a
// runtime folder of the owner's alone) of this process inside it.
void UseSandbox(const QString &root);

// With QUELMIRA_SCREENSHOTS set to a folder: lets pending events run and saves
// the widget as "<name>.png" there; false (nothing saved) without it.
bool SaveScreenshot(QWidget *widget, const QString &name);

// A fresh temporary folder per test; removed when the object goes.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const;

private:
    QTemporaryDir dir_;
};

// Today's date fixed for the object's lifetime (platform/core/Clock.h).
class FixedToday {
public:
    explicit FixedToday(const QDate &date) { platform::clock::setToday(date); }
    ~FixedToday() { platform::clock::setToday(QDate()); }
    FixedToday(const FixedToday &) = delete;
    FixedToday &operator=(const FixedToday &) = delete;
};

// A full disk, seen by this process only: no file may grow beyond `bytes`
// (RLIMIT_FSIZE) and SIGXFSZ is ignored, so a write that reaches the limit
// writes what fits and the next one fails with EFBIG, as writes on a full disk
// fail with ENOSPC. The limit and the signal's handling are restored when the
// object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 softLimit_ = 0;
    void (*signalBefore_)(int) = nullptr;
};

} // namespace testsupport
