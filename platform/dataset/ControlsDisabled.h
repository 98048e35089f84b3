#pragma once
// A data set's controls held back (DisableControls) for the life of the
// object and let go again when it ends, however the work leaves. The end
// passes on an error of the controls' refresh only when no exception is
// already on its way.
//
//     platform::ds::ControlsDisabled held(table);
//     changeManyRows(table);

namespace platform::ds {

class DataSet;

class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet &dataSet);
    ~ControlsDisabled() noexcept(false);
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    DataSet &dataSet_;
    int exceptions_;
};

} // namespace platform::ds
