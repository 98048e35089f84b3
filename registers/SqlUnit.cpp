/*
 * Brackets the caller's work between start and commit; a commit that throws takes the same
 * rollback path as failing work.
 */
#include "registers/SqlUnit.h"

void RunSqlUnit(TSqlConnection *connection, const std::function<void()> &work)
{
    TSqlTransaction transaction;
    StartSqlTransaction(connection, transaction);
    try {
        work();
        CommitSqlTransaction(transaction);
    } catch (...) {
        if (SqlTransactionStarted(transaction)) {
            // A failing rollback is swallowed so that the first error reaches the caller.
            try {
                RollbackSqlTransaction(transaction);
            } catch (...) {
            }
        }
        throw;
    }
}
