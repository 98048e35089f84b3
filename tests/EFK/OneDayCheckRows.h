#pragma once
// A one-day check "Vinter" (IDEFK 1) in the herd database, without the
// editor: the animal group "Lösdrift", the feed-ration alternative 1 of the
// period 202701 with the feeds, the five categories with ten animals each, and
// the feeds' rows with their amounts for "Äldre kor" (32, 48, 64, ... kg).

#include "tests/app/HerdEnv.h"

#include <QStringList>

namespace efktest {

// `feeds`: NorFor feedstuffs of the herd ("ggg-cccc"), listed in this order.
inline void AddOneDayCheck(herdtest::HerdEnv &herd, const QStringList &feeds)
{
    herd.herdExec(QStringLiteral("INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (1, 'Lösdrift')"));
    herd.herdExec(QStringLiteral("INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 1, 'Vinter', 1)"));
    herd.herdExec(QStringLiteral(
        "INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, KDRAS, "
        "IDDJGRP, KDDJTYP, VIPRODMJK, PCFETT, PCPROT, VIMEJLEV, ANDAGLEV, PRORELEVKG) "
        "VALUES (1, 'Vinter', 0, 0, '2027-01-19', '2027-01-19', 1, 1, 1, 1, 32, 4.2, 3.4, 30, 1, 400)"));
    for (int n = 1; n <= 5; ++n)
        herd.herdExec(QStringLiteral("INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV, ANDRDAG) "
                                     "VALUES (1, ?, 10, 650, 150, 60)"),
                      {n});
    for (int i = 0; i < feeds.size(); ++i) {
        herd.herdExec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, ?, ?)"),
                      {i + 1, feeds[i] + QStringLiteral("-001")});
        herd.herdExec(QStringLiteral("INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG, VIKONS1) "
                                     "VALUES (1, ?, ?, ?, 1, ?)"),
                      {i + 1, feeds[i] + QStringLiteral("-001"), 100.0 * (i + 1), 32.0 + 16 * i});
    }
}

} // namespace efktest
