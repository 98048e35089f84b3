#pragma once
// The calculation documents as the program builds and reads them, and a herd
// whose feedstuffs are the engine tests' feed table, for the tests and the
// benchmark of the component's calculation operations.

#include "norforplan/CalcDocuments.h"
#include "norforplan/OfflineDatabase.h"
#include "norfor/xml/DotNetDataSet.h"
#include "tests/norforplan/engine/TestFeeds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace calctest {

using namespace enginetest;

inline constexpr qint64 kHerd = 5010050;
inline constexpr qint64 kOtherHerd = 5010051;

// The herd feedstuff id of a feed of the test table (herd ids differ from NorFor's).
inline qint64 hf(qint64 feed) { return 3000000 + feed; }
// A feedstuff of the other herd.
inline constexpr qint64 kForeignFeed = 3999999;

inline void execSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (const auto &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Stores the test feed table as the herd's feedstuffs. The barley's parameter
// ids are stored in lower case (the database compares ids without regard to case).
inline void insertHerdFeeds(norforplan::OfflineDatabase &db)
{
    QSqlDatabase c = db.connection();
    c.transaction();
    int n = 0;
    const FeedTable feeds = testFeeds();
    for (auto it = feeds.constBegin(); it != feeds.constEnd(); ++it) {
        ++n;
        execSql(c,
                "INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, HerdID, Name, IsMixture) "
                "VALUES (?, ?, ?, ?, 0)",
                {hf(it.key()), QStringLiteral("%1-%2-001").arg(it.key() / 10000, 3, 10, QChar('0')).arg(it.key() % 10000, 4, 10, QChar('0')),
                 kHerd, QStringLiteral("Foder %1").arg(n)});
        for (auto v = it.value().constBegin(); v != it.value().constEnd(); ++v)
            execSql(c, "INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) VALUES (?, ?, 'ENT', ?)",
                    {hf(it.key()), it.key() == Barley ? v.key().toLower() : v.key(), v.value()});
    }
    execSql(c, "INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, HerdID, Name, IsMixture) VALUES (?, ?, ?, ?, 0)",
            {kForeignFeed, QStringLiteral("008-0001-001"), kOtherHerd, QStringLiteral("Annan besättnings korn")});
    for (auto v = feeds.value(Barley).constBegin(); v != feeds.value(Barley).constEnd(); ++v)
        execSql(c, "INSERT INTO HerdParameterValue (FeedStuffID, FSTParameterID, OriginID, Value) VALUES (?, ?, 'ENT', ?)",
                {kForeignFeed, v.key(), v.value()});
    c.commit();
}

// A document on the program's side: the empty schema read, rows appended and
// posted, the text written as the program sends it.
class ProgramDocument {
public:
    explicit ProgramDocument(const char *name)
    {
        ds_.TablesClosedAfterGet = false;
        ds_.XML = norforplan::calcDocumentSchema(QString::fromLatin1(name)).EmptyDocument();
        if (!ds_.GetData(true))
            throw std::runtime_error("empty document not read");
    }

    ProgramDocument &row(const char *table, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        TDNDataSetTable *t = ds_.GetTable(QString::fromLatin1(table));
        if (!t)
            throw std::runtime_error(std::string("no table ") + table);
        t->Append();
        for (const auto &[name, value] : values)
            t->FieldByName(QString::fromLatin1(name)).SetValue(value);
        t->Post();
        return *this;
    }

    QString xml() { return ds_.Document().WriteXML(); }

private:
    TDotNetDataSet ds_;
};

// One animal as the program describes it.
struct Animal {
    QString id;
    int type = 1;
    QList<std::pair<QString, double>> decimals;
    QList<std::pair<QString, QString>> texts;

    Animal &set(const QString &parameter, double v)
    {
        for (auto &d : decimals)
            if (d.first == parameter) {
                d.second = v;
                return *this;
            }
        decimals.append({parameter, v});
        return *this;
    }
    Animal &remove(const QString &parameter)
    {
        decimals.removeIf([&](const auto &d) { return d.first == parameter; });
        texts.removeIf([&](const auto &t) { return t.first == parameter; });
        return *this;
    }
};

// A cow level as a type ration sends it (milk from the ECM at 4.2 % fat, 3.4 % protein).
inline Animal cowAnimal(const QString &id, double weight, double ecm, double dim, double gestDay = 0,
                        int lactation = 2, double milkPriceOre = 450)
{
    const double milk = ecm / (0.25 + 0.0122 * 42 + 0.0077 * 34);
    Animal a{id, 1, {}, {}};
    a.decimals = {{"milk", milk},          {"f_milk", 42},        {"p_milk", 34},       {"BW_cur", weight},
                  {"Lactation", double(lactation)}, {"DIM", dim}, {"gain_P1", 0},       {"animal_count", 1},
                  {"BCS_calv", 3.5},       {"BCS_end", 3.25},     {"PricePerKgECM", milkPriceOre},
                  {"kg_BCS", 40},          {"BW_exp", 650},       {"BW_calv", 650},     {"gest_day", gestDay}};
    a.texts = {{"Animal_ID", id}, {"Dry", ecm > 0 ? "No" : "Yes"}, {"FeedingStrategy", "TMR"}, {"Race", "SRB"},
               {"Stable", "lose housing"}};
    return a;
}

inline Animal dryCowAnimal(const QString &id, double weight, double gestDay)
{
    Animal a = cowAnimal(id, weight, 0, 0, gestDay);
    a.set("milk", 0).set("DIM", 0);
    return a;
}

// A young-stock growth interval by weight (heifers: suffix _H).
inline Animal heiferInterval(const QString &id, double from, double to, double gainGrams, double count = 10)
{
    Animal a{id, 2, {}, {}};
    a.decimals = {{"animal_count", count}, {"BW_exp_H", 620},     {"BW_cur_H", (from + to) / 2},
                  {"BW_birth_H", 40},      {"BW_start_H", 40},    {"BW_end_H", 620},
                  {"gest_day_H", 0},       {"ADG_LW_H", gainGrams}, {"Age_slaughter_H", 26},
                  {"Age_start_H", 0},      {"PricePerKgLW", 25}};
    a.texts = {{"Animal_ID", id}, {"FeedingStrategy", "TMR"}, {"Race", "SRB"}, {"Stable", "lose housing"}};
    return a;
}

// The same animal as the engine's input.
inline norforplan::engine::AnimalInput engineInput(const Animal &a)
{
    norforplan::engine::AnimalInput in;
    in.animalId = a.id;
    in.animalTypeId = a.type;
    for (const auto &[p, v] : a.decimals)
        in.decimalValues.insert(p, v);
    for (const auto &[p, t] : a.texts)
        in.stringValues.insert(p, t);
    return in;
}

inline QString animalDocument(const QList<Animal> &animals)
{
    ProgramDocument doc(norforplan::calcdoc::Animal);
    for (const Animal &a : animals) {
        doc.row("Animal", {{"AnimalID", a.id}, {"AnimalTypeID", a.type}});
        for (const auto &[p, v] : a.decimals)
            doc.row("AnimalParameterValue", {{"AnimalID", a.id}, {"AnimalParameterID", p}, {"DecimalValue", v}});
        for (const auto &[p, t] : a.texts)
            doc.row("AnimalParameterValue", {{"AnimalID", a.id}, {"AnimalParameterID", p}, {"StringValue", t}});
    }
    return doc.xml();
}

// RationIngredient rows: (herd feed id, animal, kg DM).
struct Ingredient {
    qint64 feed;
    QString animal;
    double kg;
};

inline QString rationDocument(const QList<Ingredient> &rows)
{
    ProgramDocument doc(norforplan::calcdoc::Ration);
    for (const auto &r : rows)
        doc.row("RationIngredient", {{"FeedStuffID", r.feed}, {"AnimalID", r.animal}, {"Amount", r.kg}});
    return doc.xml();
}

struct Limit {
    qint64 feed;
    QString animal;
    QVariant min, max; // invalid: no limit
};

inline QString feedstuffDocument(const QList<qint64> &offered, const QList<Limit> &limits)
{
    ProgramDocument doc(norforplan::calcdoc::OptimizationFeedstuff);
    for (qint64 id : offered)
        doc.row("OptimizationFeedstuff", {{"FeedStuffId", id}});
    for (const auto &l : limits)
        doc.row("FeedstuffLimit", {{"FeedStuffId", l.feed}, {"AnimalID", l.animal}, {"Min", l.min}, {"Max", l.max}});
    return doc.xml();
}

struct Constraint {
    QString parameter;
    QString animal;
    QVariant min, max;
};

inline QString constraintDocument(const QList<Constraint> &rows)
{
    ProgramDocument doc(norforplan::calcdoc::OptimizationConstraint);
    for (const auto &c : rows)
        doc.row("OptimizationConstraint", {{"ParameterID", c.parameter}, {"AnimalID", c.animal}, {"Min", c.min}, {"Max", c.max}});
    return doc.xml();
}

// A reply as the program reads it: every table by name, rows as maps of column -> value.
struct ReplyDocument {
    explicit ReplyDocument(const QString &text)
    {
        ds.TablesClosedAfterGet = false;
        ds.XML = text;
        ok = ds.GetData(true);
    }

    QList<QVariantMap> rows(const char *table) const
    {
        QList<QVariantMap> out;
        TDNDataSetTable *t = ds.GetTable(QString::fromLatin1(table));
        if (!t)
            return out;
        for (t->First(); !t->Eof(); t->Next()) {
            QVariantMap m;
            for (auto *f : t->Fields())
                m.insert(f->FieldName(), f->Value());
            out.append(m);
        }
        return out;
    }

    QStringList columns(const char *table) const
    {
        QStringList out;
        if (TDNDataSetTable *t = ds.GetTable(QString::fromLatin1(table)))
            for (auto *f : t->Fields())
                if (!f->FieldName().startsWith(QLatin1String("DiffGram")))
                    out << f->FieldName();
        return out;
    }

    TDotNetDataSet ds;
    bool ok = false;
};

} // namespace calctest
