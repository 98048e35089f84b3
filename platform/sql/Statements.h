#pragma once
// Prepared statements kept for reuse on a connection. Compiling a statement of
// a wide table costs more than running it, and a calculation opens the same
// tables and writes the same rows again and again; a statement that was run is
// reset and kept under its text for the next use.
//
// Only the connections of platform::sql::Connection keep statements: it gives
// them back (finalizes them) before its database closes, since SQLite refuses
// to close a connection with statements left. On any other connection a
// PreparedStatement is prepared and finalized each time.

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sql {

// One statement in use: taken from the connection's kept statements (or
// prepared) and given back reset, with its bindings cleared, when it ends.
// Throws EDatabaseError with SQLite's text when the text does not prepare.
class PreparedStatement {
public:
    PreparedStatement(const QString &connectionName, sqlite3 *handle, const QString &sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    sqlite3_stmt *get() const { return st_; }

private:
    QString connection_;
    QString sql_;
    sqlite3 *handle_ = nullptr;
    sqlite3_stmt *st_ = nullptr;
};

// The connection of this name (and handle) keeps its statements from now on.
void keepStatements(const QString &connectionName, sqlite3 *handle);
// Finalizes the statements kept for the connection and keeps none any more
// (before its database closes).
void releaseStatements(const QString &connectionName);
// How many statements the connection keeps (tests).
int keptStatementCount(const QString &connectionName);

} // namespace platform::sql
