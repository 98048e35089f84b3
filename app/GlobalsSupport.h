#pragma once
// What the settings object needs from the file, registry and version helpers.

#include <QString>

// The size limit of "Log-file.txt" beside the program: a larger file is
// rotated once at start.
inline constexpr qint64 kLogFileRotateSize = 10000000;

// True when the program folder's "Log-file.txt" is larger than the limit.
bool LogFileNeedsRotation(const QString &programDir);
// Rotates "Log-file.txt" into "Log-file.001" ... "Log-file.005" when it
// needs it; answers whether it rotated.
bool RotateLogFileAtStart(const QString &programDir);

// The installation's database administrator password: the installation
// file's section `Database`, key `Password`; empty when not configured.
QString InstallationDbPassword(const QString &installationFile);

// A value of the program's version block ("ProductName", "FileVersion",
// "DatabaseVersion", ...); empty when absent.
QString ProgramVersionValue(const QString &name);
