#include "app/shell/MainWindow.h"

int main(int argc, char **argv) { return shell::RunQuelmira(argc, argv); }
