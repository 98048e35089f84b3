// Linked into a test program only with testsupport::Beeps (this object file):
// its definition of QApplication::beep is then the one the program's code
// calls, in place of Qt's.
#include "Beeps.h"

#include <QApplication>

namespace {
int beeps = 0;
} // namespace

void QApplication::beep() { ++beeps; }

int testsupport::Beeps() { return beeps; }
