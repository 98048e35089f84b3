/*
 * For as long as an object of the class lives, it is the shell's message hook: the text is kept,
 * and the number returned stands for the button the user would have pressed.
 */
#pragma once
// Records the frame's messages and answers them from a queue.

#include "app/shell/ShellSupport.h"

#include <QStringList>

#include <deque>

namespace shelltest {

class RecordedMessages {
public:
    RecordedMessages()
    {
        previous_ = shell::SetShellMessageHook([this](const QString &text, shell::TShellMsgKind, unsigned buttons) {
            texts << text;
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            // With no answer queued, a question gets Yes.
            return buttons == shell::sbYesNo || buttons == shell::sbYesCancel ? int(shell::srYes) : int(shell::srOk);
        });
    }
    ~RecordedMessages() { shell::SetShellMessageHook(previous_); }
    QStringList texts;
    std::deque<int> answers;

private:
    shell::TMessageHook previous_;
};

} // namespace shelltest
