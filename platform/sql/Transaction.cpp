#include "platform/sql/Transaction.h"

#include "platform/sql/Connection.h"

#include <atomic>

namespace platform::sql {

namespace {
QString newSavepointName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("transaction_guard_%1").arg(++counter);
}
} // namespace

Transaction::Transaction(Connection &connection, Nested nested, Begin begin) : c_(connection)
{
    if (!c_.inTransaction()) {
        if (begin == Begin::Immediate)
            c_.exec(QStringLiteral("BEGIN IMMEDIATE"));
        else
            c_.startTransaction();
        own_ = open_ = true;
    } else if (nested == Nested::Savepoint) {
        savepoint_ = newSavepointName();
        c_.setSavepoint(savepoint_);
        own_ = open_ = true;
    }
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (!open_)
        return;
    if (!savepoint_.isEmpty())
        c_.releaseSavepoint(savepoint_);
    else if (c_.inTransaction())
        c_.commit();
    open_ = false;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    open_ = false;
    if (!c_.isOpen())
        return;
    if (!savepoint_.isEmpty())
        c_.rollbackToSavepoint(savepoint_);
    else if (c_.inTransaction())
        c_.rollback();
}

} // namespace platform::sql
