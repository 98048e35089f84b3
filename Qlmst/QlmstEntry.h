#pragma once
// The yield-level pop-up of the type-ration editor ("Avkastningsnivåer"):
// start, step and end of the series that a right-click on a yield level of the
// column grid writes into the current column. The three boxes change only
// through their spin buttons, by the rules of shell::yield.
//
// InitialYieldLevels gives what the pop-up offers for a column: its first
// level, the step between levels 1 and 2 (when it is 1 to 5) and the last of
// the filled run, completed as the pop-up's activation does (end = start +
// step, or the settings when the column has no levels).

#include "app/shell/FstInst.h"

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class TSpinButtonNew;

namespace qlmst {

shell::TYieldLevels InitialYieldLevels(const QVariantMap &column, const shell::TYieldLevels &settings);

class TQlmstEntryDlg : public QDialog {
    Q_OBJECT
public:
    explicit TQlmstEntryDlg(QWidget *parent = nullptr);

    // Top-left corner at the point, moved left or up to stay on its screen.
    void PlaceAt(const QPoint &screenPoint);

    int AvkStart() const;
    int AvkStep() const;
    int AvkEnd() const;
    void SetAvkStart(int v);
    void SetAvkStep(int v);
    void SetAvkEnd(int v);
    // The values, as the activation completes them; the start can be changed
    // only when the column has no first level.
    void SetLevels(const shell::TYieldLevels &levels, bool startEnabled);
    shell::TYieldLevels Levels() const { return {AvkStart(), AvkStep(), AvkEnd()}; }

    int MaxEnd = shell::yield::kMaxEnd;
    int MinStart = shell::yield::kMinStart;
    int MaxStep = shell::yield::kMaxStep;

    TSpinButtonNew *Spin(int i) const { return spins_[i]; }   // 0 start, 1 step, 2 end
    QLineEdit *Box(int i) const { return boxes_[i]; }

private:
    void click(bool (*rule)(shell::TYieldLevels &));

    QLineEdit *boxes_[3] = {};
    TSpinButtonNew *spins_[3] = {};
};

} // namespace qlmst
