#pragma once
// The enabled states of the Edit menu's standard actions (undo, cut, copy,
// paste) for the control that has the focus: they act on text controls only.

#include <array>

class QWidget;

namespace shell {

// Undo, Cut, Copy, Paste: undo when the control can undo and is writable; cut
// when it has selected text and is writable; copy when it has selected text;
// paste when it is writable and the clipboard holds text. Password fields
// neither cut nor copy. Any other control: all false.
std::array<bool, 4> EditActionStates(const QWidget *focus);

} // namespace shell
