/*
 * Builds the animals and rations that the engine tests feed in, and reads values and error texts
 * back out of the answers. The animal builders fill in complete inputs, so a test can remove or
 * overwrite single entries to reach a special case. Programme goes below the Engine calls: it
 * turns the same rows into an animal programme, from which firstRound makes the linear programme.
 */
#pragma once
// Animals and look-ups shared by the engine tests.

#include "norforplan/engine/Engine.h"
#include "norforplan/engine/EngineError.h"
#include "norforplan/engine/Optimizer.h"

#include <functional>
#include <memory>
#include <vector>

#include <QList>

namespace enginetest {

using namespace norforplan::engine;

// A dairy cow; milk is derived from the ECM with 42 g fat and 34 g protein.
inline AnimalInput cow(const QString &id, double weight, double ecm, double dim, double gestDay = 0,
                       int lactation = 2, double milkPriceOre = 450)
{
    AnimalInput a;
    a.animalId = id;
    a.animalTypeId = 1;
    // The divisor is the ECM in one kg of this milk, 0.25 + 0.5124 + 0.2618 = 1.0242, so 35 kg ECM
    // becomes about 34.17 kg milk.
    const double milk = ecm / (0.25 + 0.0122 * 42 + 0.0077 * 34);
    a.decimalValues = {{"milk", milk}, {"f_milk", 42}, {"p_milk", 34}, {"BW_cur", weight},
                       {"Lactation", double(lactation)}, {"DIM", dim}, {"gest_day", gestDay},
                       {"animal_count", 1}, {"BW_exp", 650}, {"PricePerKgECM", milkPriceOre}};
    a.stringValues = {{"Dry", ecm > 0 ? "No" : "Yes"}, {"Stable", "lose housing"}, {"FeedingStrategy", "TMR"},
                      {"Race", "SRB"}, {"Animal_ID", id}};
    return a;
}

// An ECM of 0 makes cow() set "Dry" to "Yes"; the lactation stays at its default of 2.
inline AnimalInput dryCow(const QString &id, double weight, double gestDay)
{
    AnimalInput a = cow(id, weight, 0, 0, gestDay);
    a.decimalValues["milk"] = 0;
    return a;
}

// Weight is the current one, with the start 50 kg below it: 300 kg gives a BW_start_H of 250.
inline AnimalInput heifer(const QString &id, double weight, double gainGrams)
{
    AnimalInput a;
    a.animalId = id;
    a.animalTypeId = 2;
    a.decimalValues = {{"BW_start_H", weight - 50}, {"BW_cur_H", weight}, {"ADG_LW_H", gainGrams},
                       {"BW_exp_H", 620}, {"BW_birth_H", 40}, {"animal_count", 10}, {"PricePerKgLW", 25}};
    a.stringValues = {{"Stable", "lose housing"}, {"FeedingStrategy", "TMR"}, {"Race", "SRB"}};
    return a;
}

// A row that is absent and a row holding MissingValue look the same to the caller.
inline double valueOf(const QList<ParameterValue> &rows, const QString &animal, const QString &id)
{
    for (const auto &r : rows)
        if (r.animalId == animal && r.parameterId == id)
            return r.value;
    return constants::MissingValue;
}

inline QList<RationIngredient> ration(const QString &animal, std::initializer_list<std::pair<qint64, double>> amounts)
{
    QList<RationIngredient> out;
    for (const auto &[feed, kg] : amounts)
        out.append({feed, animal, kg});
    return out;
}

// The text of the EngineError that f raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &f)
{
    // Exceptions of other types pass through to the test.
    try {
        f();
    } catch (const EngineError &e) {
        return e.message();
    }
    return QString();
}

// The programme of one animal, built from the documents' rows as the engine builds it.
struct Programme {
    // Owns the models that p.feeds points to; being held by pointer, they keep their addresses as
    // the vector grows.
    std::vector<std::unique_ptr<FeedModel>> models;
    AnimalProgramme p;

    Programme(const AnimalInput &animal, const QList<qint64> &offered, const QList<FeedstuffLimit> &bounds,
              const QList<OptimizationConstraint> &limits, const FeedTable &table)
    {
        p.animal = readAnimal(animal);
        for (qint64 id : offered) {
            models.push_back(std::make_unique<FeedModel>(id, table.value(id), PriceBasis::Optimisation));
            p.feeds.push_back(models.back().get());
            p.lower.push_back(0);
            p.upper.push_back(LpInfinity);
        }
        for (const auto &b : bounds) {
            // Position in offered is also the index into feeds, lower and upper, so each bound
            // must name an offered feed.
            const int i = int(offered.indexOf(b.feedStuffId));
            if (b.min)
                p.lower[i] = *b.min;
            if (b.max)
                p.upper[i] = *b.max;
        }
        // A limit without min and max constrains nothing and gets no row.
        for (const auto &l : limits)
            if (l.min || l.max)
                p.limits.push_back({RationModel::indexOf(l.parameterId), l.parameterId, l.min, l.max});
    }

    // The programme of the first round, at the guessed intake.
    LpProblem firstRound() const
    {
        double dmi = 0;
        // Also sets dmi, so it must run before buildProgramme.
        const QuantityVector point = startingPoint(p, &dmi);
        return buildProgramme(p, dmi, point, ProgrammeMode::Main);
    }
};

} // namespace enginetest
