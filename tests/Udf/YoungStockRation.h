#pragma once
// A young-stock ration of heifers as the window tests use it: "Kvigor <id>" on feed group 1,
// its growth intervals of 45 days each from day 50 (800 g a day, ten animals), and the feeds
// given in their order.

#include "../app/HerdEnv.h"

#include <QStringList>

namespace udftest {

inline void AddHeiferRation(herdtest::HerdEnv &herd, int id, int intervals, const QStringList &feeds)
{
    using namespace Qt::StringLiterals;
    herd.herdExec(u"INSERT INTO rv_besudf (IDUDFST, BENAMN, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, "
                  u"KDSTALLTYP, VISTVIKT, ANDAGST, VISLVIKT, ANMANSL, PRAVRAKN, KDARKIV) "
                  u"VALUES (?, ?, 0, 2, 1, 1, 1, 0, 40, 0, 600, 26, 15, 0)"_s,
                  {id, u"Kvigor "_s + QString::number(id)});
    for (int k = 1; k <= intervals; ++k)
        herd.herdExec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, "
                      u"ANSTAALDER) VALUES (?, ?, 1, ?, ?, 800, 10, ?)"_s,
                      {id, k, 50 + (k - 1) * 45, 94 + (k - 1) * 45, 60 + (k - 1) * 56});
    for (int i = 0; i < feeds.size(); ++i)
        herd.herdExec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR) VALUES (?, ?, ?)"_s, {id, i + 1, feeds[i]});
}

} // namespace udftest
