/*
 * Writes the rows and builds the report choices that the list tests share. The seed functions fill
 * a herd database, or an in-memory feed table, and the matching choices functions select what was
 * seeded, so each pair has to be changed together. The ration helpers all go through insertRow,
 * which turns a list of values into numbered columns. Feeds are tied together by the ids kSilage,
 * kConc and kHay, which the hand-made catalogues also use. A test seeds first, then runs a report
 * with the choices, often after replacing a few fields.
 */
#pragma once
// The rows of the list tests: a type ration (five active columns, both
// dry-cow columns, yields 20/25/30, every status kind and a failed
// optimisation, a control, a decrease-only preset, feedings per day 2 and 0,
// a feed of 100 % dry matter), a young-stock ration by weight, and feedstuffs
// with a hidden analysis, a missing value and names beginning with Å, Ä, Ö.

#include "ListHerd.h"

#include "reports/centre/FeedStuffTableReport.h"

namespace listtest {

// Inserts one row with every value bound to a placeholder; table and column names go into the SQL
// text itself. cols and values must have equal length. A series adds columns numbered from 1:
// prefix "VIAVK" with 20, 25, 30 gives VIAVK1 = 20, VIAVK2 = 25 and VIAVK3 = 30. The prefix is
// needed only with a non-empty series. Both lists are taken by value, so the caller's lists are
// not extended.
inline void insertRow(herdtest::HerdEnv &env, const QString &table, QStringList cols, QVariantList values,
                      const char *prefix = nullptr, const QList<QVariant> &series = {})
{
    for (int n = 0; n < series.size(); ++n) {
        cols << QString::fromLatin1(prefix) + QString::number(n + 1);
        values << series[n];
    }
    env.herdExec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                 values);
}

// Adds column k of ration 4. kinds and codes are read in step, so codes needs at least as many
// entries as kinds. yields is independent of them and may be empty, as for columns 10 and 11.
inline void rationColumn(herdtest::HerdEnv &env, int k, int category, const QList<QVariant> &yields,
                         const QList<int> &kinds, const QList<int> &codes, bool active = true)
{
    QStringList cols{QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK"), QStringLiteral("KDAKTIV"), QStringLiteral("IDFSTTYP")};
    QVariantList values{4, k, active, category};
    for (int n = 0; n < kinds.size(); ++n) {
        // Each step adds two names here and two values below in the same order, which keeps the
        // lists aligned for insertRow.
        cols << QStringLiteral("KDOPTTYP%1").arg(n + 1) << QStringLiteral("KDOPTSTA%1").arg(n + 1);
        values << kinds[n] << codes[n];
    }
    insertRow(env, QStringLiteral("rv_bestypk"), cols, values, "VIAVK", yields);
}

inline void rationFeed(herdtest::HerdEnv &env, int k, const QString &id, const QList<QVariant> &amounts)
{
    // Numbers the rows across the whole table, not per column: the two feeds of column 1 get 1 and
    // 2, the one of column 5 gets 3. This stays unique only while rows are added and none deleted.
    const int row = env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besqlm")).toInt() + 1;
    insertRow(env, QStringLiteral("rv_besqlm"),
              {QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK"), QStringLiteral("IDRADNR"), QStringLiteral("IDFODNR")},
              {4, k, row, id}, "VIGIVA", amounts);
}

// Type ration 4 "Vinterstat" of alternative 1, period 202601.
inline void seedTypeRation(herdtest::HerdEnv &env)
{
    // The reports in the tests are also given 202601 as their period, so the two have to agree.
    env.g().IdPnr = 202601;
    env.herdExec(QStringLiteral(
        "INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDFSTGRP, KDAVKMJK, KDFKIKO, VITAVKKO, ANTDEKLVKO, VITAVKFK, "
        "ANTDEKLVFK, ANTDFKLVKO, ANTDFKLVFK) VALUES (4, 'Vinterstat', 1, 0, 1, 30, 60, 25, 90, 21, 14)"));
    // older cows: yields 20/25/30 (consequence, optimisation, failed balancing)
    rationColumn(env, 1, 1, {20, 25, 30}, {1, 2, 3}, {0, 0, 51});
    rationColumn(env, 2, 1, {22}, {1}, {0}, false); // inactive
    rationColumn(env, 5, 2, {20, 25}, {2, 2}, {0, 0});
    // No yields here: the number of kinds sets how many steps the column has, two in this one and
    // four in the next, and the hay amounts below match those counts.
    rationColumn(env, 10, 4, {}, {1, 1}, {0, 0});
    rationColumn(env, 11, 5, {}, {1, 1, 1, 1}, {0, 0, 0, 0});
    // Amounts follow the order of the column's yields, so silage is 10 at yield 20, 12 at 25 and
    // 14 at 30.
    rationFeed(env, 1, kSilage, {10, 12, 14});
    rationFeed(env, 1, kConc, {5, 7, 9});
    rationFeed(env, 5, kSilage, {11, 13});
    rationFeed(env, 10, kHay, {8, 6});
    rationFeed(env, 11, kHay, {7, 7, 7, 7});
    env.herdExec(QStringLiteral("INSERT INTO rv_besqlmk (IDQLMST, IDQLMSTK, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, "
                                "FKVARDE3) VALUES (4, 1, 1, 'NELAKTIV', 120.45, 130.5, 140)"));
    env.herdExec(QStringLiteral("INSERT INTO rv_besqnfsm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIMINSKN) "
                                "VALUES (4, 1, 1, ?, 1.5)"),
                 {kConc});
    env.herdExec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAGQN) VALUES "
                                "(202602, 1, 1, ?, 2), (202602, 1, 2, ?, 0)"),
                 {kSilage, kConc});
}

inline TReportJobChoices typeRationChoices()
{
    TReportJobChoices c;
    c.GroupId = 8;
    c.ReportId = 0;
    c.ObjectId = 4;
    // Feeds are named by "1_" and the feed id, parameters by their bare id. Hay is included
    // although it has amounts only in columns 10 and 11.
    c.ReportParams = {QStringLiteral("1_") + kSilage, QStringLiteral("1_") + kConc, QStringLiteral("1_") + kHay,
                      QStringLiteral("NELAKTIV")};
    // Tests that also expect the dry-cow headings replace this list with a longer one.
    c.SelectedColumns = {0, 4};
    return c;
}

// Adds interval n of ration 7. The bounds, growth and animal count are variants so that a test can
// leave them null.
inline void youngStockInterval(herdtest::HerdEnv &env, int n, bool active, QVariant fom, QVariant tom, QVariant growth,
                               QVariant animals, int startAge)
{
    env.herdExec(QStringLiteral("INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, "
                                "ANSTAALDER) VALUES (7, ?, ?, ?, ?, ?, ?, ?)"),
                 {n, active, fom, tom, growth, animals, startAge});
}

// Young-stock ration 7 "Kvigor vikt" (by weight, heifers of breed 1 "SRB").
inline void seedYoungStock(herdtest::HerdEnv &env)
{
    env.g().IdPnr = 202601;
    // Breed 1 may already be in the common database. Deleting it first avoids a second row with
    // the same number and makes sure the printed breed name is "SRB".
    env.commonExec(QStringLiteral("DELETE FROM rv_rasins WHERE KDRAS = 1"));
    env.commonExec(QStringLiteral("INSERT INTO rv_rasins (KDRAS, BERASK, KDAKTIV) VALUES (1, 'SRB', 1)"));
    env.herdExec(QStringLiteral(
        "INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, BENAMN, KDDJTYP, KDRAS, IDFSTGRP, KDSTALLTYP, KDLIV, ANMANSL, "
        "KDOPTTYP1, KDOPTSTA1, KDOPTTYP2, KDOPTSTA2) VALUES (7, 0, 'Kvigor vikt', 2, 1, 1, 0, 1, 24, 2, 0, 3, 51)"));
    // Both bounds belong to the interval, so 100 to 149 spans 50 units of weight and the next
    // interval starts at 150.
    youngStockInterval(env, 1, true, 100, 149, 700, 20, 120);
    youngStockInterval(env, 2, true, 150, 199, 800, 10, 190);
    youngStockInterval(env, 3, true, 200, 249, QVariant(), QVariant(), 250); // no growth, no animal count
    youngStockInterval(env, 4, false, 250, 299, 800, 5, 300);
    // A null upper bound leaves the last interval open.
    youngStockInterval(env, 5, true, 300, QVariant(), 800, 5, 350);
    // Amounts are written for the first three intervals only; the open interval 5 is active but
    // has none.
    env.herdExec(QStringLiteral("INSERT INTO rv_besudff (IDUDFST, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, VIGIVA3) VALUES "
                                "(7, 1, ?, 3, 4, 5), (7, 2, ?, 1.5, 2, 2.5)"),
                 {kSilage, kConc});
    env.herdExec(QStringLiteral("INSERT INTO rv_besudffk (IDUDFST, IDRADNR, PARAMID, FKVARDE1, FKVARDE2, FKVARDE3) "
                                "VALUES (7, 1, 'NELAKTIV', 50.5, 60, 70)"));
    env.herdExec(QStringLiteral("INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAGUD) VALUES "
                                "(202602, 1, 1, ?, 3), (202602, 1, 2, ?, 0)"),
                 {kSilage, kConc});
}

inline TReportJobChoices youngStockChoices()
{
    TReportJobChoices c;
    c.GroupId = 7;
    c.ObjectId = 7;
    c.ReportParams = {QStringLiteral("FL_AnDagar"), QStringLiteral("FL_Tillvaxt"),  QStringLiteral("FL_DrDagar"),
                      QStringLiteral("FL_AnDjur"),  QStringLiteral("1_") + kSilage, QStringLiteral("1_") + kConc,
                      QStringLiteral("NELAKTIV")};
    // Sets the upper end of the first selection range so high that no ration is cut off by it.
    c.Urval[0].High.Number = 999999999;
    return c;
}

// Six feedstuffs with three parameters of three types.
inline void seedFeedTable(platform::ds::ClientDataSet &feeds, TFeedTableData &data)
{
    using platform::ds::FieldType;
    // The fourth entry is the number of decimals, so a DM of 87 prints as "87,0". The last one is
    // the parameter's type and must be a key of TypeNames below.
    data.Params.insert(QStringLiteral("DM"), {QStringLiteral("TS"), QStringLiteral("Torrsubstans"), QStringLiteral("%"), 1, 0, 100, 1});
    data.Params.insert(QStringLiteral("NELp20"), {QStringLiteral("NEL20"), QStringLiteral("NEL vid 20 kg ts"), QStringLiteral("MJ/kg ts"), 2, 0, 10, 2});
    data.Params.insert(QStringLiteral("Ca"), {QStringLiteral("Ca"), QStringLiteral("Kalcium"), QStringLiteral("g/kg ts"), 0, 0, 50, 3});
    data.TypeNames = {{1, QStringLiteral("Grunddata")}, {2, QStringLiteral("Energi")}, {3, QStringLiteral("Mineraler")}};
    feeds.AddField(QStringLiteral("FormattedFeedStuffID"), FieldType::String, 12);
    feeds.AddField(QStringLiteral("Name"), FieldType::String, 60);
    feeds.AddField(QStringLiteral("FeedGroupID"), FieldType::Integer);
    feeds.AddField(QStringLiteral("FeedCode"), FieldType::Integer);
    feeds.AddField(QStringLiteral("FeedTypeID"), FieldType::Integer);
    feeds.AddField(QStringLiteral("SecretAnalysis"), FieldType::Boolean);
    // The field names equal the parameter ids of data.Params, which is how a parameter finds its
    // value in the record.
    for (const char *p : {"DM", "NELp20", "Ca"})
        feeds.AddField(QString::fromLatin1(p), FieldType::Float);
    // All fields must be defined before the data set is created, and it must exist before records
    // are appended.
    feeds.CreateDataSet();
    // Values are positional and follow the AddField calls above; a field added in the middle
    // shifts every record.
    feeds.AppendRecord({QStringLiteral("001-0010-001"), QStringLiteral("Ensilage, vall 1:a skörd"), 1, 10, 10, false, 35.4, 6.12, 2.5});
    // The only record with SecretAnalysis set.
    feeds.AppendRecord({QStringLiteral("002-0020-001"), QStringLiteral("Kraftfoder pellets"), 2, 20, 20, true, 88.0, 7.5, 8.4});
    // Two cells without a usable value: a DM of 1e180, which cannot be a percentage, and a null
    // Ca.
    feeds.AppendRecord({QStringLiteral("003-0030-001"), QStringLiteral("Åkerböna"), 3, 30, 10, false, 1e180, 6.0, QVariant()});
    feeds.AppendRecord({QStringLiteral("004-0040-001"), QStringLiteral("Ärter"), 3, 40, 10, false, 87.0, 6.5, 1.0});
    feeds.AppendRecord({QStringLiteral("005-0050-001"), QStringLiteral("Ölbärme"), 3, 50, 30, false, 20.0, 7.0, 1.0});
    // One unbroken word of 20 letters gives the name column no space to wrap at.
    feeds.AppendRecord({QStringLiteral("006-0060-001"), QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 6, 60, 10, false, 30.0, 6.0, 2.0});
    SetFeedTableFeeds(data, feeds, QStringLiteral("FormattedFeedStuffID"), QString());
}

inline TReportJobChoices feedTableChoices()
{
    TReportJobChoices c;
    // These three selections are numeric ranges, opened upwards by a high limit. The selection at
    // index 2 is a text range and gets the greatest text instead, so all six feeds pass.
    for (int i : {0, 1, 3})
        c.Urval[i].High.Number = 999999999;
    c.Urval[2].Kind = 2;
    c.Urval[2].High.Text = UrvalTextMax();
    c.GroupId = 0;
    c.ReportParams = {QStringLiteral("NF_FodNamn"), QStringLiteral("DM"), QStringLiteral("NELp20"), QStringLiteral("Ca")};
    return c;
}

} // namespace listtest
