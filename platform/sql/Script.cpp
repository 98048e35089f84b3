/*
 * Runs a SQL script as one unit of work on a connection. runScript opens a transaction or
 * savepoint, reads the stamped version and has splitSections cut the script; each section that is
 * due is cut into batches by splitBatches and run statement by statement by runBatch, then its
 * version is stamped. Sections and batches carry their first line number along, so that an error
 * can name a line of the whole script. An exception while the sections run leads to the undo in
 * runScript and is then passed on.
 */
#include "platform/sql/Script.h"

#include "platform/sql/Connection.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Sqlite.h"
#include "platform/sql/Version.h"

#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace platform::sql {

ScriptError::ScriptError(const QString &error, const QString &statement, int line)
    : EDatabaseError(QStringLiteral("%1\nStatement (line %2): %3").arg(error).arg(line).arg(statement)),
      error_(error),
      statement_(statement),
      line_(line)
{
}

QList<ScriptSection> splitSections(const QString &script)
{
    // Any comment line that begins with the word "version" is meant as a tag;
    // one that is not exactly a tag would otherwise pass as a comment and its
    // section's statements would never run.
    static const QRegularExpression tagLike(QStringLiteral("^\\s*--\\s*version\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Accepts 6, 6.36 or .5, but not "6." or a number followed by words; those match tagLike alone
    // and raise the error below.
    static const QRegularExpression tag(QStringLiteral("^\\s*--\\s*version\\s+(\\d+(?:\\.\\d+)?|\\.\\d+)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QList<ScriptSection> sections;
    ScriptSection current;
    QString lastTag;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (tagLike.match(lines[i]).hasMatch()) {
            const QRegularExpressionMatch m = tag.match(lines[i]);
            const QString line = lines[i].trimmed();
            if (!m.hasMatch())
                throw ScriptError(QStringLiteral("A version tag holds one version number and nothing else."), line, i + 1);
            // Sections apply in file order to databases below their version: a
            // tag not above the one before would be skipped without a word.
            if (!lastTag.isEmpty() && compareVersions(m.captured(1), lastTag) <= 0)
                throw ScriptError(QStringLiteral("Version tag %1 is not above the tag before it (%2).")
                                      .arg(m.captured(1), lastTag),
                                  line, i + 1);
            lastTag = m.captured(1);
            // A blank head is dropped, but a tagged section without text is kept, so its version
            // still gets stamped.
            if (!current.version.isEmpty() || !current.text.trimmed().isEmpty())
                sections << current;
            current = ScriptSection{m.captured(1), QString(), i + 2};
            continue;
        }
        current.text += lines[i] + QLatin1Char('\n');
    }
    if (!current.version.isEmpty() || !current.text.trimmed().isEmpty())
        sections << current;
    return sections;
}

QList<ScriptBatch> splitBatches(const QString &text, int firstLine)
{
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*;?\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QList<ScriptBatch> batches;
    ScriptBatch current{QString(), firstLine};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (go.match(lines[i]).hasMatch()) {
            if (!current.text.trimmed().isEmpty())
                batches << current;
            current = ScriptBatch{QString(), firstLine + i + 1};
            continue;
        }
        current.text += lines[i] + QLatin1Char('\n');
    }
    if (!current.text.trimmed().isEmpty())
        batches << current;
    return batches;
}

namespace {
// The first keyword of a statement, upper-cased, after blanks and comments.
QByteArray firstKeyword(const char *p, const char *end)
{
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (end - p >= 2 && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p = end - p >= 2 ? p + 2 : end;
        } else {
            break;
        }
    }
    QByteArray word;
    // Clearing bit 0x20 turns an ASCII small letter into its capital: 'b' (0x62) becomes 'B'
    // (0x42). The word ends at the first other character, so "commit;" gives COMMIT.
    while (p < end && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
        word += char(*p++ & ~0x20);
    if (word == "ROLLBACK") {
        // ROLLBACK TO a savepoint of the script itself is allowed.
        const QByteArray rest = QByteArray(p, int(end - p)).trimmed().toUpper();
        if (rest.startsWith("TO ") || rest.startsWith("TRANSACTION TO ") || rest.startsWith("TO\t"))
            return "ROLLBACK TO";
    }
    return word;
}

bool endsTransaction(const QByteArray &keyword)
{
    // END is SQLite's other word for COMMIT, and VACUUM fails inside a transaction. Only a
    // statement's first keyword is compared, so the BEGIN and END in a trigger body pass.
    return keyword == "BEGIN" || keyword == "COMMIT" || keyword == "END" || keyword == "ROLLBACK"
           || keyword == "VACUUM" || keyword == "ATTACH" || keyword == "DETACH";
}

// Runs every statement of one batch; returns how many ran.
int runBatch(sqlite3 *db, const ScriptBatch &batch)
{
    const QByteArray utf8 = batch.text.toUtf8();
    const char *begin = utf8.constData();
    const char *tail = begin;
    const char *end = begin + utf8.size();
    int count = 0;
    while (tail < end) {
        const char *start = tail;
        sqlite3_stmt *stmt = nullptr;
        // Compiles one statement and moves tail behind it. The next is compiled only after this
        // one has run, so it can use a table this one created.
        const int rc = sqlite3_prepare_v2(db, start, int(end - start), &stmt, &tail);
        auto lineOf = [&](const char *p) {
            // Skip leading blanks so the line is the statement's own.
            while (p < tail && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
            return batch.firstLine + int(std::count(begin, p, '\n'));
        };
        const QString text = QString::fromUtf8(start, int((tail > start ? tail : end) - start)).trimmed();
        if (rc != SQLITE_OK) {
            const QString err = failureText(db);
            sqlite3_finalize(stmt);
            throw ScriptError(err, text, lineOf(start));
        }
        if (!stmt)
            continue;   // only blanks or comments
        // Checked after compiling but before the first step, so a refused statement has had no
        // effect.
        if (endsTransaction(firstKeyword(start, tail))) {
            sqlite3_finalize(stmt);
            throw ScriptError(QStringLiteral("A script must not control its own transaction."), text, lineOf(start));
        }
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) {
            const QString err = failureText(db);
            sqlite3_finalize(stmt);
            throw ScriptError(err, text, lineOf(start));
        }
        sqlite3_finalize(stmt);
        ++count;
    }
    return count;
}

int runText(sqlite3 *db, const QString &text, int firstLine)
{
    int count = 0;
    for (const ScriptBatch &b : splitBatches(text, firstLine))
        count += runBatch(db, b);
    return count;
}
} // namespace

ScriptResult runScript(Connection &connection, const QString &script)
{
    sqlite3 *db = connection.handle();
    if (!db)
        throw EDatabaseError(QStringLiteral("No database connection."));
    // Counts the runs in progress, whatever their connection, to give nested runs different
    // savepoint names: with one under way, the next takes script_run_2.
    static int depth = 0;
    const bool own = !connection.inTransaction();
    const QString savepoint = QStringLiteral("script_run_%1").arg(depth + 1);
    if (own)
        connection.startTransaction();
    else
        connection.setSavepoint(savepoint);
    ++depth;
    // Undoes the script's work; the error that led here is the one to report.
    auto undo = [&] {
        --depth;
        // Autocommit is back on when SQLite has already ended the transaction itself, as it can on
        // a full disk; there is then nothing to roll back.
        if (sqlite3_get_autocommit(db))
            return;
        try {
            if (own)
                connection.rollback();
            else
                connection.rollbackToSavepoint(savepoint);
        } catch (...) {
        }
    };

    ScriptResult result;
    try {
        result.versionBefore = readVersion(connection);
        QString current = result.versionBefore;
        // The whole script is split before its first statement runs, so a bad tag near the end
        // stops it before anything is changed.
        for (const ScriptSection &s : splitSections(script)) {
            // With 6.36 stamped, sections 6.35 and 6.36 are skipped and 6.4 runs, since .4 is
            // above .36. The untagged head has no version and is never skipped.
            if (!s.version.isEmpty() && compareVersions(current, s.version) >= 0)
                continue;
            result.statements += runText(db, s.text, s.firstLine);
            if (!s.version.isEmpty()) {
                // Stamped inside the same transaction, so the version and the changes it stands
                // for are kept or undone together.
                stampVersion(connection, s.version);
                current = s.version;
                result.appliedVersions << s.version;
            }
        }
        result.versionAfter = current;
        if (own)
            connection.commit();
        else
            connection.releaseSavepoint(savepoint);
    } catch (...) {
        undo();
        throw;
    }
    --depth;
    return result;
}

ScriptResult runScriptFile(Connection &connection, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(path));
    // The file is opened without text mode, so CRLF lines keep their \r, which the \s* in the tag
    // and GO patterns lets through.
    return runScript(connection, QString::fromUtf8(f.readAll()));
}

} // namespace platform::sql
