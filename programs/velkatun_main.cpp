// Velkatun, the database rebuild program.
#include "rebuild/Startup.h"

int main(int argc, char **argv) { return rebuild::RunVelkatun(argc, argv); }
