#pragma once
// The calculation engine of our NorFor Plan component: the four calculations
// of the component's calculation documents, on plain structures (no XML, no
// database). The XML operations of ComXmlClient read their documents into the
// structures of EngineTypes.h, call these functions and write the answers back
// row for row.
//
// Errors are EngineError (platform::Exception) with the component's prefixed
// texts; nothing is computed from a document that fails its checks.

#include "norforplan/engine/EngineTypes.h"

namespace norforplan::engine {

class Engine {
public:
    explicit Engine(LogSink log = {});

    // Every parameter id the engine computes a value for.
    static const QStringList &parameterIds();

    // Consequence calculation: one row per animal (input order) and requested id
    // (list order); the missing value for an id the engine does not know or that
    // has no value for the animal or ration.
    QList<ParameterValue> calculateRation(const QList<AnimalInput> &animals,
                                          const QList<RationIngredient> &ration, const FeedTable &feeds,
                                          const QStringList &parameterIds) const;

    // One row per animal and requested id.
    QList<Recommendation> getRecommendations(const QList<AnimalInput> &animals,
                                             const QStringList &parameterIds) const;

    // Optimisation (maximum profit) or, with autoBalance, balancing to the
    // requirements without prices. offeredFeeds: the "OptimizationFeedstuff" ids.
    OptimizationResult optimizeRation(const QList<AnimalInput> &animals, const QList<qint64> &offeredFeeds,
                                      const QList<FeedstuffLimit> &limits,
                                      const QList<OptimizationConstraint> &constraints, const FeedTable &feeds,
                                      bool autoBalance) const;

    // Feeding check: with one animal its values and recommendations; with
    // several, one row per id for the group (AnimalID "0"), the animals weighted
    // by "animal_count". Feed prices are the actual prices where given.
    QList<FeedingCheckValue> calculateFeedingCheck(const QList<AnimalInput> &animals,
                                                   const QList<RationIngredient> &ration, const FeedTable &feeds,
                                                   const QStringList &parameterIds) const;

    // The optimiser's limits: rounds of the intake iteration and simplex
    // iterations per round (the constants unless set; tests lower them).
    void setSolverLimits(int maxRounds, int maxIterations)
    {
        maxRounds_ = maxRounds;
        maxIterations_ = maxIterations;
    }

private:
    LogSink log_;
    int maxRounds_ = 0;       // 0: the constant
    int maxIterations_ = 0;   // 0: the constant
};

} // namespace norforplan::engine
