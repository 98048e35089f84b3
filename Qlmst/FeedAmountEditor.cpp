#include "Qlmst/FeedAmountEditor.h"

#include "app/Globals.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/SpinCellEditor.h"

#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

double FeedAmountStep(const QVariant &herdStep)
{
    if (herdStep.isValid() && !herdStep.isNull() && herdStep.toDouble() > 0)
        return herdStep.toDouble();
    return Globals ? Globals->SpinStepFoder : 0.1;
}

QWidget *NewFeedAmountEditor(QWidget *parent, double step, const std::function<bool(double)> &writeStep)
{
    auto *spin = new platform::ds::SpinCellEditor(parent);
    spin->setObjectName(u"dbsFoder"_s);
    spin->setDecimals(2);
    spin->setRange(0, kMaxFeedAmount);
    spin->setSingleStep(step);
    if (writeStep)
        QObject::connect(spin, &platform::ds::SpinCellEditor::Stepped, spin, [spin, writeStep](double value) {
            if (writeStep(value))
                spin->MarkCommitted();
        });
    return spin;
}

bool WriteSteppedAmount(platform::ds::DataSet &rows, const QString &field, double value,
                        const std::function<void(platform::ds::Field *)> &fieldChanged)
{
    if (rows.IsEmpty())
        return false;
    platform::ds::Field &f = rows.FieldByName(field);
    if (!f.IsNull() && f.AsFloat() == value)
        return true;
    try {
        rows.Edit();
        f.SetAsFloat(value);
        fieldChanged(&f);
        return true;
    } catch (...) {
        shell::ReportException(std::current_exception());
        return false;
    }
}

} // namespace qlmst
