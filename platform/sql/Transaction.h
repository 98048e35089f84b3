#pragma once
// A transaction that rolls back unless committed. Made on a connection outside
// a transaction it begins one and owns it; inside an open one it either takes
// a savepoint of its own (Nested::Savepoint: its work is undone alone) or
// joins the outer transaction and leaves commit and rollback to it
// (Nested::JoinOuter). The end of an uncommitted object rolls back what it
// owns; a failing rollback there is swallowed, since an exception is usually
// on its way already.
//
// It works on the SQLite handle under the connection, so a bare Qt connection
// (QSqlDatabase, as the NorFor Plan store and the record layer hold them)
// takes the same guard as a platform Connection, and both see one transaction.
//
//     platform::sql::Transaction tx(connection);
//     connection.exec(...);
//     tx.commit();

#include <QSqlDatabase>
#include <QString>

namespace platform::sql {

class Connection;

class Transaction {
public:
    enum class Nested { Savepoint, JoinOuter };
    enum class Begin { Deferred, Immediate };   // Immediate takes the write lock at once

    explicit Transaction(Connection &connection, Nested nested = Nested::Savepoint, Begin begin = Begin::Deferred);
    explicit Transaction(const QSqlDatabase &database, Nested nested = Nested::Savepoint, Begin begin = Begin::Deferred);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits what the object owns (a savepoint is released into the outer
    // transaction); errors pass on and the end of the object rolls back.
    void commit();
    // Rolls back what the object owns now; errors pass on.
    void rollback();
    // Whether the object began the transaction or its savepoint (false when it joined).
    bool owns() const { return own_; }
    // The savepoint that stands for the object; empty when it began the
    // transaction itself or joined the outer one.
    const QString &savepoint() const { return savepoint_; }

private:
    QSqlDatabase db_;
    QString savepoint_;
    bool own_ = false;
    bool open_ = false;
};

} // namespace platform::sql
