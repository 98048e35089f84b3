#pragma once
// A herd database with alternatives, rations, checks, animals, templates and
// selections for the alternative editor, and the herd feedstuff list it works
// beside (an in-memory list as the NorFor data module holds it).

#include "registers/FstGrpEditor.h"

#include "../app/HerdEnv.h"

#include <QSqlQuery>

#include <memory>

namespace fsgtest {

using platform::ds::FieldType;

inline constexpr int kCurrent = 202701;
inline constexpr int kPlan = 202702;

// "001-000n-001"
inline QString feed(int n) { return QStringLiteral("001-%1-001").arg(n, 4, 10, QLatin1Char('0')); }

struct EditorHerd : herdtest::HerdEnv {
    TClientDataSet herdFeeds;
    std::unique_ptr<TFstGrpEditor> editor;
    QList<TNewAlternativeAnswer> newAnswers;   // answers of the new-alternative dialog; empty: Cancel
    QList<int> progress;                       // maximum, then -1 per step
    int usageUpdates = 0;
    TFeedingSystemUpdate systemAnswer;
    bool systemOk = true;
    QList<bool> systemAsked;                   // roughage?

    EditorHerd()
    {
        herdFeeds.AddField("FormattedFeedStuffID", FieldType::String, 12);
        herdFeeds.AddField("Name", FieldType::String, 40);
        herdFeeds.AddField("InUse", FieldType::Integer);
        herdFeeds.CreateDataSet();
        const char *names[] = {"Korn", "Havre", "Ensilage", "Hö", "Raps", "Mineral"};
        for (int i = 1; i <= 6; ++i)
            herdFeeds.AppendRecord({feed(i), QString::fromUtf8(names[i - 1]), i == 6 ? 0 : 1});
        if (herdScalar("SELECT COUNT(*) FROM rv_besupp").toInt() == 0)
            herdExec("INSERT INTO rv_besupp (IDFORNR, IDBESNR) VALUES (7, 123)");
        herdExec("UPDATE rv_besupp SET UTFSYSGRF = 21, UTFSYSKRF = 1");
    }
    ~EditorHerd()
    {
        // an answer left over was meant for a question that never came
        if (!newAnswers.isEmpty())
            ADD_FAILURE() << newAnswers.size() << " scripted new-alternative answer(s) never used, the first \""
                          << newAnswers.first().Name.toStdString() << "\"";
    }

    void addAlternative(int n, const QList<int> &feeds, int period = kPlan, QVariant roughage = 1,
                        QVariant concentrate = 2)
    {
        herdExec("INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSGRF, KDUFSYSKRF) VALUES (?, ?, ?, ?, ?)",
                 {period, n, QStringLiteral("Alt %1").arg(n), roughage, concentrate});
        setList(n, feeds, period);
    }
    void setList(int n, const QList<int> &feeds, int period = kPlan)
    {
        herdExec("DELETE FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ?", {period, n});
        for (int i = 0; i < feeds.size(); ++i)
            herdExec("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
                     "VALUES (?, ?, ?, ?, 1, 2, 3)",
                     {period, n, i + 1, feed(feeds[i])});
    }
    // The feed numbers of an alternative's list in row order.
    QList<int> list(int n, int period = kPlan)
    {
        QList<int> feeds;
        QSqlQuery q = herdDb().query("SELECT IDFODNR, IDRADNR FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ? "
                                     "ORDER BY IDRADNR",
                                     {period, n});
        int expected = 1;
        while (q.next()) {
            EXPECT_EQ(q.value(1).toInt(), expected++) << "row numbers without gaps";
            feeds << q.value(0).toString().mid(4, 4).toInt();
        }
        return feeds;
    }
    QStringList names()
    {
        QStringList result;
        QSqlQuery q = herdDb().query("SELECT IDFSTGRP || ' ' || BENAMN FROM rv_besfgrp WHERE IDPNR = ? ORDER BY IDFSTGRP",
                                     {kPlan});
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
    // A type ration of an alternative with `columns` columns holding the feeds with amounts feed * 10 + column.
    void typeRation(int id, QVariant alternative, const QList<int> &feeds, int columns = 2, bool archived = false)
    {
        herdExec("INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDARKIV, KDUFSYSKRF) VALUES (?, 'T', ?, ?, 0)",
                 {id, alternative, archived});
        for (int k = 1; k <= columns; ++k) {
            herdExec("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK) VALUES (?, ?)", {id, k});
            for (int i = 0; i < feeds.size(); ++i)
                herdExec("INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1) VALUES (?, ?, ?, ?, ?)",
                         {id, k, i + 1, feed(feeds[i]), feeds[i] * 10 + k});
        }
    }
    // "feed:amount" of a type-ration column in row order ("3:31 1:11 5:-").
    QString column(int id, int k)
    {
        return herdScalar("SELECT group_concat(CAST(substr(IDFODNR, 5, 4) AS INTEGER) || ':' || IFNULL(VIGIVA1, '-'), ' ') "
                          "FROM (SELECT * FROM rv_besqlm WHERE IDQLMST = ? AND IDQLMSTK = ? ORDER BY IDRADNR)",
                          {id, k})
            .toString()
            .replace(".0", "");
    }

    TFstGrpEditor &open(int start = 1, bool periodClosing = false)
    {
        editor = std::make_unique<TFstGrpEditor>(&herdDb(), herdFeeds, kCurrent, periodClosing);
        editor->IdFstGrp = start;
        editor->AskNewAlternative = [this](int, TNewAlternativeAnswer &a) {
            if (newAnswers.isEmpty())
                return false;
            a = newAnswers.takeFirst();
            return true;
        };
        editor->AskFeedingSystemUpdate = [this](bool roughage, TFeedingSystemUpdate &u) {
            systemAsked << roughage;
            u = systemAnswer;
            return systemOk;
        };
        editor->ProgressShow = [this](int max) { progress << max; };
        editor->ProgressStep = [this] { progress << -1; };
        editor->UpdateUsage = [this] { ++usageUpdates; };
        editor->Open();
        return *editor;
    }
    // Makes the herd list's current feedstuff feed n.
    void pick(int n) { ASSERT_TRUE(editor->cdsHerdFeedStuffs.Locate("FormattedFeedStuffID", feed(n))); }
    int count(const QString &sql, const QVariantList &values = {}) { return herdScalar(sql, values).toInt(); }
};

} // namespace fsgtest
