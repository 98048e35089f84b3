// Velkatun, the database rebuild program.
#include "platform/ui/QtTranslations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::ui::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Rekonstruera databas"));
    return 0;
}
