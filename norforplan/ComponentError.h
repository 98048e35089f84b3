#pragma once
// The component's error: every failure of an operation, with the text the caller shows.
#include <QString>
#include <functional>
#include "platform/core/Exceptions.h"

namespace norforplan {

using LogSink = std::function<void(const QString &)>;

class ComponentError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

} // namespace norforplan
