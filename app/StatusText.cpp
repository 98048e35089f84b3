#include "app/StatusText.h"

#include <QLabel>
#include <QStatusBar>

namespace {
QLabel *panel0(QStatusBar *bar) { return bar->findChild<QLabel *>(QLatin1String(kStatusPanel0)); }
} // namespace

void ShowStatusText(QStatusBar *bar, const QString &text)
{
    if (!bar)
        return;
    const int lf = text.indexOf(QLatin1Char('\n'));
    const QString line = lf >= 0 ? text.left(lf) : text;
    if (QLabel *label = panel0(bar))
        label->setText(line);
    else if (line.isEmpty())
        bar->clearMessage();
    else
        bar->showMessage(line);
    bar->repaint();
}

QString StatusText(QStatusBar *bar)
{
    if (!bar)
        return QString();
    if (QLabel *label = panel0(bar))
        return label->text();
    return bar->currentMessage();
}
