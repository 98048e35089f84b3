#include "app/shell/MainWindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QStatusBar>

namespace shell {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), mdi_(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("Quelmira"));
    setCentralWidget(mdi_);
    statusBar();
    resize(1024, 720);
}

int RunQuelmira(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmira"));
    MainWindow window;
    window.show();
    return app.exec();
}

} // namespace shell
