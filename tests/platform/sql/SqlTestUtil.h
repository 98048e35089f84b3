#pragma once
// Helpers of the SQL stand-in's tests.

#include <QString>
#include <ostream>

// Readable QString values in failure messages.
#include "tests/support/PrintQString.h"
