#pragma once
// Small helpers of the NorFor data module's own files.

#include "platform/dataset/ClientDataSet.h"

#include <QString>

#include <exception>

namespace norfordata {

// "$<current> ($<default>)": the floating-point control words.
QString FpuWordsText();

// The trace lines around a component call: "-> ..." now, "<- ..." at the end of the scope.
class TComponentCall {
public:
    TComponentCall();
    ~TComponentCall();
    TComponentCall(const TComponentCall &) = delete;
    TComponentCall &operator=(const TComponentCall &) = delete;
};

// The text of an error as the caller shows it.
QString ErrorText(const std::exception &e);

// Whether two field values are the same: both empty, equal numbers, or equal texts.
bool SameFieldValue(const QVariant &a, const QVariant &b);

// The component's login country number of a country id ("SE" 752).
int LoginCountry(const QString &countryId);

// Makes `clone` a cursor of its own on source's rows, in the given order.
void CloneFor(platform::ds::ClientDataSet &clone, platform::ds::ClientDataSet &source, const QString &indexFields);

// Switches a table's change log off for the scope.
class TTableLogOff {
public:
    explicit TTableLogOff(platform::ds::ClientDataSet &table);
    ~TTableLogOff();
    TTableLogOff(const TTableLogOff &) = delete;
    TTableLogOff &operator=(const TTableLogOff &) = delete;

private:
    platform::ds::ClientDataSet &table_;
    bool was_;
};

// Disables a data set's controls for the scope.
class TControlsOff {
public:
    explicit TControlsOff(platform::ds::DataSet &ds);
    ~TControlsOff();
    TControlsOff(const TControlsOff &) = delete;
    TControlsOff &operator=(const TControlsOff &) = delete;

private:
    platform::ds::DataSet &ds_;
};

} // namespace norfordata
