/*
 * Reads and loads the x87 control word by inline assembly on x86 builds; elsewhere it reports the
 * program's constant and ignores what is set.
 */
#include "platform/core/Fpu.h"

namespace platform::fpu {

std::uint16_t ControlWord()
{
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
#else
    return kProgramControlWord;
#endif
}

std::uint16_t DefaultControlWord() { return kProgramControlWord; }

void SetControlWord(std::uint16_t word)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("fldcw %0" : : "m"(word));
#else
    (void)word;
#endif
}

void ResetControlWord() { SetControlWord(kProgramControlWord); }

QString ControlWordText()
{
    // Upper-case hexadecimal without leading zeros: 0x037F becomes "$37F".
    return QStringLiteral("$%1 ($%2)")
        .arg(QString::number(ControlWord(), 16).toUpper(), QString::number(DefaultControlWord(), 16).toUpper());
}

} // namespace platform::fpu
