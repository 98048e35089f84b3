/*
 * Builds a herd by formula instead of from stored data, so two herds of the same size get the same
 * ration rows and their results can be compared line by line. The constructor writes all input
 * through the herd's SQL connection. object() then gives a calculation object over that herd,
 * calculateAll() runs it over the rations that were written, and results() reads the tables back
 * as text. The size given at construction ties these steps together, since it sets both which
 * rations are inserted and which are calculated.
 */
#pragma once
// A herd of several type rations and young-stock rations over our NorFor Plan
// component: every type-ration column with its yield levels, feed amounts and
// limits, every young-stock ration with its growth intervals. Shared by the
// result comparison tests and the whole-herd benchmark; `results` writes the
// stored amounts, control values and statuses of every ration as text.

#include "ComponentHerd.h"

#include "norfor/FoderstatNFComponent.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace ftest {

using namespace Qt::StringLiterals;

// Ration, column and interval numbers start at 1 in the tables. More than 11 columns start the
// category list over, so column 12 gets category 1 like column 1.
struct WholeHerdSize {
    int typeRations = 3;
    int columns = 11;      // per type ration; categories in turn 1, 1, 1, 2, 2, 3, 3, 4, 5, 1, 2
    int levels = 21;       // yield levels of a milking column
    int youngRations = 2;
    int intervals = 12;    // growth intervals of a young-stock ration
};

struct WholeHerd {
    // Declared before the component that is opened on it, so it is built first and destroyed last.
    Herd h;
    ComponentHerd component;
    // Read again by calculateAll(). Changing it after construction adds no rows, it only changes
    // which ration numbers are asked for.
    WholeHerdSize size;

    static QString formatted(qint64 feed) { return ComponentHerd::formatted(feed); }

    explicit WholeHerd(WholeHerdSize s = {}) : size(s)
    {
        component.open(h);
        h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2, VIKDHULL, KDHULLSTART, "
               "KDHULLSLUT) VALUES (1, 2, 40, 650, 0, 40, 3.5, 3.25), (1, 1, 42, 1000, 800, 50, 3, 3)"_s);
        // The order matters: base, step and the limit tests on f below index this list by
        // position. The young-stock feeds are also taken from these seven, so every feed in a
        // ration is registered for feed group 1 here.
        const qint64 used[] = {enginetest::GrassSilage1, enginetest::MaizeSilage, enginetest::Barley, enginetest::Oats,
                               enginetest::RapeseedMeal, enginetest::SoybeanMeal, enginetest::Mineral};
        int row = 0;
        for (qint64 feed : used)
            h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 1, ?, ?)"_s,
                   {++row, formatted(feed)});
        const int categories[] = {1, 1, 1, 2, 2, 3, 3, 4, 5, 1, 2};
        for (int ration = 1; ration <= size.typeRations; ++ration) {
            h.exec(u"INSERT INTO rv_bestyp (IDQLMST, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, VILVIKTSKO, VILVIKTSFK, "
                   "ANTDFKLVKO, ANTDFKLVFK) VALUES (?, 1, 1, 0, 0, 650, 560, 21, 30)"_s,
                   {ration});
            for (int column = 1; column <= size.columns; ++column) {
                const int category = categories[(column - 1) % 11];
                // Column names and values grow side by side as text, because the number of level
                // columns depends on the size. Whatever is added to one must be added to the other
                // in the same order.
                QString cols = u"IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, PCFETT, PCPROT, VILEVVIKT, ANDAGEKLV, ANDRDAG"_s;
                QString values = u"%1, %2, 1, %3, 4.2, 3.4, %4, %5, %6"_s.arg(ration).arg(column).arg(category)
                                     .arg(category == 2 ? 560 : 600 + 10 * ration)
                                     .arg(30 + column * 25)
                                     .arg(column * 12);
                for (int n = 1; n <= size.levels; ++n) {
                    cols += u", VIAVK"_s + QString::number(n);
                    // The yield rises by 2 per level: ration 1, column 1 goes from 12 + 1 + 1 + 2
                    // = 16 at level 1 to 56 at level 21.
                    values += u", "_s + QString::number(12 + ration + column % 3 + 2 * n);
                }
                h.exec(u"INSERT INTO rv_bestypk ("_s + cols + u") VALUES ("_s + values + u")"_s);
                row = 0;
                // Amount = base + step * level + 0.1 * column. Grass silage in column 1 goes from
                // 28.5 at level 1 to 36.5 at level 21. The mineral has step 0, so it is the same
                // at every level of a column.
                const double base[] = {28, 8, 2, 1, 1, 0.5, 0.2};
                const double step[] = {0.4, 0.1, 0.25, 0.05, 0.12, 0.03, 0};
                for (int f = 0; f < 7; ++f) {
                    QString feedCols = u"IDQLMST, IDQLMSTK, IDRADNR, IDFODNR"_s;
                    QString feedValues = u"%1, %2, %3, '%4'"_s.arg(ration).arg(column).arg(++row).arg(formatted(used[f]));
                    // Amounts are written for all 21 levels even when size.levels is smaller; only
                    // the yields above follow the size.
                    for (int n = 1; n <= 21; ++n) {
                        feedCols += u", VIGIVA"_s + QString::number(n);
                        feedValues += u", "_s + QString::number(base[f] + step[f] * n + 0.1 * column);
                    }
                    // a few limits: the mineral at most 0.3 kg, soybean meal locked at some levels
                    for (int n = 1; n <= 21; ++n) {
                        if (f == 6) {
                            feedCols += u", VIMAXGIV"_s + QString::number(n);
                            feedValues += u", 0.3"_s;
                        } else if (f == 5 && (n + column) % 5 == 0) {
                            // The lock moves with the column: levels 4, 9, 14 and 19 in column 1,
                            // levels 3, 8, 13 and 18 in column 2.
                            feedCols += u", KDLAASGI"_s + QString::number(n);
                            feedValues += u", 1"_s;
                        }
                    }
                    h.exec(u"INSERT INTO rv_besqlm ("_s + feedCols + u") VALUES ("_s + feedValues + u")"_s);
                }
            }
        }
        for (int ration = 1; ration <= size.youngRations; ++ration) {
            h.exec(u"INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, KDDJTYP, KDRAS, IDFSTGRP, KDLIV, KDSTALLTYP, VISTVIKT, "
                   "VISLVIKT, ANMANSL, ANDAGST, PRAVRAKN) VALUES (?, 0, 2, 1, 1, 1, 0, 40, ?, 26, 0, 25)"_s,
                   {ration, 600 + 20 * ration});
            // Whole-number division, so the intervals are equally long and follow each other
            // without gap or overlap. With 12 intervals each has 65 days: 1 to 65, 66 to 130, and
            // the last 716 to 780. A count that does not divide 780 ends earlier, as 7 intervals
            // end at day 777.
            const int days = 780 / size.intervals;
            for (int k = 1; k <= size.intervals; ++k) {
                const int from = 1 + (k - 1) * days;
                h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) "
                       "VALUES (?, ?, 1, ?, ?, ?, 10, ?)"_s,
                       {ration, k, from, from + days - 1, 750 + 10 * ration, from});
            }
            row = 0;
            const qint64 youngFeeds[] = {enginetest::GrassSilage1, enginetest::Barley, enginetest::RapeseedMeal,
                                         enginetest::Mineral};
            const double base[] = {2, 0.5, 0.2, 0.05};
            const double step[] = {1.4, 0.15, 0.05, 0.01};
            for (int f = 0; f < 4; ++f) {
                QString feedCols = u"IDUDFST, IDRADNR, IDFODNR"_s;
                QString feedValues = u"%1, %2, '%3'"_s.arg(ration).arg(++row).arg(formatted(youngFeeds[f]));
                // VIGIVA number k belongs to growth interval k, so this loop must run as far as
                // the one that wrote the intervals. Silage goes from 3.4 in interval 1 to 18.8 in
                // interval 12.
                for (int k = 1; k <= size.intervals; ++k) {
                    feedCols += u", VIGIVA"_s + QString::number(k);
                    feedValues += u", "_s + QString::number(base[f] + step[f] * k);
                }
                h.exec(u"INSERT INTO rv_besudff ("_s + feedCols + u") VALUES ("_s + feedValues + u")"_s);
            }
        }
        // Writes one report's parameter list, with SORTORDER counting from 0 in the order given.
        // With limits, KDCALC is set to 1 as a literal in the SQL, which is why both statements
        // take the same four bound values.
        auto params = [&](int group, int report, std::initializer_list<const char *> ids, bool limits) {
            int order = 0;
            for (const char *id : ids)
                h.exec(limits ? u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, KDCALC) VALUES (?, ?, ?, ?, 1)"_s
                              : u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (?, ?, ?, ?)"_s,
                       {group, report, order++, QString::fromLatin1(id)});
        };
        params(2, 51, {"DMI", "NEL_bal", "AAT_bal", "ECM_NEL", "FCost", "IOFC"}, false);
        params(2, 52, {"DMI", "NEL_bal", "ADG_NEL", "FCost"}, false);
        params(3, 1, {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM", "ST_DM", "Fat_DM", "Ca", "P"}, true);
        params(3, 2, {"FV_IC", "NEL_bal", "AAT_bal", "PBV_DM", "NDF_DM", "Ca", "P"}, true);
    }

    // The object over the component `make` gives (the component of the settings when empty).
    std::unique_ptr<TFoderstatNF> object(std::function<std::unique_ptr<TFoderstatComponent>()> make = {})
    {
        TFoderstatNFSources s = h.sources();
        // Both lambdas capture this herd and read its component when called, so the herd must
        // outlive the returned object and stay where it is in memory.
        s.LoginId = [this] { return component.login; };
        s.NewComponent = make ? std::move(make) : std::function<std::unique_ptr<TFoderstatComponent>()>(
                                                      [this] { return NewComXmlClientComponent(component.settings); });
        return std::make_unique<TFoderstatNF>(s);
    }

    // Every type ration's active columns (CalcAllCowLevels) and every young-stock ration's
    // intervals (CalcAllGrowthIntervals) by `kind`, inside the herd connection's transaction
    // as the main window runs them; true when every calculation ran.
    bool calculateAll(TFoderstatNF &o, int kind)
    {
        h.db.CurBesConnection->startTransaction();
        // The calculation stands before && all on purpose: the other way round, the first failure
        // would skip every later ration. The commit is made even when some calculation returned
        // false.
        bool all = true;
        for (int ration = 1; ration <= size.typeRations; ++ration)
            all = o.CalcAllCowLevels(ration, kind) && all;
        for (int ration = 1; ration <= size.youngRations; ++ration)
            all = o.CalcAllGrowthIntervals(ration, kind) && all;
        h.db.CurBesConnection->commit();
        return all;
    }

    // Every stored amount, control value and status of the rations, a line per row
    // (dates left out: they are the time of the run).
    QString results()
    {
        QString out;
        const std::pair<const char *, const char *> tables[] = {
            {"rv_bestypk", "IDQLMST, IDQLMSTK"},          {"rv_besqlm", "IDQLMST, IDQLMSTK, IDFODNR"},
            {"rv_besqlmk", "IDQLMST, IDQLMSTK, PARAMID"}, {"rv_besudf", "IDUDFST"},
            {"rv_besudff", "IDUDFST, IDFODNR"},           {"rv_besudffk", "IDUDFST, PARAMID"}};
        // The fixed sort order keeps the text independent of the order in which rows were stored
        // or updated, so two runs can be compared as strings.
        for (const auto &[table, order] : tables) {
            QSqlQuery q(h.db.CurBesConnection->database());
            q.exec(u"SELECT * FROM "_s + QLatin1String(table) + u" ORDER BY "_s + QLatin1String(order));
            const QSqlRecord r = q.record();
            while (q.next()) {
                QString line = QLatin1String(table);
                for (int i = 0; i < r.count(); ++i) {
                    // Goes by the name alone: any column starting with DA is left out, whatever
                    // its type.
                    if (r.fieldName(i).startsWith(u"DA"_s, Qt::CaseInsensitive))
                        continue;
                    const QVariant v = q.value(i);
                    // A NULL leaves no trace in the line, so a value that is stored in one run and
                    // NULL in another shows up as a missing field.
                    if (v.isNull())
                        continue;
                    // 17 significant digits are enough to tell any two different doubles apart, so
                    // even a difference in the last bit shows in the text.
                    line += u' ' + r.fieldName(i) + u'=' +
                            (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
                }
                out += line + u'\n';
            }
        }
        return out;
    }
};

} // namespace ftest
