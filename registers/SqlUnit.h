#pragma once
// One unit of work on a connection: a transaction of its own (a savepoint
// inside an open one). An error rolls the unit back and is passed on.

#include "CommonSql/SqlUtils.h"

#include <functional>

void RunSqlUnit(TSqlConnection *connection, const std::function<void()> &work);
