#pragma once
// The program's beeps (QApplication::beep), counted. The offscreen platform
// beeps without a sound and tells no one; a test program that asks for the
// count has the program's beeps counted here instead (Beeps.cpp takes the
// place of Qt's beep in that program only).

namespace testsupport {

// How many times the program has beeped since the test program started.
int Beeps();

} // namespace testsupport
