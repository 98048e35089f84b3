/*
 * Runs ration calculations, recommendations, optimizations and feeding checks on DataSet documents
 * and answers with a document of the same kind. Each call opens the database if needed, reads the
 * input documents into engine structures, adds the herd's feed values where the calculation needs
 * them, lets the Engine compute and fills a Reply. Parameter ids are translated to the engine's
 * spelling on the way in and answered as they were sent. Animals, feeds and animal parameter ids
 * are kept with the database between calls and reused while its version is unchanged.
 */
#include "norforplan/ComponentTexts.h"
#include "norforplan/CalcDocuments.h"

#include "norforplan/ComponentDocuments.h"
#include "norforplan/OfflineDatabase.h"
#include "norforplan/engine/Engine.h"
#include "norforplan/engine/EngineError.h"
#include "norfor/xml/DNXmlText.h"
#include "platform/dataset/Field.h"
#include "platform/sql/Sqlite.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <array>

#include <cmath>
#include <new>

namespace norforplan {

namespace {

using namespace engine;

// ---------------------------------------------------------------------------
// Document definitions

TDNColumnSchema col(const char *name, const char *type, bool required = false)
{
    TDNColumnSchema c;
    c.Name = QString::fromLatin1(name);
    c.Type = QString::fromLatin1(type);
    c.Required = required;
    return c;
}

TDNSchema schemaOf(const char *name, QList<TDNTableSchema> tables)
{
    TDNSchema s;
    s.DataSetName = QString::fromLatin1(name);
    s.TargetNamespace = QStringLiteral("http://tempuri.org/%1.xsd").arg(s.DataSetName);
    s.Tables = std::move(tables);
    return s;
}

const char *const kString = "xs:string";
const char *const kInt = "xs:int";
const char *const kLong = "xs:long"; // record ids, as in the other documents
const char *const kDouble = "xs:double";

// Text columns of the documents hold ids and short texts; nothing the program
// sends is cut on the component's side.
constexpr int kMaxText = 1000;

// ---------------------------------------------------------------------------
// Errors

[[noreturn]] void structureError(const QString &text, const char *dataset)
{
    throwStructureError(text, QString::fromLatin1(dataset));
}

// Runs an operation; whatever fails leaves it as a ComponentError with the
// component's prefixes (the engine's texts already carry theirs).
template <typename F>
auto guarded(F &&operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const ComponentError &) {
        // Already in its final form. This handler stands first so that a broader one cannot add a
        // prefix to it again.
        throw;
    } catch (const EngineError &e) {
        throw ComponentError(e.message());
    } catch (const platform::Exception &e) {
        throw ComponentError(systemErrorText(e.message()));
    } catch (const std::bad_alloc &) {
        // std::bad_alloc derives from std::exception, so it must be caught before the general
        // handler to get its own text.
        throw ComponentError(systemErrorText(QStringLiteral("Slut på minne")));
    } catch (const std::exception &e) {
        throw ComponentError(systemErrorText(QString::fromUtf8(e.what())));
    }
}

// ---------------------------------------------------------------------------
// Reading the program's documents

// A document as the program sends it: its text, or the document itself when the
// program runs the component in its own process.
struct DocSource {
    // Exactly one of the two pointers is set. The constructors are implicit so that callers can
    // pass a QString or a TDNDataSet directly. Nothing is copied: the source must live until the
    // calculation has read it.
    const QString *text = nullptr;
    TDNDataSet *doc = nullptr;
    DocSource(const QString &t) : text(&t) {}
    DocSource(TDNDataSet &d) : doc(&d) {}
};

// A document of the program: read from its text, or taken as it is.
class InputDocument {
public:
    InputDocument(const QString &text, const char *name) : owned_(std::make_unique<TDNDataSet>()), doc_(*owned_), name_(name)
    {
        // Both settings must be in place before ReadXML, which reads the rows under them.
        doc_.KeepRowStates = true;
        doc_.MaxStringLength = kMaxText;
        try {
            doc_.ReadXML(text);
        } catch (const EngineError &) {
            // Caught ahead of the platform handler so that an engine error keeps its own text
            // instead of being reported as a structure error of this document.
            throw;
        } catch (const platform::Exception &e) {
            // "There is an error in XML document (line, column). ..." and the
            // refusals of a text that is no DataSet document
            structureError(e.message(), name_);
        }
    }
    // The program's own document, read as it stands.
    InputDocument(TDNDataSet &doc, const char *name) : doc_(doc), name_(name) {}
    InputDocument(const InputDocument &) = delete;
    InputDocument &operator=(const InputDocument &) = delete;
    // Callers dereference the returned pointer within one call expression, so an owned document
    // lives until the reading function returns. What that function returns must therefore hold
    // values, not references to fields or tables.
    static std::unique_ptr<InputDocument> of(const DocSource &source, const char *name)
    {
        return source.doc ? std::make_unique<InputDocument>(*source.doc, name)
                          : std::make_unique<InputDocument>(*source.text, name);
    }

    TDNDataSetTable &table(const char *tableName) const
    {
        TDNDataSetTable *t = doc_.GetTable(QString::fromLatin1(tableName));
        if (!t)
            structureError(QStringLiteral("Tabellen %1 saknas").arg(QLatin1String(tableName)), name_);
        return *t;
    }

    // The field belongs to the table and shows the value of its current row. Readers therefore
    // look it up once before eachRow and read it again inside the row function.
    platform::ds::Field &column(TDNDataSetTable &t, const char *columnName) const
    {
        platform::ds::Field *f = t.FindField(QString::fromLatin1(columnName));
        if (!f)
            structureError(QStringLiteral("Kolumnen %1 saknas i tabellen %2")
                               .arg(QLatin1String(columnName), t.TableName()),
                           name_);
        return *f;
    }

    // Calls f with the table on each of its rows in turn, in the order of the row
    // identities as a document's text carries them (the program's own document is
    // read in that order too, whatever order it keeps its rows in).
    template <class F>
    void eachRow(TDNDataSetTable &t, F f) const
    {
        // The two branches differ in how they step: a document read here is walked with its
        // cursor, the program's own by record numbers in document order. Either way the table's
        // current row is moved, and f finds its values through fields fetched beforehand.
        if (owned_) {
            for (t.First(); !t.Eof(); t.Next())
                f();
            return;
        }
        for (int recNo : t.RecNosInDocumentOrder()) {
            t.SetRecNo(recNo);
            f();
        }
    }

    // Optional: nullptr when the table has no such column.
    platform::ds::Field *optionalColumn(TDNDataSetTable &t, const char *columnName) const
    {
        return t.FindField(QString::fromLatin1(columnName));
    }

    const char *name() const { return name_; }

private:
    // Must stay declared before doc_: members are initialized in this order, and the constructor
    // for texts binds doc_ to *owned_. It is null when the document belongs to the program, which
    // is also how eachRow tells the two cases apart.
    std::unique_ptr<TDNDataSet> owned_;
    TDNDataSet &doc_;
    const char *name_;
};

QString textOf(const platform::ds::Field &f)
{
    // A null reads as an empty string, so callers need a single test for a missing id.
    return f.IsNull() ? QString() : f.Value().toString();
}

// A number of a document field; nullopt for a null. A text that is no number
// is an error (the column types of a document are the sender's).
// What a value is, for the error about it: a text, or a function that makes the
// text (made only when there is an error).
inline QString describe(const QString &what) { return what; }
template <class F>
QString describe(const F &what)
{
    return what();
}

template <class What>
std::optional<double> numberOf(const platform::ds::Field &f, const What &what)
{
    if (f.IsNull())
        return std::nullopt;
    const QVariant v = f.Value();
    double out = 0;
    bool ok = false;
    // Numeric types are converted directly; other values go through their text and the
    // locale-independent ParseFloat. "2.5" gives 2.5, "2,5" is an error and a blank text counts as
    // null.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out = v.toDouble(&ok);
        break;
    default: {
        const QString t = v.toString();
        if (t.trimmed().isEmpty())
            return std::nullopt;
        ok = dnxml::ParseFloat(t, out);
    }
    }
    // ParseFloat accepts the text NaN, so that is refused here. Infinity passes; wholeNumberOf
    // tests for it separately.
    if (!ok || std::isnan(out))
        throwParameterError(QStringLiteral("%1 har inget giltigt tal (\"%2\")").arg(describe(what), v.toString()));
    return out;
}

template <class What>
qint64 wholeNumberOf(const platform::ds::Field &f, const What &what)
{
    const auto v = numberOf(f, what);
    if (!v)
        throwParameterError(QStringLiteral("%1 saknas").arg(describe(what)));
    // The limit lies just below 2^53 (about 9.007e15), under which a double holds whole numbers
    // exactly, so the cast loses nothing: 12.0 gives 12, while 12.5 is refused. Infinity equals
    // its own floor and needs the isfinite test.
    if (!std::isfinite(*v) || std::floor(*v) != *v || std::fabs(*v) > 9.0e15)
        throwParameterError(QStringLiteral("%1 är inget heltal (%2)").arg(describe(what)).arg(*v));
    return qint64(*v);
}

// Parameter ids of a list by their lower-case form.
using IdMap = QHash<QString, QString>;

QString canonical(const IdMap &ids, const QString &id)
{
    // An id that is not in the list comes back as it was sent instead of failing.
    return ids.value(id.toLower(), id);
}

IdMap engineResultIds()
{
    // Built once, at the first call. The returned copies share the hash's data, so handing it out
    // by value is cheap.
    static const IdMap ids = [] {
        IdMap m;
        for (const QString &id : Engine::parameterIds())
            m.insert(id.toLower(), id);
        return m;
    }();
    return ids;
}

QSqlQuery prepared(OfflineDatabase &db, const QString &sql)
{
    // Returns the statement prepared but not executed: the caller binds its values in the order of
    // the question marks and then calls run().
    QSqlQuery q(db.connection());
    if (!q.prepare(sql))
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
    return q;
}

void run(QSqlQuery &q)
{
    if (!q.exec())
        throw platform::EDatabaseError(platform::sql::queryFailureText(q));
}

} // namespace

// What the calculations keep with the database between calls, each part with the
// version of the database it was read at: the feedstuffs of the herd last calculated
// and the animal parameter ids of the reference data. A part read inside an open
// transaction of the database's own is not kept: the transaction may be rolled back.
struct HerdFeedCache {
    // Room for one herd at a time; asking for another replaces its feeds. The have flags are
    // separate from the data because an empty table can be a genuine result, for example for a
    // herd without feedstuffs.
    qint64 herd = 0;
    OfflineDatabase::DataVersion version;
    FeedTable feeds;
    bool haveFeeds = false;
    OfflineDatabase::DataVersion idsVersion;
    QHash<QString, QString> animalIds;
    bool haveIds = false;
    // the animals of the program's own document read last (the recommendations and the
    // calculation of a ration take the same), by its tables' rows and their versions
    std::array<quint64, 4> animalRows{};
    OfflineDatabase::DataVersion animalsVersion;
    QList<AnimalInput> animals;
    bool haveAnimals = false;
};

namespace {

HerdFeedCache &keptOf(OfflineDatabase &db)
{
    // A reference to the slot inside the database object, so the cache made here stays with the
    // database and is found again by the next call.
    std::shared_ptr<HerdFeedCache> &kept = db.herdFeedCache();
    if (!kept)
        kept = std::make_shared<HerdFeedCache>();
    return *kept;
}

bool keepable(OfflineDatabase &db, const OfflineDatabase::DataVersion &version)
{
    // A version with a negative others is neither stored nor matched by the lookups, so such a
    // database is read afresh on each call.
    return version.others >= 0 && !db.inTransaction();
}

// The animal parameter ids of the reference data.
IdMap animalParameterIds(OfflineDatabase &db)
{
    // Taken before the query and compared again after it. If the database changed in between, the
    // ids are still returned but not kept, since they could not be tied to one version.
    const OfflineDatabase::DataVersion version = db.dataVersion();
    HerdFeedCache &kept = keptOf(db);
    if (kept.haveIds && kept.idsVersion == version && version.others >= 0)
        return kept.animalIds;
    IdMap m;
    QSqlQuery q = prepared(db, QStringLiteral("SELECT AnimalParameterID FROM AnimalParameter"));
    run(q);
    while (q.next()) {
        const QString id = q.value(0).toString();
        m.insert(id.toLower(), id);
    }
    kept.haveIds = keepable(db, version) && db.dataVersion() == version;
    // Cleared when it may not be kept, so ids of an earlier version do not linger behind a false
    // flag.
    kept.animalIds = kept.haveIds ? m : IdMap();
    kept.idsVersion = version;
    return m;
}

void ensureOpen(OfflineDatabase &db)
{
    if (!db.isOpen())
        db.open();
}

QList<AnimalInput> readAnimals(const InputDocument &doc, OfflineDatabase &db)
{
    TDNDataSetTable &animals = doc.table("Animal");
    auto &animalId = doc.column(animals, "AnimalID");
    auto &typeId = doc.column(animals, "AnimalTypeID");

    QList<AnimalInput> out;
    // Maps AnimalID to the animal's position in out. The first pass fills it and the second uses
    // it to attach parameter values, so the Animal table has to be read first.
    QHash<QString, qsizetype> byId;
    doc.eachRow(animals, [&] {
        AnimalInput a;
        a.animalId = textOf(animalId);
        // Blanks matter just for this test. The id is stored untrimmed, and the AnimalID of a
        // parameter value must match it exactly.
        if (a.animalId.trimmed().isEmpty())
            structureError(QStringLiteral("Djur utan AnimalID"), doc.name());
        if (byId.contains(a.animalId))
            structureError(QStringLiteral("Djur %1 förekommer flera gånger").arg(a.animalId), doc.name());
        const auto type = numberOf(typeId, [&] { return QStringLiteral("AnimalTypeID för djur %1").arg(a.animalId); });
        if (!type)
            throwParameterError(QStringLiteral("Djur %1: AnimalTypeID saknas").arg(a.animalId));
        // Makes the cast to int below exact: 3.5, -1 and infinity are refused. Whether a type with
        // this number exists is not tested here.
        if (std::floor(*type) != *type || *type < 0 || *type > 1000)
            throwParameterError(QStringLiteral("Djur %1: okänd djurtyp %2").arg(a.animalId).arg(*type));
        a.animalTypeId = int(*type);
        byId.insert(a.animalId, out.size());
        out.append(a);
    });

    TDNDataSetTable &values = doc.table("AnimalParameterValue");
    auto &valueAnimal = doc.column(values, "AnimalID");
    auto &parameterId = doc.column(values, "AnimalParameterID");
    auto *decimal = doc.optionalColumn(values, "DecimalValue");
    auto *text = doc.optionalColumn(values, "StringValue");
    if (!decimal && !text)
        doc.column(values, "DecimalValue"); // raises: a value column is needed
    // A document without parameter values spares the database query.
    const IdMap ids = values.RecordCount() > 0 ? animalParameterIds(db) : IdMap();
    doc.eachRow(values, [&] {
        const QString animal = textOf(valueAnimal);
        const auto it = byId.constFind(animal);
        if (it == byId.constEnd())
            structureError(QStringLiteral("Parametervärde för okänt djur %1").arg(animal), doc.name());
        const QString sent = textOf(parameterId).trimmed();
        if (sent.isEmpty())
            structureError(QStringLiteral("Parametervärde utan AnimalParameterID för djur %1").arg(animal), doc.name());
        const QString id = canonical(ids, sent);
        // out no longer grows in this pass, so the reference stays valid while the row is handled.
        AnimalInput &a = out[*it];
        // A row may supply a number, a text or both under the same id. A null or blank cell adds
        // nothing, so the engine sees that value as not given.
        if (decimal) {
            if (const auto v = numberOf(*decimal, [&] { return QStringLiteral("Djur %1: parameter %2").arg(animal, sent); }))
                a.decimalValues.insert(id, *v);
        }
        if (text) {
            const QString s = textOf(*text);
            if (!s.trimmed().isEmpty())
                a.stringValues.insert(id, s);
        }
    });
    return out;
}

// The animals of a document; those of the program's own document are kept with the
// database while its rows and the database stay as they were.
QList<AnimalInput> animalsOf(OfflineDatabase &db, const DocSource &source)
{
    TDNDataSetTable *animals = source.doc ? source.doc->GetTable(QStringLiteral("Animal")) : nullptr;
    TDNDataSetTable *values = source.doc ? source.doc->GetTable(QStringLiteral("AnimalParameterValue")) : nullptr;
    // A text has no row versions to compare, so it is read anew each time. A document of the
    // program that lacks one of the tables also goes this way, and readAnimals then raises the
    // error naming the table.
    if (!animals || !values)
        return readAnimals(*InputDocument::of(source, calcdoc::Animal), db);
    // The store and version of both tables form the key, so a change in either the animals or
    // their parameter values leads to a new reading.
    const std::array<quint64, 4> rows{animals->DataStore(), animals->DataVersion(), values->DataStore(),
                                      values->DataVersion()};
    const OfflineDatabase::DataVersion version = db.dataVersion();
    HerdFeedCache &kept = keptOf(db);
    // The database version belongs to the key as well, because the spelling of the parameter ids
    // in the kept animals comes from the AnimalParameter table.
    if (kept.haveAnimals && kept.animalRows == rows && kept.animalsVersion == version && version.others >= 0)
        return kept.animals;
    QList<AnimalInput> out = readAnimals(*InputDocument::of(source, calcdoc::Animal), db);
    // As with the parameter ids, the version is compared once more after reading, and nothing is
    // kept from inside an open transaction.
    kept.haveAnimals = keepable(db, version) && db.dataVersion() == version;
    kept.animalRows = rows;
    kept.animalsVersion = version;
    kept.animals = kept.haveAnimals ? out : QList<AnimalInput>();
    return out;
}

QList<RationIngredient> readRation(const InputDocument &doc)
{
    TDNDataSetTable &t = doc.table("RationIngredient");
    auto &feed = doc.column(t, "FeedStuffID");
    auto &animal = doc.column(t, "AnimalID");
    auto &amount = doc.column(t, "Amount");
    QList<RationIngredient> out;
    doc.eachRow(t, [&] {
        RationIngredient r;
        // Read first because the error texts below name the animal.
        r.animalId = textOf(animal);
        r.feedStuffId = wholeNumberOf(
            feed, [&] { return QStringLiteral("FeedStuffID i foderstaten för djur %1").arg(r.animalId); });
        const auto kg = numberOf(amount, [&] {
            return QStringLiteral("Foderstatsmängd för fodermedel %1, djur %2").arg(r.feedStuffId).arg(r.animalId);
        });
        // An amount of 0 is accepted, but a null or blank one stops the calculation instead of
        // silently counting as 0.
        if (!kg)
            throwParameterError(QStringLiteral("Foderstatsmängd för fodermedel %1, djur %2 saknas")
                                    .arg(r.feedStuffId)
                                    .arg(r.animalId));
        r.amount = *kg;
        out.append(r);
    });
    return out;
}

struct FeedDocument {
    QList<qint64> offered;
    QList<FeedstuffLimit> limits;
};

FeedDocument readFeeds(const InputDocument &doc)
{
    FeedDocument out;
    TDNDataSetTable &offered = doc.table("OptimizationFeedstuff");
    auto &offeredId = doc.column(offered, "FeedStuffId");
    doc.eachRow(offered, [&] {
        out.offered.append(wholeNumberOf(offeredId, QStringLiteral("FeedStuffId bland fodermedlen att optimera med")));
    });

    TDNDataSetTable &limits = doc.table("FeedstuffLimit");
    auto &feed = doc.column(limits, "FeedStuffId");
    auto &animal = doc.column(limits, "AnimalID");
    auto &min = doc.column(limits, "Min");
    auto &max = doc.column(limits, "Max");
    doc.eachRow(limits, [&] {
        FeedstuffLimit l;
        l.animalId = textOf(animal);
        l.feedStuffId = wholeNumberOf(
            feed, [&] { return QStringLiteral("FeedStuffId i fodermedelsgräns för djur %1").arg(l.animalId); });
        const auto what = [&] {
            return QStringLiteral("Gräns för fodermedel %1, djur %2").arg(l.feedStuffId).arg(l.animalId);
        };
        // Either bound may be absent. A null stays distinct from 0, which is a real bound.
        l.min = numberOf(min, what);
        l.max = numberOf(max, what);
        out.limits.append(l);
    });
    return out;
}

// The constraint rows; parameter ids in the engine's spelling, with the
// spelling sent kept for the answer.
QList<OptimizationConstraint> readConstraints(const InputDocument &doc, QHash<QString, QString> &sentSpelling)
{
    TDNDataSetTable &t = doc.table("OptimizationConstraint");
    auto &parameter = doc.column(t, "ParameterID");
    auto &animal = doc.column(t, "AnimalID");
    auto &min = doc.column(t, "Min");
    auto &max = doc.column(t, "Max");
    const IdMap ids = engineResultIds();
    QList<OptimizationConstraint> out;
    doc.eachRow(t, [&] {
        OptimizationConstraint c;
        c.animalId = textOf(animal);
        const QString sent = textOf(parameter);
        if (sent.trimmed().isEmpty())
            structureError(QStringLiteral("Optimeringsgräns utan ParameterID för djur %1").arg(c.animalId), doc.name());
        c.parameterId = canonical(ids, sent.trimmed());
        // The first spelling met wins: if one row sends "abc" and a later one "ABC" for the same
        // engine id, the answer says "abc" for both. The text is kept with its blanks, although
        // the lookup uses the trimmed form.
        if (!sentSpelling.contains(c.parameterId))
            sentSpelling.insert(c.parameterId, sent);
        const auto what = [&] { return QStringLiteral("Optimeringsgräns %1, djur %2").arg(sent, c.animalId); };
        c.min = numberOf(min, what);
        c.max = numberOf(max, what);
        out.append(c);
    });
    return out;
}

// ---------------------------------------------------------------------------
// The herd's feedstuffs

QString placeholders(qsizetype n)
{
    // 3 gives "?,?,?" and 0 an empty string. The caller must bind exactly as many values.
    QString s;
    for (qsizetype i = 0; i < n; ++i)
        s += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return s;
}

// The FST values of the herd's feedstuffs among `ids` (all of the herd's when
// `ids` is empty), by FeedStuffID; ids that are no feedstuff of the herd are
// left out (the engine names them). Parameter ids take the reference table's
// spelling.
FeedTable readHerdFeeds(OfflineDatabase &db, qint64 herd, const QList<qint64> &wanted)
{
    FeedTable out;
    // Limits a statement to 401 bound values, the herd and 400 ids, because SQLite caps the number
    // of parameters.
    constexpr qsizetype kChunk = 400;
    const bool all = wanted.isEmpty();
    // For the whole herd the loop runs once, since from is 400 at the second test. With 900 ids it
    // runs three times, for 400, 400 and 100 of them.
    for (qsizetype from = 0; all ? from == 0 : from < wanted.size(); from += kChunk) {
        const QList<qint64> part = wanted.mid(from, kChunk);
        const QString in = all ? QString() : QStringLiteral(" AND FeedStuffID IN (%1)").arg(placeholders(part.size()));

        QSqlQuery feeds = prepared(db, QStringLiteral("SELECT FeedStuffID FROM HerdFeedStuff WHERE HerdID = ?") + in);
        feeds.addBindValue(herd);
        for (qint64 id : part)
            feeds.addBindValue(id);
        run(feeds);
        // Enters feedstuffs that have no values at all too. The second query alone would lose
        // them, and they would look as if they did not belong to the herd.
        while (feeds.next())
            out.insert(feeds.value(0).toLongLong(), FeedParameters());

        // The LEFT JOIN keeps values whose parameter is not in FSTParameter, under the id stored
        // with the value. Null values are filtered out, so a null and a missing parameter look the
        // same to the engine.
        QSqlQuery values = prepared(
            db, QStringLiteral("SELECT v.FeedStuffID, COALESCE(p.FSTParameterID, v.FSTParameterID), v.Value "
                               "FROM HerdParameterValue v "
                               "JOIN HerdFeedStuff f ON f.FeedStuffID = v.FeedStuffID "
                               "LEFT JOIN FSTParameter p ON p.FSTParameterID = v.FSTParameterID "
                               "WHERE f.HerdID = ? AND v.Value IS NOT NULL")
                    + (all ? QString() : QStringLiteral(" AND v.FeedStuffID IN (%1)").arg(placeholders(part.size()))));
        values.addBindValue(herd);
        for (qint64 id : part)
            values.addBindValue(id);
        run(values);
        while (values.next())
            out[values.value(0).toLongLong()].insert(values.value(1).toString(), values.value(2).toDouble());
    }
    return out;
}

// The herd's feedstuffs among `ids`. All of the herd's are read once and kept with the
// database for the calls that follow, as long as nothing in the database changed (a
// version read inside an open transaction of our own is not kept: it may be rolled back).
FeedTable loadHerdFeeds(OfflineDatabase &db, qint64 herd, const QList<qint64> &ids)
{
    // Several animals can eat the same feedstuff, so ids repeat. The first occurrence is kept: 7,
    // 3, 7 becomes 7, 3.
    QList<qint64> wanted;
    {
        QSet<qint64> seen;
        for (qint64 id : ids)
            if (!seen.contains(id)) {
                seen.insert(id);
                wanted.append(id);
            }
    }
    const OfflineDatabase::DataVersion version = db.dataVersion();
    HerdFeedCache &kept = keptOf(db);
    if (!kept.haveFeeds || kept.herd != herd || !(kept.version == version) || version.others < 0) {
        // The flag falls before the new reading and rises after the feeds are stored, so a query
        // that throws leaves an empty cache, not a stale one marked as valid.
        kept.haveFeeds = false;
        kept.feeds.clear();
        // Nothing may be kept now, so just the wanted feedstuffs are read. The test for an empty
        // list is needed because readHerdFeeds takes an empty list to mean the whole herd.
        if (!keepable(db, version))
            return wanted.isEmpty() ? FeedTable() : readHerdFeeds(db, herd, wanted);
        FeedTable all = readHerdFeeds(db, herd, {});
        // The database changed while the herd was being read. That result is dropped and the
        // wanted feedstuffs are read again without being kept.
        if (!(db.dataVersion() == version))
            return wanted.isEmpty() ? FeedTable() : readHerdFeeds(db, herd, wanted);
        kept.herd = herd;
        kept.version = version;
        kept.feeds = std::move(all);
        kept.haveFeeds = true;
    }
    FeedTable out;
    // Copies the requested feedstuffs out of the kept table, so callers do not depend on the cache
    // staying as it is.
    for (qint64 id : wanted) {
        const auto it = kept.feeds.constFind(id);
        if (it != kept.feeds.constEnd())
            out.insert(id, *it);
    }
    return out;
}

// The animals, the ration and the herd's feeds of a ration document.
struct RationInputs {
    QList<AnimalInput> animals;
    QList<RationIngredient> ration;
    FeedTable feeds;

    RationInputs(OfflineDatabase &db, qint64 herd, const DocSource &animalDoc, const DocSource &rationDoc)
    {
        // Must come first, since reading the animals asks for the database version and may query
        // parameter ids. The feeds come last because their ids are taken from the ration.
        ensureOpen(db);
        animals = animalsOf(db, animalDoc);
        ration = readRation(*InputDocument::of(rationDoc, calcdoc::Ration));
        QList<qint64> ids;
        for (const auto &r : ration)
            ids.append(r.feedStuffId);
        feeds = loadHerdFeeds(db, herd, ids);
    }
};

// ---------------------------------------------------------------------------
// Requested result ids: computed in the engine's spelling, answered as sent.

struct RequestedIds {
    // Both lists have the same length and order, so a position in one gives the matching id in the
    // other. The reply loops depend on this when they answer in the sent spelling.
    QStringList sent;
    QStringList engine;

    explicit RequestedIds(const QStringList &ids) : sent(ids)
    {
        const IdMap known = engineResultIds();
        for (const QString &id : ids)
            engine << canonical(known, id.trimmed());
    }
};

// ---------------------------------------------------------------------------
// Replies

double valueOrMissing(double v)
{
    // NaN and infinity become the agreed missing value, so neither reaches the number columns of
    // an answer.
    return std::isfinite(v) ? v : constants::MissingValue;
}

// Builds one answer document. The constructor creates the tables from calcDocumentSchema, add()
// loads rows, and text() or document() finishes it. document() moves the data set out, so the
// Reply must not be used after it.
class Reply {
public:
    explicit Reply(const char *name)
    {
        doc_->MaxStringLength = kMaxText;
        doc_->CreateTables(calcDocumentSchema(QString::fromLatin1(name)));
    }

    // Appends a row with the values of the table's columns in their order.
    void add(const char *tableName, std::initializer_list<QVariant> values)
    {
        // The table name has to be one of those in the schema chosen by the constructor.
        TDNDataSetTable *t = doc_->GetTable(QString::fromLatin1(tableName));
        t->LoadAnswerRow(QVariantList(values));
    }

    QString text()
    {
        showRows();
        return doc_->WriteXML();
    }
    std::unique_ptr<TDNDataSet> document()
    {
        showRows();
        return std::move(doc_);
    }

private:
    void showRows()
    {
        // Ends the loading started by LoadAnswerRow in each table. Both ways of finishing an
        // answer do this first, before the document is written or handed over.
        for (int i = 0; i < doc_->TableCount(); ++i)
            doc_->GetTable(i)->EndLoadRecords();
    }
    std::unique_ptr<TDNDataSet> doc_ = std::make_unique<TDNDataSet>();
};

} // namespace

// ---------------------------------------------------------------------------

TDNSchema calcDocumentSchema(const QString &name)
{
    using T = TDNTableSchema;
    const QByteArray n = name.toLatin1();
    // the four documents the program sends: the definitions GetEmptyDataSet gives
    if (n == calcdoc::Animal || n == calcdoc::Ration || n == calcdoc::OptimizationFeedstuff
        || n == calcdoc::OptimizationConstraint) {
        TDNSchema s;
        emptyDataSetSchema(name, s);
        return s;
    }
    // The column order here is a contract with the add() calls further down, which pass values by
    // position. It differs between answers: this table begins with AnimalID, the recommendations
    // with the parameter id. Reordering columns means changing the matching call too.
    if (n == calcdoc::CalculationResult)
        return schemaOf(calcdoc::CalculationResult,
                        {T{QStringLiteral("FRCParameterValue"),
                           {col("AnimalID", kString), col("FRCParameterID", kString), col("Value", kDouble),
                            col("MaxRecommendation", kDouble)}}});
    if (n == calcdoc::Recommendation)
        return schemaOf(calcdoc::Recommendation,
                        {T{QStringLiteral("FRCRecommendation"),
                           {col("FRCParameterID", kString), col("AnimalID", kString),
                            col("MinRecommendation", kDouble), col("MaxRecommendation", kDouble)}}});
    if (n == calcdoc::OptimizationResult)
        return schemaOf(calcdoc::OptimizationResult,
                        {T{QStringLiteral("OptimizationStatus"), {col("AnimalID", kString), col("Code", kInt)}},
                         T{QStringLiteral("OptimizedRation"),
                           {col("AnimalID", kString), col("FeedStuffID", kLong), col("Amount", kDouble)}},
                         T{QStringLiteral("OptimizationParameterValue"),
                           {col("AnimalID", kString), col("ParameterID", kString), col("Value", kDouble),
                            col("MaxRecommendation", kDouble)}}});
    if (n == calcdoc::FeedingCheckResult)
        return schemaOf(calcdoc::FeedingCheckResult,
                        {T{QStringLiteral("OFCParameterValue"),
                           {col("OFCParameterID", kString), col("Value", kDouble),
                            col("MinRecommendation", kDouble), col("MaxRecommendation", kDouble),
                            col("AnimalID", kString)}}});
    // An unknown name gives a schema without tables, not an error.
    return {};
}

namespace {

Reply calculateRation(OfflineDatabase &db, qint64 herd, const DocSource &animalDoc, const DocSource &rationDoc,
                      const QStringList &parameterIds, const LogSink &log)
{
    const RationInputs in(db, herd, animalDoc, rationDoc);
    const RequestedIds ids(parameterIds);

    const QList<ParameterValue> values = Engine(log).calculateRation(in.animals, in.ration, in.feeds, ids.engine);
    Reply reply(calcdoc::CalculationResult);
    // one row per animal and requested id, ids in list order
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto &v = values[i];
        // Relies on the engine returning, animal by animal, one row per requested id in list
        // order. With three ids, row index 4 belongs to the second animal and takes ids.sent[1].
        // An empty id list must give no rows, since its size is the divisor.
        reply.add("FRCParameterValue", {v.animalId, ids.sent[i % ids.sent.size()], valueOrMissing(v.value),
                                        valueOrMissing(v.maxRecommendation)});
    }
    return reply;
}

Reply getRecommendations(OfflineDatabase &db, const DocSource &animalDoc, const QStringList &parameterIds,
                         const LogSink &log)
{
    // Recommendations need neither ration nor herd feeds, so RationInputs is not used and the
    // database has to be opened here.
    ensureOpen(db);
    const QList<AnimalInput> animals = animalsOf(db, animalDoc);
    const RequestedIds ids(parameterIds);
    const QList<Recommendation> rows = Engine(log).getRecommendations(animals, ids.engine);
    Reply reply(calcdoc::Recommendation);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        // Takes the sent id by the same row-order rule as calculateRation, but the id comes before
        // the animal in this table.
        reply.add("FRCRecommendation", {ids.sent[i % ids.sent.size()], r.animalId,
                                        valueOrMissing(r.minRecommendation), valueOrMissing(r.maxRecommendation)});
    }
    return reply;
}

Reply optimizeRation(OfflineDatabase &db, qint64 herd, const DocSource &animalDoc, const DocSource &feedstuffDoc,
                     const DocSource &constraintDoc, bool autoBalance, const LogSink &log)
{
    ensureOpen(db);
    const QList<AnimalInput> animals = animalsOf(db, animalDoc);
    const FeedDocument feedDoc = readFeeds(*InputDocument::of(feedstuffDoc, calcdoc::OptimizationFeedstuff));
    // Filled while the constraints are read and used again at the end, to answer parameter values
    // in the sender's spelling.
    QHash<QString, QString> sentSpelling;
    const QList<OptimizationConstraint> constraints =
        readConstraints(*InputDocument::of(constraintDoc, calcdoc::OptimizationConstraint), sentSpelling);
    QList<qint64> feedIds = feedDoc.offered;
    // A limit may name a feedstuff that is not offered, so its values are loaded as well. Ids
    // found in both lists are reduced to one by loadHerdFeeds.
    for (const auto &l : feedDoc.limits)
        feedIds.append(l.feedStuffId);
    const FeedTable feeds = loadHerdFeeds(db, herd, feedIds);

    const OptimizationResult result =
        Engine(log).optimizeRation(animals, feedDoc.offered, feedDoc.limits, constraints, feeds, autoBalance);
    Reply reply(calcdoc::OptimizationResult);
    for (const auto &s : result.statuses)
        reply.add("OptimizationStatus", {s.animalId, s.code});
    for (const auto &r : result.ration)
        reply.add("OptimizedRation", {r.animalId, r.feedStuffId, valueOrMissing(r.amount)});
    // A parameter that no constraint row named has no sent spelling and is answered in the
    // engine's own.
    for (const auto &v : result.values)
        reply.add("OptimizationParameterValue",
                  {v.animalId, sentSpelling.value(v.parameterId, v.parameterId), valueOrMissing(v.value),
                   valueOrMissing(v.maxRecommendation)});
    return reply;
}

} // namespace

QString CalculateRationDocument(OfflineDatabase &db, qint64 herd, const QString &animalXml,
                                const QString &rationXml, const QStringList &parameterIds, const LogSink &log)
{
    // The answer is turned into text inside guarded(), so an error while writing is converted like
    // one from the calculation. The texts are parsed anew on each call; the data set variants can
    // reuse kept animals.
    return guarded([&] { return calculateRation(db, herd, animalXml, rationXml, parameterIds, log).text(); });
}

std::unique_ptr<TDNDataSet> CalculateRationDataSet(OfflineDatabase &db, qint64 herd, TDNDataSet &animals,
                                                   TDNDataSet &ration, const QStringList &parameterIds,
                                                   const LogSink &log)
{
    // Reads the program's data sets in place and passes ownership of the answer to the caller.
    // Repeated calls with unchanged animal tables can take the animals from the cache.
    return guarded([&] { return calculateRation(db, herd, animals, ration, parameterIds, log).document(); });
}

QString GetRecommendationsDocument(OfflineDatabase &db, const QString &animalXml, const QStringList &parameterIds,
                                   const LogSink &log)
{
    return guarded([&] { return getRecommendations(db, animalXml, parameterIds, log).text(); });
}

std::unique_ptr<TDNDataSet> GetRecommendationsDataSet(OfflineDatabase &db, TDNDataSet &animals,
                                                      const QStringList &parameterIds, const LogSink &log)
{
    return guarded([&] { return getRecommendations(db, animals, parameterIds, log).document(); });
}

QString OptimizeRationDocument(OfflineDatabase &db, qint64 herd, const QString &animalXml,
                               const QString &feedstuffXml, const QString &constraintXml, bool autoBalance,
                               const LogSink &log)
{
    return guarded(
        [&] { return optimizeRation(db, herd, animalXml, feedstuffXml, constraintXml, autoBalance, log).text(); });
}

std::unique_ptr<TDNDataSet> OptimizeRationDataSet(OfflineDatabase &db, qint64 herd, TDNDataSet &animals,
                                                  TDNDataSet &feedstuffs, TDNDataSet &constraints, bool autoBalance,
                                                  const LogSink &log)
{
    // The three data sets are borrowed for the duration of the call and must not be changed by
    // others meanwhile.
    return guarded(
        [&] { return optimizeRation(db, herd, animals, feedstuffs, constraints, autoBalance, log).document(); });
}

QString CalculateFeedingCheckDocument(OfflineDatabase &db, qint64 herd, const QString &animalXml,
                                      const QString &rationXml, const QStringList &parameterIds,
                                      const QDateTime &when, const LogSink &log)
{
    Q_UNUSED(when); // the model evaluates the check as a day's ration; the date does not enter it
    return guarded([&] {
        // Shares its inputs with the ration calculation, including the kept herd feeds; just the
        // engine call and the answer table differ.
        const RationInputs in(db, herd, DocSource(animalXml), DocSource(rationXml));
        const RequestedIds ids(parameterIds);

        const QList<FeedingCheckValue> rows =
            Engine(log).calculateFeedingCheck(in.animals, in.ration, in.feeds, ids.engine);
        Reply reply(calcdoc::FeedingCheckResult);
        // one row per requested id, in list order
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto &r = rows[i];
            // Here the animal id is the last column, after the value and its two bounds.
            reply.add("OFCParameterValue", {ids.sent[i % ids.sent.size()], valueOrMissing(r.value),
                                            valueOrMissing(r.minRecommendation),
                                            valueOrMissing(r.maxRecommendation), r.animalId});
        }
        return reply.text();
    });
}

} // namespace norforplan
