#include "Qlmst/PropertyLines.h"

#include "platform/ui/FormGeometry.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>

namespace qlmst {

TPropertyLines::TPropertyLines(QWidget *panel, QObject *clicks, int valueWidth, bool handCursor)
    : panel_(panel), clicks_(clicks), form_(new QFormLayout), valueWidth_(valueWidth), handCursor_(handCursor)
{
    form_->setLabelAlignment(Qt::AlignLeft);
    // the lines scroll when the window is lower than they are
    area_ = platform::ui::ScrolledLayout(form_, panel_, Qt::Vertical);
}

TPropertyLines::~TPropertyLines() = default;

TPropertyLines::TLine &TPropertyLines::Add(const QString &key, std::function<QString()> text,
                                           std::function<void()> doubleClick, std::function<QString()> hint,
                                           std::function<bool()> enabled)
{
    auto line = std::make_shared<TLine>();
    line->Key = key;
    line->Label = new QLabel(key, panel_);
    line->Value = new QLabel(panel_);
    line->Value->setFrameShape(QFrame::StyledPanel);
    line->Value->setMinimumWidth(valueWidth_);
    // a click on a read-only field takes the keys there, away from the grids
    line->Value->setFocusPolicy(Qt::ClickFocus);
    line->Value->setObjectName(key);
    line->Text = std::move(text);
    line->DoubleClick = std::move(doubleClick);
    line->Hint = std::move(hint);
    line->Enabled = std::move(enabled);
    if (line->DoubleClick) {
        line->Label->installEventFilter(clicks_);
        line->Value->installEventFilter(clicks_);
    }
    form_->addRow(line->Label, line->Value);
    lines_ << line;
    return *line;
}

void TPropertyLines::Refresh(bool archived)
{
    for (const auto &line : lines_) {
        const bool enabled = !archived && (!line->Enabled || line->Enabled());
        line->Label->setText(line->Caption ? line->Caption() : line->Key);
        line->Label->setEnabled(enabled);
        line->Value->setEnabled(enabled);
        line->Value->setText(line->Text ? line->Text() : QString());
        line->Value->setToolTip(line->Hint ? line->Hint() : QString());
        if (handCursor_)
            for (QLabel *l : {line->Label, line->Value})
                l->setCursor(line->DoubleClick && !archived ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

bool TPropertyLines::DoubleClick(QObject *watched) const
{
    for (const auto &line : lines_)
        if ((watched == line->Label || watched == line->Value) && line->DoubleClick) {
            line->DoubleClick();
            return true;
        }
    return false;
}

const TPropertyLines::TLine *TPropertyLines::find(const QString &key) const
{
    for (const auto &line : lines_)
        if (line->Key == key)
            return line.get();
    return nullptr;
}

QString TPropertyLines::Text(const QString &key) const
{
    const TLine *line = find(key);
    return line ? line->Value->text() : QString();
}

QString TPropertyLines::Hint(const QString &key) const
{
    const TLine *line = find(key);
    return line ? line->Value->toolTip() : QString();
}

QString TPropertyLines::Caption(const QString &key) const
{
    const TLine *line = find(key);
    return line ? line->Label->text() : QString();
}

bool TPropertyLines::Enabled(const QString &key) const
{
    const TLine *line = find(key);
    return line && line->Value->isEnabled();
}

} // namespace qlmst
