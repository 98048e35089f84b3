#include "app/shell/Startup.h"

#include "app/shell/MainWindow.h"

#include <QApplication>

namespace shell {

int RunQuelmira(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmira"));
    TMainForm window;
    window.show();
    return app.exec();
}

} // namespace shell
