/*
 * Checks that the x87 control word can be read, changed and reset, and that its text puts the
 * current value before the program's own in parentheses.
 */
#include "platform/core/Fpu.h"

#include <gtest/gtest.h>

using namespace platform::fpu;

TEST(Fpu, ReadSetAndResetTheControlWord)
{
    ResetControlWord();
    EXPECT_EQ(ControlWord(), kProgramControlWord);
    EXPECT_EQ(ControlWordText(), QStringLiteral("$37F ($37F)"));
#if defined(__x86_64__) || defined(__i386__)
    SetControlWord(0x027F);   // 53-bit precision, exceptions still masked
    EXPECT_EQ(ControlWord(), 0x027F);
    EXPECT_EQ(ControlWordText(), QStringLiteral("$27F ($37F)"));
#endif
    ResetControlWord();
    EXPECT_EQ(ControlWord(), 0x037F);
}
