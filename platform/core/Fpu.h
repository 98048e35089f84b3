#pragma once
// The x87 floating-point control word. The program works with $037F (all
// exceptions masked, 64-bit precision, rounding to nearest); calls into
// outside code are bracketed by trace lines that show the current and the
// default word, and the word is reset afterwards. On processors without an
// x87 unit the word reads as $037F.

#include <QString>
#include <cstdint>

namespace platform::fpu {

constexpr std::uint16_t kProgramControlWord = 0x037F;

// The current control word.
std::uint16_t ControlWord();

// The run time's default control word (what a fresh thread starts with).
std::uint16_t DefaultControlWord();

// Sets the control word to kProgramControlWord.
void ResetControlWord();

// Sets the control word (tests; outside code that changes it).
void SetControlWord(std::uint16_t word);

// "$37f ($37f)": the current and the default word, the form of the trace lines.
QString ControlWordText();

} // namespace platform::fpu
