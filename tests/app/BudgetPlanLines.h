#pragma once
// Feed budget plan lines in a herd database: written on a type ration or a
// young-stock ration, and read back in one line of text.

#include "HerdEnv.h"

namespace herdtest {

// A plan line of budget 1 on a type ration or a young-stock ration (null: none).
inline void budgetPlanLine(HerdEnv &herd, int line, const QVariant &typeRation, const QVariant &youngStockRation)
{
    herd.herdExec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, IDUDFST, DAFOM, DATOM) "
                                 "VALUES (?, 1, ?, ?, '2027-01-01', '2027-06-30')"),
                  {line, typeRation, youngStockRation});
}

// The plan lines as "line:type ration:young-stock ration" ("-" for none).
inline QString budgetPlanLines(HerdEnv &herd)
{
    return herd
        .herdScalar(QStringLiteral("SELECT group_concat(IDFBPLAN || ':' || IFNULL(IDQLMST, '-') || ':' || "
                                   "IFNULL(IDUDFST, '-'), ' ') FROM (SELECT * FROM rv_besfbplan ORDER BY IDFBPLAN)"))
        .toString();
}

} // namespace herdtest
