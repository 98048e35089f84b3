#include "app/shell/Startup.h"

int main(int argc, char **argv) { return shell::RunQuelmira(argc, argv); }
