/*
 * Makes Adwaita the fallback icon theme unless one other than hicolor is already named.
 */
#include "platform/ui/IconTheme.h"

#include <QIcon>

namespace platform::ui {

void InstallIconTheme()
{
    const QString fallback = QIcon::fallbackThemeName();
    if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

} // namespace platform::ui
