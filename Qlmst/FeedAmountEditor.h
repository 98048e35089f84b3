#pragma once
// The spin editor of the amount and bound cells of a ration's feed grid
// (`dbsFoder`), shared by the type-ration window, its feed-amount dialog and
// the young-stock window: amounts from 0 to 99.99 kg with two decimals in the
// program's number form, one step of the herd's feed-amount increment.
//
// Typed text is written by the grid when the user commits it (Enter, Tab,
// leaving the cell); a value outside the range is refused with the field's
// range message. A step (arrow, page key; the wheel steps no cell editor) is
// an edit of its own: it is handed to `writeStep` at once, which writes it
// into the field (and may run the consequence calculation); a step written so
// is not written again when the editor closes.

#include <QString>

#include <functional>

class QVariant;
class QWidget;

namespace platform::ds {
class DataSet;
class Field;
} // namespace platform::ds

namespace qlmst {

// Largest feed amount, lower or upper bound the editor takes.
inline constexpr double kMaxFeedAmount = 99.99;

// The step of the editor: the herd's `SIFODGIVA` when it is positive, else the
// program's default increment.
double FeedAmountStep(const QVariant &herdStep);

// A new editor for a grid cell. `writeStep` (may be empty) gets each stepped
// value and returns true when it was written.
QWidget *NewFeedAmountEditor(QWidget *parent, double step, const std::function<bool(double)> &writeStep);

// Writes a stepped value into a field of the current feed row as an edit of its
// own and hands the field to `fieldChanged` (the window's edit rules and
// consequence calculation). A value equal to the field's counts as written; a
// failure is reported and gives false.
bool WriteSteppedAmount(platform::ds::DataSet &rows, const QString &field, double value,
                        const std::function<void(platform::ds::Field *)> &fieldChanged);

} // namespace qlmst
