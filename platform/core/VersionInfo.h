#pragma once
// The version blocks of the two programs: FileVersion, ProductVersion,
// ProductName ("Quelmira"), FileDescription, ShortName ("QN"),
// DatabaseVersion, CompanyName, LegalCopyright.
//
// The build compiles both blocks in and writes each program's block beside its
// executable as "<program>.version", an INI file with the section [Version].
// A program's block is read from that file, so the main program reads the
// rebuild program's DatabaseVersion without running it.

#include <QList>
#include <QPair>
#include <QString>

namespace platform::version {

struct Block {
    QList<QPair<QString, QString>> values;   // in the order above
    // The value of a field (name without regard to case); empty when absent.
    QString value(const QString &name) const;
    // The INI text of a version file.
    QString iniText() const;
};

// The blocks this build was made with.
const Block &Quelmira();
const Block &Velkatun();

// The version file of a program file: its folder + its name without a
// trailing ".exe" + ".version" ("bin/velkatun" -> "bin/velkatun.version").
QString VersionFileFor(const QString &programFile);

// One value of a program file's version block; empty text when the file has
// no version block or the block has no such value.
QString ReadVersionValue(const QString &programFile, const QString &name);

// Writes a version file beside a program file (tests, installers); false on failure.
bool WriteVersionFile(const QString &programFile, const Block &block);

} // namespace platform::version
