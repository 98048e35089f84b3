#pragma once
// Lets GoogleTest print QString values readably in failure messages.
#include <QString>
#include <ostream>

#include "tests/support/PrintQString.h"
