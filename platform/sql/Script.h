#pragma once
// The script runner. A script is SQL text in batches separated by lines "GO";
// a batch may hold several statements. The whole script runs in one
// transaction (a savepoint when the connection is already in one) and stops at
// the first failing statement, which undoes all of it and raises ScriptError
// naming the statement and SQLite's error.
//
// Update scripts carry version-tagged sections: a line "-- version 6.36" starts
// a section that is applied only when the database's stamped version is below
// it (decimal compare), in the order of the file; the version is stamped after
// each applied section. Text before the first tag runs every time.

#include "platform/core/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::sql {

class Connection;

class ScriptError : public EDatabaseError {
public:
    ScriptError(const QString &error, const QString &statement, int line);
    const QString &error() const { return error_; }
    const QString &statement() const { return statement_; }
    int line() const { return line_; }   // 1-based line of the statement in the script

private:
    QString error_;
    QString statement_;
    int line_;
};

struct ScriptSection {
    QString version;    // empty for the text before the first tag
    QString text;
    int firstLine = 1;  // line of the section's first text line in the script
};

struct ScriptBatch {
    QString text;
    int firstLine = 1;
};

// The sections of a script, in file order (the untagged head first, when any).
// A comment line starting with "version" that is not a bare tag, or a tag not
// above the tag before it, raises ScriptError naming that line.
QList<ScriptSection> splitSections(const QString &script);
// The batches of a text, split at lines that hold only "GO" (any case); empty
// batches are left out. Line numbers count from firstLine.
QList<ScriptBatch> splitBatches(const QString &text, int firstLine = 1);

struct ScriptResult {
    QString versionBefore;
    QString versionAfter;
    QStringList appliedVersions;   // the sections applied, in order
    int statements = 0;            // statements executed
};

ScriptResult runScript(Connection &connection, const QString &script);
// Reads the file as UTF-8; a missing file raises EFOpenError.
ScriptResult runScriptFile(Connection &connection, const QString &path);

} // namespace platform::sql
