#pragma once
// The feed group "Bas" of a plan with the herd's feeds in their order, fed once a day, as the
// ration window tests set up their type rations' alternative; the herd's milk price and
// mineral level first.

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

} // namespace qlmsttest
