#pragma once
// A unit of work on a connection that may already be inside a transaction: a
// savepoint is a transaction of its own outside one and a nested one inside.

#include "platform/core/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace norforplan {

class SqlSavepoint {
public:
    SqlSavepoint(QSqlDatabase db, const char *name) : db_(db), name_(QString::fromLatin1(name))
    {
        run(QStringLiteral("SAVEPOINT ") + name_);
    }
    ~SqlSavepoint()
    {
        if (open_) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("ROLLBACK TO ") + name_);
            q.exec(QStringLiteral("RELEASE ") + name_);
        }
    }
    SqlSavepoint(const SqlSavepoint &) = delete;
    SqlSavepoint &operator=(const SqlSavepoint &) = delete;

    void commit()
    {
        run(QStringLiteral("RELEASE ") + name_);
        open_ = false;
    }

private:
    void run(const QString &sql)
    {
        QSqlQuery q(db_);
        if (!q.exec(sql))
            throw platform::EDatabaseError(q.lastError().text());
    }

    QSqlDatabase db_;
    QString name_;  // a fixed name from code
    bool open_ = true;
};

} // namespace norforplan
