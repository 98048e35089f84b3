// Velkatun, the database rebuild program.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rekonstruera databas"));
    return 0;
}
