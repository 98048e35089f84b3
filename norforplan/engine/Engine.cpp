/*
 * Checks the input of the four calculations, turns feeds and animals into models and writes the
 * result rows. Ration and feeding-check calls share one path: the animals are checked, ration rows
 * are grouped by animal, and each animal's sums and ration model are evaluated before values are
 * looked up by parameter index. Optimisation instead builds one programme per animal over a common
 * list of feeds, solves it and evaluates the outcome in the same way. Feed models outlive a call
 * in a store per thread, and the code compares feeds by model pointer, so one call must get its
 * models through a single cache.
 */
#include "norforplan/engine/Engine.h"

#include "norforplan/engine/EngineError.h"
#include "norforplan/engine/Optimizer.h"

#include <QSet>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>

namespace norforplan::engine {

namespace c = constants;

namespace {

// Passed with a structure error to tell which dataset the faulty row or gap belongs to.
const QString kRationDataset = QStringLiteral("RationDataset");
const QString kAnimalDataset = QStringLiteral("AnimalDataset");
const QString kFeedDataset = QStringLiteral("OptimizationFeedstuffDataset");
const QString kConstraintDataset = QStringLiteral("OptimizationConstraintDataset");

// Must run before anything is keyed by animal id, since later lookups rely on ids being present
// and unique. Blank ids are found after trimming, but duplicates are compared untrimmed, so "1"
// and "1 " count as two animals.
void checkAnimals(const QList<AnimalInput> &animals)
{
    if (animals.isEmpty())
        throwStructureError(QStringLiteral("Djurdata saknas"), kAnimalDataset);
    QSet<QString> seen;
    for (const auto &a : animals) {
        if (a.animalId.trimmed().isEmpty())
            throwStructureError(QStringLiteral("Djur utan AnimalID"), kAnimalDataset);
        if (seen.contains(a.animalId))
            throwStructureError(QStringLiteral("Djur %1 förekommer flera gånger").arg(a.animalId), kAnimalDataset);
        seen.insert(a.animalId);
    }
}

// The feed models of earlier calls on this thread, by feed and price basis,
// each with the parameters it was read from: taken again while a call's
// parameters are the very same data (a caller that keeps its feed table
// between calls passes shared copies of it), read anew otherwise.
struct KeptFeed {
    // A shared copy, not just a marker: holding it keeps the data block allocated, so its address
    // cannot come back with other contents, and a caller that edits its own copy detaches from
    // this one.
    FeedParameters values;
    std::unique_ptr<FeedModel> model;
};

// One store per thread, so no locking is needed. A model pointer taken from it holds until the
// same feed and price basis is read again from other data on that thread, or the thread ends.
std::map<std::pair<qint64, PriceBasis>, KeptFeed> &keptFeeds()
{
    thread_local std::map<std::pair<qint64, PriceBasis>, KeptFeed> kept;
    return kept;
}

// The feeds of one call, read once.
class FeedCache {
public:
    // Keeps a reference to the table, which must outlive the cache.
    FeedCache(const FeedTable &table, PriceBasis basis) : table_(table), basis_(basis) {}

    // Returns the same pointer for an id throughout the call, which is what lets callers detect a
    // repeated feed by comparing pointers. A feed that is not in the table is a business error.
    const FeedModel *get(qint64 id)
    {
        auto it = models_.find(id);
        if (it != models_.end())
            return it->second;
        const auto row = table_.constFind(id);
        if (row == table_.constEnd())
            throwBusinessError(QStringLiteral("Okänt fodermedel %1").arg(id));
        KeptFeed &kept = keptFeeds()[{id, basis_}];
        // Sharing is a test of identity, not of equal contents: a table rebuilt with the same
        // numbers is read again. The copy of the parameters is stored only after the model is
        // built, so if reading throws, the entry has no model and the next call tries again.
        if (!kept.model || !kept.values.isSharedWith(row.value())) {
            kept.model.reset();
            kept.model = std::make_unique<FeedModel>(id, row.value(), basis_);
            kept.values = row.value();
        }
        models_.emplace(id, kept.model.get());
        return kept.model.get();
    }

private:
    const FeedTable &table_;
    PriceBasis basis_;
    std::map<qint64, const FeedModel *> models_;
};

// Zero is accepted. The missing value is tested before the sign, so it is reported as having no
// valid number whatever its sign.
void checkAmount(double v, const QString &what)
{
    if (!std::isfinite(v) || !hasValue(v))
        throwParameterError(QStringLiteral("%1 har inget giltigt tal").arg(what));
    if (v < 0)
        throwParameterError(QStringLiteral("%1 är negativ (%2)").arg(what).arg(v));
}

// Parallel vectors: amounts[i] belongs to feeds[i], and each feed occurs once.
struct AnimalRation {
    std::vector<const FeedModel *> feeds;
    std::vector<double> amounts;
};

// The ration of each animal, by animal id; the same feed twice adds up.
QHash<QString, AnimalRation> rationsOf(const QList<AnimalInput> &animals, const QList<RationIngredient> &ration,
                                       FeedCache &cache)
{
    // Every animal gets an entry first, so one without ration rows is evaluated on an empty
    // ration, and a failed lookup below can only mean an unknown animal.
    QHash<QString, AnimalRation> out;
    for (const auto &a : animals)
        out.insert(a.animalId, {});
    for (const auto &row : ration) {
        auto it = out.find(row.animalId);
        if (it == out.end())
            throwStructureError(QStringLiteral("Foderrad för okänt djur %1").arg(row.animalId), kRationDataset);
        checkAmount(row.amount, QStringLiteral("Foderstatsmängd för fodermedel %1, djur %2").arg(row.feedStuffId).arg(row.animalId));
        const FeedModel *feed = cache.get(row.feedStuffId);
        auto &r = it.value();
        const auto pos = std::find(r.feeds.begin(), r.feeds.end(), feed);
        if (pos == r.feeds.end()) {
            r.feeds.push_back(feed);
            r.amounts.push_back(row.amount);
        } else {
            // Rows of 2 and 3.5 for the same feed and animal become one entry of 5.5.
            r.amounts[pos - r.feeds.begin()] += row.amount;
        }
    }
    return out;
}

struct Evaluated {
    AnimalProfile animal;
    RationSums sums;
    std::unique_ptr<RationModel> model;

    // The index comes from RationModel::indexOf; a negative one stands for an unknown id and gives
    // the missing value instead of reaching the model.
    double value(int index) const
    {
        return index < 0 ? c::MissingValue : model->form(index).value(sums.sums, sums.missing);
    }
    RecommendedRange recommendation(int index) const
    {
        return index < 0 ? RecommendedRange{} : model->recommendation(index);
    }
};

Evaluated evaluate(const AnimalInput &input, const AnimalRation &ration)
{
    Evaluated e;
    e.animal = readAnimal(input);
    // The plain sum of the amounts is taken as the dry-matter intake, so amounts count as dry
    // matter; an empty ration gives 0. The sums must exist before the model, which is built from
    // both.
    const double dmi = std::accumulate(ration.amounts.begin(), ration.amounts.end(), 0.0);
    e.sums = sumRation(ration.feeds, ration.amounts, dmi);
    e.model = std::make_unique<RationModel>(e.animal, dmi, e.sums.sums);
    return e;
}

// Every animal of a document with its ration, evaluated.
std::vector<Evaluated> evaluateAll(const QList<AnimalInput> &animals, const QList<RationIngredient> &ration,
                                   const FeedTable &feeds, PriceBasis basis)
{
    checkAnimals(animals);
    FeedCache cache(feeds, basis);
    // All ration rows are checked and their feeds read before the first animal is evaluated, so a
    // bad row ends the call without partial results.
    const auto rations = rationsOf(animals, ration, cache);
    std::vector<Evaluated> out;
    for (const auto &input : animals)
        out.push_back(evaluate(input, rations.value(input.animalId)));
    return out;
}

// what: the limit's name for the error, made only when there is one.
std::optional<double> checkedLimit(const std::optional<double> &v, const std::function<QString()> &what)
{
    // Tested before finiteness, so an absent limit is not an error, while one that is present but
    // not finite is.
    if (!v || !hasValue(*v))
        return std::nullopt; // the missing value means no limit
    if (!std::isfinite(*v))
        throwParameterError(QStringLiteral("%1 har inget giltigt tal").arg(what()));
    return v;
}

} // namespace

Engine::Engine(LogSink log) : log_(std::move(log)) {}

const QStringList &Engine::parameterIds()
{
    return RationModel::parameterIds();
}

QList<ParameterValue> Engine::calculateRation(const QList<AnimalInput> &animals,
                                              const QList<RationIngredient> &ration, const FeedTable &feeds,
                                              const QStringList &parameterIds) const
{
    QList<ParameterValue> out;
    // Two animals and three ids give six rows, grouped by animal. Of the recommendation only the
    // upper end is returned here.
    for (const Evaluated &e : evaluateAll(animals, ration, feeds, PriceBasis::Optimisation))
        for (const QString &id : parameterIds) {
            const int index = RationModel::indexOf(id);
            out.append({e.animal.id, id, e.value(index), e.recommendation(index).max});
        }
    return out;
}

QList<Recommendation> Engine::getRecommendations(const QList<AnimalInput> &animals,
                                                 const QStringList &parameterIds) const
{
    checkAnimals(animals);
    QList<Recommendation> out;
    for (const auto &input : animals) {
        // No ration or feed table is involved: the recommendations are those the model gives from
        // the animal alone. One model serves all the ids of the animal.
        const RationModel model = RationModel::beforeRation(readAnimal(input));
        for (const QString &id : parameterIds) {
            const int index = RationModel::indexOf(id);
            const RecommendedRange r = index < 0 ? RecommendedRange{} : model.recommendation(index);
            out.append({id, input.animalId, r.min, r.max});
        }
    }
    return out;
}

// Works in two stages: rows are first checked against the animals and feeds of the whole call,
// then each animal is solved on its own. Limit values and parameter ids are checked in the second
// stage, and an error there still ends the call and discards the animals already solved.
OptimizationResult Engine::optimizeRation(const QList<AnimalInput> &animals, const QList<qint64> &offeredFeeds,
                                          const QList<FeedstuffLimit> &limits,
                                          const QList<OptimizationConstraint> &constraints, const FeedTable &feeds,
                                          bool autoBalance) const
{
    checkAnimals(animals);
    FeedCache cache(feeds, PriceBasis::Optimisation);

    // The offered feeds, and any feed that has a limit, each once.
    std::vector<const FeedModel *> offered;
    const auto offer = [&](qint64 id) {
        const FeedModel *f = cache.get(id);
        if (std::find(offered.begin(), offered.end(), f) == offered.end())
            offered.push_back(f);
    };
    for (qint64 id : offeredFeeds)
        offer(id);
    QSet<QString> animalIds;
    for (const auto &a : animals)
        animalIds.insert(a.animalId);
    // A feed named only in a limit joins the common list, so it is available to the other animals
    // too, for them without bounds of their own.
    for (const auto &l : limits) {
        if (!animalIds.contains(l.animalId))
            throwStructureError(QStringLiteral("Fodermedelsgräns för okänt djur %1").arg(l.animalId), kFeedDataset);
        offer(l.feedStuffId);
    }
    if (offered.empty())
        throwStructureError(QStringLiteral("Inga fodermedel att optimera med"), kFeedDataset);

    // Constraint rows by animal, checked.
    QHash<QString, QList<const OptimizationConstraint *>> rowsOf;
    // Stores pointers into the caller's list, which stays unchanged during the call, and keeps the
    // row order within each animal.
    for (const auto &row : constraints) {
        if (!animalIds.contains(row.animalId))
            throwStructureError(QStringLiteral("Optimeringsgräns för okänt djur %1").arg(row.animalId), kConstraintDataset);
        rowsOf[row.animalId].append(&row);
    }
    for (const auto &a : animals) {
        const auto rows = rowsOf.value(a.animalId);
        if (rows.isEmpty())
            throwStructureError(QStringLiteral("There are no valid constraints specified for animal ") + a.animalId,
                                kConstraintDataset);
        // Rows alone are not enough: at least one must carry a min or max, or the animal is
        // refused before any solving.
        const bool anyLimit = std::any_of(rows.begin(), rows.end(), [](const OptimizationConstraint *r) {
            return (r->min && hasValue(*r->min)) || (r->max && hasValue(*r->max));
        });
        if (!anyLimit)
            throwBusinessError(QStringLiteral("At least one constraint should have a min or max value"));
    }

    OptimizationResult result;
    for (const auto &input : animals) {
        AnimalProgramme p;
        p.animal = readAnimal(input);
        p.autoBalance = autoBalance;
        // 0 leaves the programme's own default in place.
        if (maxRounds_ > 0)
            p.maxRounds = maxRounds_;
        if (maxIterations_ > 0)
            p.maxIterations = maxIterations_;
        p.feeds = offered;
        // Bounds run parallel to the offered feeds; without a limit row a feed may range from 0
        // upwards without a ceiling.
        p.lower.assign(offered.size(), 0.0);
        p.upper.assign(offered.size(), LpInfinity);
        for (const auto &l : limits) {
            if (l.animalId != input.animalId)
                continue;
            // Always found, because every limited feed was added to the list above. With several
            // rows for one feed the later value wins per side: 2 to 5 followed by a max of 4 gives
            // 2 to 4.
            const size_t i = std::find(offered.begin(), offered.end(), cache.get(l.feedStuffId)) - offered.begin();
            const auto what = [&] { return QStringLiteral("Gräns för fodermedel %1, djur %2").arg(l.feedStuffId).arg(l.animalId); };
            if (const auto lo = checkedLimit(l.min, what))
                p.lower[i] = *lo;
            if (const auto hi = checkedLimit(l.max, what))
                p.upper[i] = *hi;
        }
        QStringList reported;
        // Built at most once per animal, and only when a limit needs the comparison below.
        std::optional<RationModel> advice;
        for (const OptimizationConstraint *row : rowsOf.value(input.animalId)) {
            ParameterLimit limit;
            limit.parameterId = row->parameterId;
            limit.parameter = RationModel::indexOf(row->parameterId);
            const auto what = [&] { return QStringLiteral("Optimeringsgräns %1, djur %2").arg(row->parameterId, row->animalId); };
            limit.min = checkedLimit(row->min, what);
            limit.max = checkedLimit(row->max, what);
            // Recorded before rows without limits are skipped, so such a row still gets its value
            // reported. Repeated ids are reported once, though each row with a limit adds its own
            // constraint.
            if (!reported.contains(row->parameterId))
                reported << row->parameterId;
            if (!limit.min && !limit.max)
                continue;
            // Reached only by rows that limit something; an unknown id without limits is no error
            // and is answered with the missing value.
            if (limit.parameter < 0)
                throwParameterError(QStringLiteral("Okänd parameter %1 i optimeringsgräns för djur %2")
                                        .arg(row->parameterId, row->animalId));
            // A mineral's maximum that is the upper recommendation this component
            // gives the animal before any ration (the program sends its
            // recommendations back as the limits it calculates) stands for the
            // recommendation itself: the tolerable level at the ration's own
            // intake, bound per kg DM.
            if (const double level = RationModel::tolerableLevel(limit.parameter); level > 0 && limit.max) {
                if (!advice)
                    advice.emplace(RationModel::beforeRation(p.animal));
                const double recommended = advice->recommendation(limit.parameter).max;
                // The tolerance is relative above 1 and absolute below: for 200 it is 2e-7, for
                // 0.5 it is 1e-9. A limit rounded to fewer decimals on its way back may thus miss
                // the match and stay an ordinary fixed maximum.
                if (std::abs(*limit.max - recommended) <= 1e-9 * std::max(1.0, std::abs(recommended)))
                    limit.tolerablePerKgDm = level;
            }
            p.limits.push_back(limit);
        }

        AnimalOutcome outcome;
        // Only the solving is guarded. A failure there becomes this animal's status, and the
        // remaining animals are still solved.
        try {
            outcome = optimiseAnimal(p, log_);
        } catch (const std::exception &e) {
            if (log_)
                log_(QStringLiteral("Djur %1: internt fel i optimeringen: %2").arg(input.animalId, QString::fromUtf8(e.what())));
            outcome.code = StatusInternalError;
            // The code below reads one amount per offered feed and the ration sums, so a failed
            // animal gets an all-zero ration at zero intake.
            outcome.amounts.assign(offered.size(), 0.0);
            outcome.sums = sumRation(offered, outcome.amounts, 0.0);
        }
        result.statuses.append({input.animalId, outcome.code});
        for (size_t i = 0; i < offered.size(); ++i) {
            // Clears rounding residue, tiny negatives included: 3e-12 is written as 0. Each
            // offered feed gets a row even when its amount is 0.
            const double amount = outcome.amounts[i] < 1e-9 ? 0.0 : outcome.amounts[i];
            result.ration.append({input.animalId, offered[i]->id(), amount});
        }
        // Built anew from the solved ration, so the reported recommendations apply at its final
        // intake, not at the one assumed before any ration.
        const RationModel model(p.animal, outcome.sums.dmi, outcome.sums.sums);
        for (const QString &id : reported) {
            const int index = RationModel::indexOf(id);
            const double v = index < 0 ? c::MissingValue : model.form(index).value(outcome.sums.sums, outcome.sums.missing);
            const double max = index < 0 ? c::MissingValue : model.recommendation(index).max;
            result.values.append({input.animalId, id, v, max});
        }
    }
    return result;
}

QList<FeedingCheckValue> Engine::calculateFeedingCheck(const QList<AnimalInput> &animals,
                                                       const QList<RationIngredient> &ration, const FeedTable &feeds,
                                                       const QStringList &parameterIds) const
{
    const std::vector<Evaluated> evaluated = evaluateAll(animals, ration, feeds, PriceBasis::Actual);

    QList<FeedingCheckValue> out;
    const bool group = evaluated.size() > 1;
    double totalCount = 0;
    for (const auto &e : evaluated)
        totalCount += e.animal.count;
    for (const QString &id : parameterIds) {
        const int index = RationModel::indexOf(id);
        // Weighted means over the animals that have a value (equal weights
        // when no animal is counted).
        double sums[3] = {0, 0, 0}, weights[3] = {0, 0, 0};
        for (const auto &e : evaluated) {
            // Falls back to 1 only when the counts of all animals add up to nothing; otherwise an
            // animal with count 0 has no influence on the means.
            const double w = totalCount > 0 ? e.animal.count : 1.0;
            const RecommendedRange r = e.recommendation(index);
            const double v[3] = {e.value(index), r.min, r.max};
            for (int k = 0; k < 3; ++k)
                if (hasValue(v[k])) {
                    // Value, min and max carry separate weights, so an animal lacking one does not
                    // pull down its mean. With 30 animals at 20 and 10 at 24 the result is (600 +
                    // 240) / 40 = 21; if the second group has no value, it is 600 / 30 = 20.
                    sums[k] += w * v[k];
                    weights[k] += w;
                }
        }
        double mean[3];
        // A zero weight means no counted animal had the value, and the missing value is returned
        // instead of dividing by zero.
        for (int k = 0; k < 3; ++k)
            mean[k] = weights[k] > 0 ? sums[k] / weights[k] : c::MissingValue;
        // Taking the first animal is valid because an empty list was refused in checkAnimals.
        out.append({id, mean[0], mean[1], mean[2], group ? QStringLiteral("0") : animals.first().animalId});
    }
    return out;
}

} // namespace norforplan::engine
