#pragma once
// The scripted answerer that tests install in place of the real message
// windows. While an object lives, every message of either look is recorded and
// answered from its queue instead of being shown:
//
//     platform::ui::ScriptedMessages messages;      // installs itself
//     messages.pressEscape().answer(platform::ui::mrYes);
//     runTheOperation();
//     EXPECT_EQ(messages.count(), 2);
//     EXPECT_EQ(messages.at(0).text, u"Radera fodermedel?"_s);
//
// A message with nothing left in the queue is answered as Enter would answer
// it (its default button, else its first button) and counted as unscripted.
// Objects nest: the destructor puts back the presenter found at construction.
// Answers still queued when the object ends are handed to the reporter for
// unused answers; the test programs install one that fails the running test.

#include "platform/ui/MessageSeam.h"

#include <QString>
#include <QVector>

#include <deque>
#include <functional>

namespace platform::ui {

class ScriptedMessages : public MessagePresenter {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    // Queue answers for the next messages, in order.
    ScriptedMessages &answer(int result);          // a result number (mrYes, mrOk, ...)
    ScriptedMessages &press(TMsgDlgBtn button);    // the result of that button
    ScriptedMessages &pressEnter();                // the default button's result (mrNone when none)
    ScriptedMessages &pressEscape();               // the escape button's result (mrNone when none)

    // What was shown, in order. at and last give an empty request where no
    // such message was shown, so a test comparing its text fails, not crashes.
    const QVector<MessageRequest> &shown() const { return shown_; }
    const MessageRequest &at(int i) const;
    const MessageRequest &last() const { return at(count() - 1); }
    int count() const { return int(shown_.size()); }
    QStringList texts() const;
    QVector<int> results() const { return results_; }   // what each message answered
    int unscripted() const { return unscripted_; }       // messages answered without a queued answer
    int pending() const { return int(queue_.size()); }   // queued answers not used yet
    void clear();                                        // forget what was shown and queued

    int present(const MessageRequest &request) override;

    // Receives the description of the answers an object never used.
    using UnusedReporter = std::function<void(const QString &description)>;
    static void setUnusedReporter(UnusedReporter reporter);
    QString unusedDescription() const;   // empty while every queued answer was used

private:
    enum class Kind { Result, Enter, Escape };
    struct Step { Kind kind; int result; };
    std::deque<Step> queue_;
    QVector<MessageRequest> shown_;
    QVector<int> results_;
    int unscripted_ = 0;
    MessagePresenter *previous_ = nullptr;
};

} // namespace platform::ui
