#include "norforplan/engine/EngineError.h"

namespace norforplan::engine {

namespace {

QString composeText(EngineError::Kind kind, const QString &text, const QString &dataset)
{
    switch (kind) {
    case EngineError::Kind::BusinessLogic:
        return QStringLiteral("ExceptionType:BusinessLogicValidationFailed message=") + text;
    case EngineError::Kind::ParameterValue:
        return QStringLiteral("ExceptionType:ParameterValueValidationFailed message=") + text;
    case EngineError::Kind::DatasetStructure:
        // The program's error cleaner strips the prefix of the constraint
        // document; any other document is named after the text.
        if (dataset == QLatin1String("OptimizationConstraintDataset") || dataset.isEmpty())
            return QStringLiteral("ExceptionType:DatasetStructure ")
                   + (dataset.isEmpty() ? QString() : QStringLiteral("dataset=") + dataset + u' ')
                   + QStringLiteral("message=") + text;
        return QStringLiteral("ExceptionType:DatasetStructure message=") + text + QStringLiteral(" (") + dataset
               + u')';
    case EngineError::Kind::System:
        break;
    }
    return QStringLiteral("ExceptionType:Systemerror errorDescription=") + text;
}

} // namespace

EngineError::EngineError(Kind kind, const QString &text, const QString &dataset)
    : platform::Exception(composeText(kind, text, dataset)), kind_(kind), detail_(text)
{
}

void throwParameterError(const QString &text)
{
    throw EngineError(EngineError::Kind::ParameterValue, text);
}

void throwBusinessError(const QString &text)
{
    throw EngineError(EngineError::Kind::BusinessLogic, text);
}

void throwStructureError(const QString &text, const QString &dataset)
{
    throw EngineError(EngineError::Kind::DatasetStructure, text, dataset);
}

} // namespace norforplan::engine
