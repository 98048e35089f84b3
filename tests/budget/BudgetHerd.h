/*
 * Inserts rows with plain SQL into the herd database held by env, lets fodbdg::TFodBdgCalc work on
 * the same database, and reads the outcome from rv_besfbf. Plan lines tie a budget to a type
 * ration or a young-stock ration, and feed and column rows hang on those rations by id. Inputs
 * must be in place before need() or supply() runs. Most helpers stand alone, but column() depends
 * on the latest typeRation() call through calculatedFlag_.
 */
#pragma once
// A herd database made by the shipped scripts with small helpers that write
// budgets, plan lines, type and young-stock rations, mixture shares and
// inventories, and read the budget's results back.
//
// A ration made here counts as calculated (its active columns or intervals
// carry a calculation date) unless asked otherwise.

#include "tests/app/HerdEnv.h"

#include "budget/FodBdgCalc.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace budgettest {

// GoogleTest builds a new fixture object for each test, so env and calculatedFlag_ start over
// every time.
class BudgetHerd : public ::testing::Test {
protected:
    // The dates are variants, so a test can store a budget with a null start or end. An empty name
    // becomes "Budget" plus the id.
    void budget(int idfb, const QVariant &from, const QVariant &to, const QString &name = QString())
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM) VALUES (?, ?, ?, ?)"),
                     {idfb, name.isEmpty() ? QStringLiteral("Budget %1").arg(idfb) : name, from, to});
    }
    void typeRation(int id, const QVariant &pcfk = 20, const QVariant &kdfkiko = 0, bool calculated = true,
                    const QString &name = QString())
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_bestyp (IDQLMST, BENAMN, PCFK, KDFKIKO, KDARKIV) VALUES (?, ?, ?, ?, 0)"),
                     {id, name.isEmpty() ? QStringLiteral("Typ %1").arg(id) : name, pcfk, kdfkiko});
        // The calculation date belongs to the column rows, not to this one, so the choice is kept
        // for the column() calls that follow.
        calculatedFlag_ = calculated;
    }
    void column(int id, int k, const QVariant &animals)
    {
        // The flag comes from the last typeRation() call, whatever its id. After typeRation(1, 20,
        // 0, false) and typeRation(2), column(1, 1, 50) still gets a date, so add a ration's
        // columns before creating the next ration.
        env.herdExec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, ANDJUR, DAOPT21) VALUES (?, ?, 1, ?, ?)"),
                     {id, k, animals, calculatedFlag_ ? QVariant(QStringLiteral("2024-01-01")) : QVariant()});
    }
    // Levels 1, 2, 3 and the mean level 21.
    void typeFeed(int id, int k, int row, const QString &fod, const QVariant &l1, const QVariant &l2,
                  const QVariant &l3, const QVariant &l21)
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVAKGTS1, "
                                    "VIGIVAKGTS2, VIGIVAKGTS3, VIGIVAKGTS21) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {id, k, row, fod, l1, l2, l3, l21});
    }
    void youngRation(int id, int kind, bool calculated = true, const QString &name = QString())
    {
        // Here the dates sit on the ration row itself, one each for intervals 1 and 2, so
        // interval() needs no flag and can be called in any order between rations.
        env.herdExec(QStringLiteral("INSERT INTO rv_besudf (IDUDFST, BENAMN, KDDJTYP, KDARKIV, DAOPT1, DAOPT2) "
                                    "VALUES (?, ?, ?, 0, ?, ?)"),
                     {id, name.isEmpty() ? QStringLiteral("Ungdjur %1").arg(id) : name, kind,
                      calculated ? QVariant(QStringLiteral("2024-01-01")) : QVariant(),
                      calculated ? QVariant(QStringLiteral("2024-01-01")) : QVariant()});
    }
    void interval(int id, int k, const QVariant &animals)
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, ANDJUR) VALUES (?, ?, 1, ?)"),
                     {id, k, animals});
    }
    void youngFeed(int id, int row, const QString &fod, const QVariant &i1, const QVariant &i2 = QVariant())
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVAKGTS1, VIGIVAKGTS2) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {id, row, fod, i1, i2});
    }
    void planType(int line, int idfb, int id, const QString &from, const QString &to)
    {
        // Sets IDQLMST and leaves IDUDFST and KDDJTYP to the table's defaults; planYoung() fills
        // those two instead.
        env.herdExec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, DAFOM, DATOM) VALUES (?, ?, ?, ?, ?)"),
                     {line, idfb, id, from, to});
    }
    void planYoung(int line, int idfb, int id, int kind, const QString &from, const QString &to)
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDUDFST, KDDJTYP, DAFOM, DATOM) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {line, idfb, id, kind, from, to});
    }
    void mix(const QString &mixture, const QString &ingredient, double amount, int order = 1)
    {
        env.herdExec(QStringLiteral("INSERT INTO rv_besblandnf (IDFODNR, IDINGRIDNT, AMOUNT, MIXORDER) VALUES (?, ?, ?, ?)"),
                     {mixture, ingredient, amount, order});
    }
    void inventory(const QString &fod, const QString &day, double kgDm, double pcts = 50)
    {
        // The fresh weight is derived from dry matter and its percentage: 500 kg at 50 % is stored
        // as 1000 kg in VIFOD. pcts must not be zero.
        env.herdExec(QStringLiteral("INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS) VALUES (?, ?, ?, ?, ?)"),
                     {fod, day, pcts, kgDm / pcts * 100, kgDm});
    }
    void setSpill(int idfb, const QString &fod, double spill)
    {
        // An UPDATE only, so it has no effect until the budget has a result row of kind 0 for this
        // feed.
        env.herdExec(QStringLiteral("UPDATE rv_besfbf SET PCSPILL = ? WHERE IDFB = ? AND KDDJTYP = 0 AND IDFODNR = ?"),
                     {spill, idfb, fod});
    }

    // The need computed and stored without the ingredient read.
    void need(int idfb)
    {
        // A default-constructed QSqlDatabase is an invalid connection, so the calculation has just
        // the herd database to work with.
        fodbdg::TFodBdgCalc calc(env.herdDb(), QSqlDatabase(), 0);
        calc.StoreNeed(idfb, calc.ComputeNeed(idfb));
    }
    void supply(int idfb)
    {
        // A new calculator, so nothing held in the object used by need() carries over; the stored
        // rows do.
        fodbdg::TFodBdgCalc calc(env.herdDb(), QSqlDatabase(), 0);
        calc.CalculateSupply(idfb);
    }

    // A result column, or nullopt for null or a missing row.
    std::optional<double> value(int idfb, int kind, const QString &fod, const QString &column)
    {
        // Column names cannot be bound as parameters, hence the concatenation; pass fixed names
        // only. The three key values are bound.
        const QVariant v = env.herdScalar(QStringLiteral("SELECT ") + column
                                              + QStringLiteral(" FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = ? AND IDFODNR = ?"),
                                          {idfb, kind, fod});
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toDouble();
    }
    std::optional<double> month(int idfb, int kind, const QString &fod, int m)
    {
        // The month number completes the column name: m = 3 reads VIGIVAKGTSSUM3.
        return value(idfb, kind, fod, QStringLiteral("VIGIVAKGTSSUM%1").arg(m));
    }
    std::optional<double> stock(int idfb, const QString &fod, int m)
    {
        // Stock is read from the kind 0 row, the same row setSpill() changes.
        return value(idfb, 0, fod, QStringLiteral("VITILLGKGTS%1").arg(m));
    }
    int resultRows(int idfb)
    {
        return env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbf WHERE IDFB = ?"), {idfb}).toInt();
    }

    herdtest::HerdEnv env;

private:
    // Starts as true, so a column added before any typeRation() call is dated.
    bool calculatedFlag_ = true;
};

// Feed numbers have three dash-separated parts, which BudgetNorForHerd::feed() splits and converts
// to integers: "001-0002-001" gives 1, 2 and 1. Keep that shape when adding one.
inline const QString F = QStringLiteral("001-0001-001");
inline const QString A = QStringLiteral("001-0002-001");
inline const QString B = QStringLiteral("001-0003-001");
inline const QString G = QStringLiteral("001-0004-001");
inline const QString H = QStringLiteral("001-0005-001");
inline const QString C = QStringLiteral("001-0006-001");
inline const QString M = QStringLiteral("099-0001-001");

} // namespace budgettest
