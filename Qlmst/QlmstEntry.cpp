#include "Qlmst/QlmstEntry.h"

#include "Qlmst/QlmstDerived.h"
#include "app/DialogButtons.h"
#include "app/SpinNew.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

shell::TYieldLevels InitialYieldLevels(const QVariantMap &column, const shell::TYieldLevels &settings)
{
    shell::TYieldLevels y{0, 2, 0};
    y.start = IsNull(column, u"VIAVK1"_s) ? 0 : Int(column, u"VIAVK1"_s);
    if (!IsNull(column, u"VIAVK1"_s) && !IsNull(column, u"VIAVK2"_s)) {
        const int diff = qAbs(Int(column, u"VIAVK2"_s) - Int(column, u"VIAVK1"_s));
        if (diff >= 1 && diff <= shell::yield::kMaxStep)
            y.step = diff;
        for (int n = 1; n <= kLevels && !IsNull(column, Lvl("VIAVK", n)); ++n)
            y.end = Int(column, Lvl("VIAVK", n));
    }
    // the pop-up's activation
    if (y.start >= 1 && y.end == 0)
        y.end = y.start + y.step;
    if (y.start == 0 && y.end == 0)
        y = settings;
    return y;
}

TQlmstEntryDlg::TQlmstEntryDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"QlmstEntryDlg"_s);
    setWindowTitle(u"Avkastningsnivåer"_s);
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    panel->setObjectName(u"pnlAvk"_s);
    auto *grid = new QGridLayout(panel);
    const QString labels[3] = {u"&Start:"_s, u"S&teg:"_s, u"S&lut:"_s};
    const char *names[3] = {"edtAvkStart", "edtAvkStep", "edtAvkEnd"};
    bool (*down[3])(shell::TYieldLevels &) = {shell::yield::StartDown, shell::yield::StepDown, shell::yield::EndDown};
    bool (*up[3])(shell::TYieldLevels &) = {shell::yield::StartUp, shell::yield::StepUp, shell::yield::EndUp};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(labels[i], panel);
        boxes_[i] = new QLineEdit(panel);
        boxes_[i]->setObjectName(QLatin1String(names[i]));
        boxes_[i]->setReadOnly(true);
        boxes_[i]->setFocusPolicy(Qt::NoFocus);
        boxes_[i]->setMaxLength(2);
        boxes_[i]->setFixedWidth(36);
        boxes_[i]->setAlignment(Qt::AlignRight);
        spins_[i] = new TSpinButtonNew(panel);
        spins_[i]->setFixedSize(16, 22);
        label->setBuddy(spins_[i]);
        auto *upRule = up[i];
        auto *downRule = down[i];
        spins_[i]->OnUpClick = [this, upRule](TSpinButtonNew &) { click(upRule); };
        spins_[i]->OnDownClick = [this, downRule](TSpinButtonNew &) { click(downRule); };
        grid->addWidget(label, i, 0);
        grid->addWidget(boxes_[i], i, 1);
        grid->addWidget(spins_[i], i, 2);
    }
    layout->addWidget(panel);
    AddOkCancelButtons(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TQlmstEntryDlg::PlaceAt(const QPoint &p)
{
    adjustSize();
    QPoint pos = p;
    if (QScreen *screen = QGuiApplication::screenAt(p) ? QGuiApplication::screenAt(p) : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        if (pos.x() + width() > area.right())
            pos.rx() -= width();
        if (pos.y() + height() > area.bottom())
            pos.ry() -= height();
    }
    move(pos);
}

int TQlmstEntryDlg::AvkStart() const { return shell::yield::FromText(boxes_[0]->text()); }
int TQlmstEntryDlg::AvkStep() const { return shell::yield::FromText(boxes_[1]->text()); }
int TQlmstEntryDlg::AvkEnd() const { return shell::yield::FromText(boxes_[2]->text()); }
void TQlmstEntryDlg::SetAvkStart(int v) { boxes_[0]->setText(shell::yield::Text(v)); }
void TQlmstEntryDlg::SetAvkStep(int v) { boxes_[1]->setText(shell::yield::Text(v)); }
void TQlmstEntryDlg::SetAvkEnd(int v) { boxes_[2]->setText(shell::yield::Text(v)); }

void TQlmstEntryDlg::SetLevels(const shell::TYieldLevels &levels, bool startEnabled)
{
    spins_[0]->setEnabled(startEnabled);
    boxes_[0]->setEnabled(startEnabled);
    SetAvkStart(levels.start);
    SetAvkStep(levels.step);
    SetAvkEnd(levels.end);
}

void TQlmstEntryDlg::click(bool (*rule)(shell::TYieldLevels &))
{
    shell::TYieldLevels y = Levels();
    if (rule(y)) {
        SetAvkStart(y.start);
        SetAvkStep(y.step);
        SetAvkEnd(y.end);
    }
}

} // namespace qlmst
