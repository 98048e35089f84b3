#pragma once
// A herd with young-stock rations calculated by our NorFor component (the
// norfor tests' fixtures): the alternative of the planning period with four
// feeds, breed settings, the young-stock controls and a heifer ration by
// weight with five active intervals, each with amounts of every feed.

#include "../norfor/ComponentHerd.h"

#include "Udf/UdfFormCore.h"
#include "norfor/FoderstatNFComponent.h"

#include <memory>

namespace udftest {

using namespace Qt::Literals::StringLiterals;

struct ComponentRations {
    static constexpr int kPlan = 202701;
    ftest::Herd h;
    ftest::ComponentHerd component;
    std::unique_ptr<TFoderstatNF> calc;
    std::unique_ptr<udf::TUdFstFormCore> core;

    static QString feed(int i)
    {
        static const qint64 feeds[] = {enginetest::GrassSilage1, enginetest::Barley,       enginetest::RapeseedMeal,
                                       enginetest::Mineral,      enginetest::GrassSilage2, enginetest::CloverSilage,
                                       enginetest::Hay,          enginetest::Straw,        enginetest::MaizeSilage,
                                       enginetest::WholeCrop,    enginetest::Oats,         enginetest::Wheat,
                                       enginetest::BeetPulp,     enginetest::SoybeanMeal,  enginetest::Salt};
        return ftest::ComponentHerd::formatted(feeds[i % 15]);
    }

    explicit ComponentRations(int intervals = 5, int feeds = 4)
    {
        component.open(h);
        for (int i = 0; i < feeds; ++i)
            h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, 1, ?, ?)"_s,
                   {kPlan, i + 1, feed(i)});
        h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2, VIKDHULL, KDHULLSTART, "
               u"KDHULLSLUT) VALUES (1, 2, 40, 650, 0, 40, 3.5, 3.25), (1, 1, 42, 1000, 800, 50, 3, 3)"_s);
        int order = 0;
        for (const char *id : {"DMI", "ADG_bal", "NEL_bal", "AAT_bal"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 52, ?, ?)"_s,
                   {order++, QString::fromLatin1(id)});
        order = 0;
        for (const char *id : {"DMI", "ADG_bal"})
            h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, KDCALC) VALUES (3, 2, ?, ?, 1)"_s,
                   {order++, QString::fromLatin1(id)});
        addRation(1, intervals, feeds);
    }

    void addRation(int id, int intervals, int feeds)
    {
        h.exec(u"INSERT INTO rv_besudf (IDUDFST, BENAMN, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, KDSTALLTYP, "
               u"VISTVIKT, ANDAGST, VISLVIKT, ANMANSL, PRAVRAKN, KDARKIV) VALUES (?, ?, 0, 2, 1, 1, 1, 0, 40, 0, 600, "
               u"26, 15, 0)"_s,
               {id, u"Kvigor "_s + QString::number(id)});
        int age = 60;
        for (int k = 1; k <= udf::kIntervals; ++k) {
            const bool active = k <= intervals;
            const int from = 50 + (k - 1) * 45, to = from + 44;
            h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) "
                   u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {id, k, active, active ? QVariant(from) : QVariant(), active ? QVariant(to) : QVariant(),
                    active ? QVariant(800) : QVariant(), active ? QVariant(10) : QVariant(),
                    active ? QVariant(age) : QVariant()});
            age += 56;
        }
        QStringList amounts;
        for (int n = 1; n <= udf::kIntervals; ++n)
            amounts << u"VIGIVA%1 = ?"_s.arg(n);
        const double base[] = {6, 1.5, 0.6, 0.1};
        for (int i = 0; i < feeds; ++i) {
            QVariantList values;
            for (int n = 1; n <= udf::kIntervals; ++n)
                values << (i < 4 ? base[i] : 0.3) * (1 + 0.2 * (n - 1));
            h.exec(u"INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR) VALUES (?, ?, ?)"_s, {id, i + 1, feed(i)});
            h.exec(u"UPDATE rv_besudff SET "_s + amounts.join(u", "_s) + u" WHERE IDUDFST = ? AND IDRADNR = ?"_s,
                   values + QVariantList{id, i + 1});
        }
    }

    TFoderstatNFSources sources()
    {
        TFoderstatNFSources s = h.sources();
        s.LoginId = [this] { return component.login; };
        s.NewComponent = [this] { return NewComXmlClientComponent(component.settings); };
        return s;
    }

    udf::TUdFstFormCore &open()
    {
        calc = std::make_unique<TFoderstatNF>(sources());
        core = std::make_unique<udf::TUdFstFormCore>(h.db.CurBesConnection.get(), kPlan);
        core->Calc = calc.get();
        core->Open();
        core->LocateRation(1);
        return *core;
    }

    QVariant value(const QString &sql, const QVariantList &bind = {}) { return h.scalar(sql, bind); }
    QVariant head(const QString &field) { return value(u"SELECT "_s + field + u" FROM rv_besudf WHERE IDUDFST = 1"_s); }
    int count(const QString &table, const QString &where)
    {
        return value(u"SELECT count(*) FROM "_s + table + u" WHERE "_s + where).toInt();
    }
};

} // namespace udftest
