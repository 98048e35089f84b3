#include "platform/dataset/ControlsDisabled.h"

#include "platform/dataset/DataSet.h"

#include <exception>

namespace platform::ds {

ControlsDisabled::ControlsDisabled(DataSet &dataSet) : dataSet_(dataSet), exceptions_(std::uncaught_exceptions())
{
    dataSet_.DisableControls();
}

ControlsDisabled::~ControlsDisabled() noexcept(false)
{
    if (std::uncaught_exceptions() == exceptions_) {
        dataSet_.EnableControls();
        return;
    }
    try {
        dataSet_.EnableControls();
    } catch (...) {
        // the exception on its way is the one passed on
    }
}

} // namespace platform::ds
