#pragma once
// A herd for the feeding-check tests: the calculation object's test herd
// (shipped scripts, the data module's lists, a component whose answers the
// test decides) with an alternative of the plan period and checks built row
// by row.

#include "tests/norfor/FoderstatFixture.h"

#include <QSqlQuery>

namespace efktest {

using namespace Qt::Literals::StringLiterals;

inline constexpr int kPlan = 202701;
// The day the checks are made and calculated on (the program's clock is fixed to it).
inline const QDate kToday{2027, 1, 20};

struct EfkHerd : ftest::Herd {
    testsupport::FixedToday today{kToday};

    EfkHerd()
    {
        addFeed(11, u"001-0001-001"_s, 350, 150.0, 120.0);
        addFeed(12, u"001-0002-001"_s, 880, 300.0, 250.0);
        addFeed(13, u"001-0003-001"_s, 880, 300.0, 250.0);
        ofcParams.AppendRecord({u"DMI"_s, 1});
        exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (9, 51, 0, 'DMI'), (9, 55, 0, 'DMI')"_s);
        addAlternative(1, {u"001-0001-001"_s, u"001-0002-001"_s});
        onCheck = [] {
            return ftest::replyOf(u"OFCResult"_s, {{u"OFCParameterValue"_s, {{u"DMI"_s, 20.0, 18.0, 24.0, u"0"_s}}}});
        };
    }

    void addAlternative(int alt, const QStringList &feeds)
    {
        exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, ?, ?, 1)"_s,
             {kPlan, alt, u"Alt "_s + QString::number(alt)});
        for (int i = 0; i < feeds.size(); ++i)
            exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (?, ?, ?, ?)"_s,
                 {kPlan, alt, i + 1, feeds[i]});
    }

    // A cow check with five categories (heads 10, 0, 5, 0, 0) and a feed row
    // per feed of alternative 1, each fed `fed` kg over one day.
    void addCowCheck(int id, const QString &name, double fed = 20, QVariant alt = 1)
    {
        exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, DAEFKBER, IDFSTGRP, KDRAS, "
             u"IDDJGRP, KDDJTYP, VIPRODMJK, PCFETT, PCPROT, PRORELEVKG, ANDAGLEV) "
             u"VALUES (?, ?, 0, 0, '2027-01-10', '2027-01-10', '2027-01-11', ?, 1, 0, 1, 300, 4.2, 3.4, 400, 1)"_s,
             {id, name, alt});
        const int heads[] = {10, 0, 5, 0, 0};
        for (int n = 1; n <= 5; ++n)
            exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV) VALUES (?, ?, ?, 650, 150)"_s,
                 {id, n, heads[n - 1]});
        exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (?, 1, '001-0001-001', ?, 1), "
             u"(?, 2, '001-0002-001', ?, 1)"_s,
             {id, fed, id, fed / 2});
        exec(u"INSERT INTO rv_besefkfk (IDEFK, IDRADNR, PARAMID, FKVARDE) VALUES (?, 1, 'DMI', 19)"_s, {id});
    }

    QVariant feedValue(int check, int row, const QString &column)
    {
        return scalar(u"SELECT "_s + column + u" FROM rv_besefkf WHERE IDEFK = ? AND IDRADNR = ?"_s, {check, row});
    }
    QVariant head(int check, const QString &column)
    {
        return scalar(u"SELECT "_s + column + u" FROM rv_besefk WHERE IDEFK = ?"_s, {check});
    }
    int count(const QString &table, const QString &where = u"1"_s, const QVariantList &values = {})
    {
        return scalar(u"SELECT COUNT(*) FROM "_s + table + u" WHERE "_s + where, values).toInt();
    }
    QString feedsOf(int check)
    {
        QStringList out;
        QSqlQuery q = db.CurBesConnection->query(
            u"SELECT IDRADNR, IDFODNR, VIUTF, ANDAG FROM rv_besefkf WHERE IDEFK = ? ORDER BY IDRADNR"_s, {check});
        while (q.next())
            out << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString() + u':'
                       + q.value(3).toString();
        return out.join(u' ');
    }
};

} // namespace efktest
