#pragma once
// A herd with type rations calculated by our NorFor component (the norfor
// tests' fixtures): the alternative of the planning period with four feeds,
// breed settings, the control definitions of the cows and two rations, each
// with an older-cow column of levels 25, 35 and mean 30 and a dry-cow column.

#include "../norfor/ComponentHerd.h"

#include "Qlmst/QlmstFormCore.h"
#include "norfor/FoderstatNFComponent.h"

#include <memory>

namespace qlmsttest {

using namespace Qt::Literals::StringLiterals;

struct ComponentRations {
    static constexpr int kPlan = 202701;
    ftest::Herd h;
    ftest::ComponentHerd component;
    std::unique_ptr<TFoderstatNF> calc;
    std::unique_ptr<qlmst::TQlmstFormCore> core;

    static QString feed(int i)
    {
        static const qint64 feeds[] = {enginetest::GrassSilage1, enginetest::Barley, enginetest::RapeseedMeal,
                                       enginetest::Mineral, enginetest::Hay};
        return ftest::ComponentHerd::formatted(feeds[i]);
    }

    ComponentRations()
    {
        component.open(h);
        for (int i = 0; i < 4; ++i)
            h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, 1, ?, ?)"_s,
                   {kPlan, i + 1, feed(i)});
        h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2, VIKDHULL, KDHULLSTART, "
               u"KDHULLSLUT) VALUES (1, 2, 40, 650, 0, 40, 3.5, 3.25), (1, 1, 42, 1000, 800, 50, 3, 3)"_s);
        int order = 0;
        for (const char *id : {"DMI", "NEL_bal", "AAT_bal", "ECM_NEL"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 51, ?, ?)"_s,
                   {order++, QString::fromLatin1(id)});
        order = 0;
        for (const char *id : {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, KDCALC) VALUES (3, 1, ?, ?, 1)"_s,
                   {order++, QString::fromLatin1(id)});
        addRation(1);
        addRation(2);
    }

    void addRation(int id)
    {
        h.exec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, VILVIKTSFK, "
               u"ANTDFKLVKO, ANTDFKLVFK, KDARKIV, KDAVKMJK) VALUES (?, ?, 1, 1, 0, 0, 650, 560, 21, 30, 0, 0)"_s,
               {id, u"Ration "_s + QString::number(id)});
        h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK2, VIAVK21, PCFETT, PCPROT, "
               u"VILEVVIKT, ANDAGEKLV, ANDRDAG, ANDJUR) VALUES (?, 1, 1, 1, 25, 35, 30, 4.2, 3.4, 650, 100, 20, 40)"_s,
               {id});
        h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP) VALUES (?, 2, 1, 4)"_s, {id});
        const double amounts[][3] = {{40, 48, 44}, {5, 8, 6.5}, {1.5, 3, 2.2}, {0.2, 0.25, 0.22}};
        for (int k : {1, 2})
            for (int i = 0; i < 4; ++i)
                h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, VIGIVA21) "
                       u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                       {id, k, i + 1, feed(i), amounts[i][0], amounts[i][1], amounts[i][2]});
    }

    TFoderstatNFSources sources()
    {
        TFoderstatNFSources s = h.sources();
        s.LoginId = [this] { return component.login; };
        s.NewComponent = [this] { return NewComXmlClientComponent(component.settings); };
        return s;
    }

    qlmst::TQlmstFormCore &open()
    {
        calc = std::make_unique<TFoderstatNF>(sources());
        core = std::make_unique<qlmst::TQlmstFormCore>(h.db.CurBesConnection.get(), kPlan);
        core->Calc = calc.get();
        core->SetShowArchived(true);
        core->Open();
        core->LocateRation(1);
        return *core;
    }

    QVariant value(const QString &sql, const QVariantList &bind = {}) { return h.scalar(sql, bind); }
    QVariant column(int ration, int k, const QString &field)
    {
        return value(u"SELECT "_s + field + u" FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, {ration, k});
    }
    int count(const QString &table, const QString &where)
    {
        return value(u"SELECT count(*) FROM "_s + table + u" WHERE "_s + where).toInt();
    }
};

} // namespace qlmsttest
