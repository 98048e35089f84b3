/*
 * Sets up a database through HerdEnv, fills it with plain SQL and hands out an editor core that
 * works on it. The constructor lays down animal group 1 and alternative 1, which addRation refers
 * to by number, so rations can be added at once. A test adds its rations, calls makeCore, changes
 * tables with herdExec and reads results back with col, head, count and numbers. The core's
 * questions are answered from the public members at the bottom, which a test sets before the call
 * that asks.
 */
#pragma once
// A herd for the type-ration editor's tests: the shipped scripts, a planning
// period with one alternative and its feeds, an animal group, and rations
// built row by row. The editor core is made on it with scripted hooks.

#include "../app/HerdEnv.h"

#include "Qlmst/QlmstEditCore.h"
#include "Qlmst/QlmstPropagate.h"

#include <QSqlQuery>

#include <memory>

namespace qlmsttest {

using namespace Qt::Literals::StringLiterals;

// The environment's current period is kPeriod, while the alternatives and the core use kPlan, so a
// query on IDPNR in these tests must use kPlan.
inline constexpr int kPeriod = 202611;
inline constexpr int kPlan = 202612;

struct QlmstHerd : herdtest::HerdEnv {
    QlmstHerd()
    {
        g().IdPnr = kPeriod;
        herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (1, 'Lösdrift')"_s);
        addAlternative(1, u"Alt 1"_s, {u"001-0001-001"_s, u"001-0002-001"_s, u"001-0003-001"_s});
    }
    ~QlmstHerd()
    {
        // an answer left over was meant for a question that never came
        if (!newRationAnswers.empty())
            ADD_FAILURE() << newRationAnswers.size() << " scripted new-ration answer(s) never used, the first \""
                          << newRationAnswers.front().first.toStdString() << "\"";
    }

    void addAlternative(int alt, const QString &name, const QStringList &feeds)
    {
        // The parent row carries the alternative's number, and the feed rows below repeat the same
        // IDPNR and IDFSTGRP pair.
        herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, ?, ?, 1)"_s,
                 {kPlan, alt, name});
        // Row numbers start at 1, so the three feeds of alternative 1 get IDRADNR 1, 2 and 3, and
        // a test that adds another feed continues with 4.
        for (int i = 0; i < feeds.size(); ++i)
            herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
                     u"VALUES (?, ?, ?, ?, 1, 1, 1)"_s,
                     {kPlan, alt, i + 1, feeds[i]});
    }

    // A complete ration, chained as the editor leaves it: header, eleven
    // columns with levels 24, 26, 28 in the first column of older cows (from
    // day 1, no end), a feed row per feed and control rows, all
    // with stored values at every level.
    void addRation(int id, const QString &name, QVariant alt = 1, bool archived = false)
    {
        // The alternative is a QVariant so that QVariant() stores NULL, for a ration tied to no
        // alternative.
        herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, IDDJGRP, KDRAS, KDFKIKO, ANTDFKLVKO, ANTDFKLVFK, "
                 u"VILVIKTSKO, VILVIKTSFK, KDARKIV, KDAVKMJK) VALUES (?, ?, ?, 1, 1, 0, 21, 21, 620, 540, ?, 0)"_s,
                 {id, name, alt, archived});
        // Columns whose default category is 4 or higher start active. Column 1 is switched on by
        // the update below, which also gives it its levels.
        for (int k = 1; k <= 11; ++k) {
            const int cat = qlmst::DefaultCategory(k);
            herdExec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, IDFSTTYP, KDAKTIV) VALUES (?, ?, ?, ?)"_s,
                     {id, k, cat, cat >= 4});
        }
        // Level 2 gets optimisation type 2 and a status, levels 1 and 3 type 1 and no status. A
        // test can therefore tell a level that kept its data from one that took over its
        // neighbour's.
        herdExec(u"UPDATE rv_bestypk SET ANDAGEKLVF = 1, ANDAGEKLV = 51, VILEVVIKT = 620, "
                 u"PCFETT = 4.1, PCPROT = 3.4, ANDJUR = 10, VIAVK1 = 24, VIAVK2 = 26, VIAVK3 = 28, KDAKTIV = 1, "
                 u"DAOPT1 = '2026-12-01T10:00:00', KDOPTTYP1 = 1, DAOPT2 = '2026-12-01T10:00:00', KDOPTTYP2 = 2, "
                 u"KDOPTSTA2 = 1, DAOPT3 = '2026-12-01T10:00:00', KDOPTTYP3 = 1 WHERE IDQLMST = ? AND IDQLMSTK = 1"_s,
                 {id});
        // These are the feeds of alternative 1, in the same order. Feed rows are written only for
        // columns 1 and 10, so a ration has 2 x 3 = 6 of them.
        const QStringList feeds = {u"001-0001-001"_s, u"001-0002-001"_s, u"001-0003-001"_s};
        for (int k : {1, 10}) {
            // Amounts are the level number plus 0.5, so 3.5 found at level 2 must have come from
            // level 3. Only the first feed is locked, and only at level 2 (r == 0 gives
            // KDLAASGI2).
            for (int r = 0; r < feeds.size(); ++r)
                herdExec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, VIGIVA3, "
                         u"KDLAASGI2, VIMINGIV3, VIGIVAKGTS3) VALUES (?, ?, ?, ?, 1.5, 2.5, 3.5, ?, 0.5, 3.0)"_s,
                         {id, k, r + 1, feeds[r], r == 0});
            // One control row per column, two per ration, with values of ten times the level.
            // Level 2 also has a lock and the lower limit 5.
            herdExec(u"INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, FKVARDE3, "
                     u"MINVARDE2, KDLAASFK2) VALUES (?, ?, 1, 'NEL_bal', 10, 20, 30, 5, 1)"_s,
                     {id, k});
            herdExec(u"INSERT INTO rv_besqnfsm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA) VALUES (?, ?, 1, ?, 2)"_s,
                     {id, k, feeds[0]});
        }
    }

    // The hooks capture this herd and the core holds pointers to its databases, so the core must
    // be destroyed before the herd. Pass activate = false when something has to be set before
    // Activate, such as showing archived rations.
    std::unique_ptr<qlmst::TQlmstEditCore> makeCore(bool activate = true, int idQlmst = 0)
    {
        auto core = std::make_unique<qlmst::TQlmstEditCore>(&herdDb(), &commonDb(), kPlan);
        // Answers are used up in the order they were queued. With none left the hook returns false
        // and leaves name and copy as they were.
        core->Hooks.AskNewRation = [this](QString &name, int &copy) {
            if (newRationAnswers.empty())
                return false;
            name = newRationAnswers.front().first;
            copy = newRationAnswers.front().second;
            newRationAnswers.pop_front();
            return true;
        };
        core->Hooks.AskTemplateName = [this](QString &name) {
            name = templateName;
            return !name.isEmpty();
        };
        // The slot is written even when it is 0, but 0 also returns false, so by default no
        // template is picked.
        core->Hooks.PickTemplate = [this](int &slot) {
            slot = pickedSlot;
            return slot > 0;
        };
        core->Hooks.FocusField = [this](const QString &f) { focused << f; };
        core->Hooks.MilkUnitChosen = [this] { return milkUnit; };
        // Only DIM (0 to 999) and Milk (0 to 80) have a defined range. For other ids the function
        // returns false and leaves mn and mx unset.
        core->Create([](const QString &id, double &mn, double &mx) {
            if (id == u"DIM") {
                mn = 0, mx = 999;
                return true;
            }
            if (id == u"Milk") {
                mn = 0, mx = 80;
                return true;
            }
            return false;
        });
        // The ration to open is chosen before Activate, which reads it.
        core->SetIdQlmst(idQlmst);
        if (activate)
            core->Activate();
        return core;
    }

    QVariant col(int ration, int k, const QString &field)
    {
        // A column name cannot be a bound value in SQL, so field is joined into the text and must
        // be a plain column name. Only the keys are bound.
        return herdScalar(u"SELECT "_s + field + u" FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, {ration, k});
    }
    QVariant head(int ration, const QString &field)
    {
        return herdScalar(u"SELECT "_s + field + u" FROM rv_bestyp WHERE IDQLMST = ?"_s, {ration});
    }
    // The default condition 1 is true for each row and so counts the whole table. Question marks
    // in where are filled from values in order.
    int count(const QString &table, const QString &where = u"1"_s, const QVariantList &values = {})
    {
        return herdScalar(u"SELECT COUNT(*) FROM "_s + table + u" WHERE "_s + where, values).toInt();
    }
    // The ration numbers of a table, row by row, as "1,1,1,2,...".
    QString numbers(const QString &table)
    {
        QStringList out;
        QSqlQuery q = herdDb().query(u"SELECT IDQLMST FROM "_s + table + u" ORDER BY IDQLMST"_s);
        // One number is added per row, not per ration, so the string shows both which rations
        // exist and how many rows each has.
        while (q.next())
            out << q.value(0).toString();
        return out.join(u',');
    }

    // Each pair is the name and the copy value for one AskNewRation call. The destructor fails the
    // test if any are left.
    std::deque<std::pair<QString, int>> newRationAnswers;
    QString templateName;
    int pickedSlot = 0;
    // Field names the core asked to focus, oldest first. The herd does not empty the list between
    // calls.
    QStringList focused;
    bool milkUnit = false;
};

} // namespace qlmsttest
