#pragma once
// Inputs and outputs of the calculation engine. Each struct is one row of a
// table of the component's documents, field for field, so that the XML layer
// only copies values:
//   AnimalInput            "Animal" + its "AnimalParameterValue" rows
//   RationIngredient       "RationIngredient"
//   FeedstuffLimit         "FeedstuffLimit" ("OptimizationFeedstuff" is a list of ids)
//   OptimizationConstraint "OptimizationConstraint"
//   ParameterValue         "FRCParameterValue" / "OptimizationParameterValue"
//   Recommendation         "FRCRecommendation"
//   OptimizationStatus, OptimizedAmount   "OptimizationStatus", "OptimizedRation"
//   FeedingCheckValue      "OFCParameterValue"
// Feeds come as a table of FST parameter values by feed id (kg, g/kg DM and öre
// as the NorFor feed table holds them).

#include "norforplan/engine/EngineConstants.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace norforplan::engine {

// True when a number is a value, i.e. not the missing sentinel of +-1e180.
inline bool hasValue(double v) { return v > -1e180 && v < 1e180; }

struct AnimalInput {
    QString animalId;
    int animalTypeId = 0;                 // 1 cow, 2 heifer, 3 bull, 4 steer
    QHash<QString, double> decimalValues; // AnimalParameterID -> DecimalValue
    QHash<QString, QString> stringValues; // AnimalParameterID -> StringValue
};

// FST parameter id -> value; a feed without a value for an id lacks the key.
using FeedParameters = QHash<QString, double>;
// FeedStuffID -> its parameter values.
using FeedTable = QHash<qint64, FeedParameters>;

struct RationIngredient {
    qint64 feedStuffId = 0;
    QString animalId;
    double amount = 0; // kg dry matter per animal and day
};

struct FeedstuffLimit {
    qint64 feedStuffId = 0;
    QString animalId;
    std::optional<double> min; // kg dry matter
    std::optional<double> max;
};

struct OptimizationConstraint {
    QString parameterId;
    QString animalId;
    std::optional<double> min;
    std::optional<double> max;
};

struct ParameterValue {
    QString animalId;
    QString parameterId;
    double value = constants::MissingValue;
    // The upper recommendation at this ration (a mineral's follows the ration's
    // own intake).
    double maxRecommendation = constants::MissingValue;
};

struct Recommendation {
    QString parameterId;
    QString animalId;
    double minRecommendation = constants::MissingValue;
    double maxRecommendation = constants::MissingValue;
};

// Optimisation result codes per animal.
enum StatusCode : int {
    StatusOptimal = 1,
    StatusInfeasible = 11,
    StatusUnbounded = 21,
    StatusStopped = 41,       // numerical trouble or an iteration limit
    StatusInvalidInput = 91,
    StatusInternalError = 141,
};

struct OptimizationStatus {
    QString animalId;
    int code = StatusInternalError;
};

struct OptimizedAmount {
    QString animalId;
    qint64 feedStuffId = 0;
    double amount = 0; // kg dry matter per animal and day
};

struct OptimizationResult {
    QList<OptimizationStatus> statuses;  // one row per animal, in input order
    QList<OptimizedAmount> ration;       // every offered feed of every animal, 0 included
    QList<ParameterValue> values;        // every constraint row's parameter per animal
};

struct FeedingCheckValue {
    QString parameterId;
    double value = constants::MissingValue;
    double minRecommendation = constants::MissingValue;
    double maxRecommendation = constants::MissingValue;
    QString animalId;
};

// Where the host collects the engine's notes (limits in conflict, values left out).
using LogSink = std::function<void(const QString &)>;

} // namespace norforplan::engine
