#pragma once
// Errors of the calculation engine. The text carries the same prefixes the
// component's errors always carried ("ExceptionType:... message=..."), so the
// program's error cleaner turns them into the texts the user reads.

#include "platform/core/Exceptions.h"

#include <QString>

namespace norforplan::engine {

class EngineError : public platform::Exception {
public:
    enum class Kind {
        BusinessLogic,   // a request that cannot be carried out as asked
        ParameterValue,  // a missing or impossible input value
        DatasetStructure,// rows that do not fit together
        System,          // an internal fault
    };
    EngineError(Kind kind, const QString &text, const QString &dataset = QString());
    Kind kind() const { return kind_; }
    // The text without its prefixes.
    const QString &detail() const { return detail_; }

private:
    Kind kind_;
    QString detail_;
};

[[noreturn]] void throwParameterError(const QString &text);
[[noreturn]] void throwBusinessError(const QString &text);
[[noreturn]] void throwStructureError(const QString &text, const QString &dataset);

} // namespace norforplan::engine
