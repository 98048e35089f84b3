#pragma once
// The MDI frame of the program.

#include <QMainWindow>

class QMdiArea;

namespace shell {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    QMdiArea *mdiArea() const { return mdi_; }

private:
    QMdiArea *mdi_;
};

// Runs the program: start-up, main window, message loop. Returns the exit code.
int RunQuelmira(int argc, char **argv);

} // namespace shell
