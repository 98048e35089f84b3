#pragma once
// The system's error numbers (errno) in the user's words: a file operation
// that fails tells its cause in Swedish ("disken är full", "behörighet
// saknas"), never the system's English text ("No space left on device").
// FileReplace.h adds what the user can do about it.

#include <QString>

namespace platform {

// The cause of a failed file operation, a phrase without a full stop:
// "disken är full" for ENOSPC, ... ; an uncommon number as "systemfel <n>".
QString SwedishSystemError(int error);

} // namespace platform
