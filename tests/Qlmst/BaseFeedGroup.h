#pragma once
// The feed group "Bas" of a plan with the herd's feeds in their order, fed once a day, as the
// ration window tests set up their type rations' alternative; the herd's milk price and
// mineral level first. A type ration on it.

#include "../app/HerdEnv.h"

#include <QStringList>

namespace qlmsttest {

inline void AddBaseFeedGroup(herdtest::HerdEnv &herd, int plan, const QStringList &feeds)
{
    using namespace Qt::StringLiterals;
    herd.herdExec(u"UPDATE rv_besvar SET PROREECM = 450, SIFODGIVA = 0.5"_s);
    herd.herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, 1, 'Bas', 0)"_s, {plan});
    for (int i = 0; i < feeds.size(); ++i)
        herd.herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
                      u"VALUES (?, 1, ?, ?, 1, 1, 1)"_s,
                      {plan, i + 1, feeds[i]});
}

// Type ration 1, "Vinter", on feed group 1, with one active column.
inline void AddWinterRation(herdtest::HerdEnv &herd)
{
    using namespace Qt::StringLiterals;
    herd.herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, "
                  u"VILVIKTSFK, ANTDFKLVKO, ANTDFKLVFK, KDARKIV, KDAVKMJK, KDUFSYSKRF) "
                  u"VALUES (1, 'Vinter', 1, 1, 0, 0, 650, 560, 21, 30, 0, 0, 0)"_s);
    herd.herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, ANDAGEKLVF, ANDAGEKLVT, VIAVK1, "
                  u"VIAVK2, VIAVK3, VIAVK21, PCFETT, PCPROT, VILEVVIKT, ANDAGEKLV, ANDRDAG, ANDJUR) "
                  u"VALUES (1, 1, 1, 1, 1, 120, 25, 30, 35, 30, 4.2, 3.4, 650, 60, 20, 40)"_s);
}

} // namespace qlmsttest
