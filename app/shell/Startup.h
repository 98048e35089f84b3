#pragma once
// The program's entry sequence, from process start until the message loop.

namespace shell {

// Runs the program: start-up, main window, message loop. Returns the exit code.
int RunQuelmira(int argc, char **argv);

} // namespace shell
