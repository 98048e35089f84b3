/*
 * Answers messages from a queue in place of real windows and records each request with the result
 * it got. The constructor installs the object and the destructor puts the previous presenter back,
 * so nested objects must end in reverse order. The queueing methods return the object for
 * chaining, and present() uses up one step per message.
 */
#include "platform/ui/ScriptedMessages.h"

#include <QStringList>

namespace platform::ui {

// previous_ is the last member declared, so the queue and the lists already exist when the object
// is installed.
ScriptedMessages::ScriptedMessages() : previous_(setMessagePresenter(this)) {}

namespace {
ScriptedMessages::UnusedReporter &unusedReporter()
{
    static ScriptedMessages::UnusedReporter reporter;
    return reporter;
}
} // namespace

ScriptedMessages::~ScriptedMessages()
{
    // Put back before the reporter runs, so a message the reporter shows does not land in this
    // ending object.
    setMessagePresenter(previous_);
    if (!queue_.empty() && unusedReporter())
        unusedReporter()(unusedDescription());
}

void ScriptedMessages::setUnusedReporter(UnusedReporter reporter) { unusedReporter() = std::move(reporter); }

QString ScriptedMessages::unusedDescription() const
{
    if (queue_.empty())
        return {};
    QStringList unused;
    for (const Step &step : queue_) {
        switch (step.kind) {
        case Kind::Result: unused << QStringLiteral("answer %1").arg(step.result); break;
        case Kind::Enter: unused << QStringLiteral("Enter"); break;
        case Kind::Escape: unused << QStringLiteral("Escape"); break;
        }
    }
    // With answer 6 and Escape left over after one message "A" this reads: 2 scripted message
    // answer(s) never used: answer 6, Escape; messages shown: [A]. The last two texts go in
    // together, so a "%3" inside one is not replaced.
    return QStringLiteral("%1 scripted message answer(s) never used: %2; messages shown: [%3]")
        .arg(queue_.size())
        .arg(unused.join(QStringLiteral(", ")), texts().join(QStringLiteral(" | ")));
}

ScriptedMessages &ScriptedMessages::answer(int result)
{
    queue_.push_back({Kind::Result, result});
    return *this;
}

ScriptedMessages &ScriptedMessages::press(TMsgDlgBtn button) { return answer(buttonResult(button)); }

ScriptedMessages &ScriptedMessages::pressEnter()
{
    // The mrNone is only a filler; present() takes the real result from the request it meets.
    queue_.push_back({Kind::Enter, mrNone});
    return *this;
}

ScriptedMessages &ScriptedMessages::pressEscape()
{
    queue_.push_back({Kind::Escape, mrNone});
    return *this;
}

const MessageRequest &ScriptedMessages::at(int i) const
{
    // Static, so the reference outlives the call. A reference to a recorded message holds only
    // until the lists change.
    static const MessageRequest none;
    return i >= 0 && i < count() ? shown_.at(i) : none;
}

QStringList ScriptedMessages::texts() const
{
    QStringList list;
    for (const MessageRequest &r : shown_)
        list << r.text;
    return list;
}

void ScriptedMessages::clear()
{
    queue_.clear();
    shown_.clear();
    results_.clear();
    unscripted_ = 0;
}

int ScriptedMessages::present(const MessageRequest &request)
{
    shown_.append(request);
    int result = mrNone;
    if (queue_.empty()) {
        ++unscripted_;
        // Yes + No answers Yes, 6. Abort + Ignore has no default button, so the first one answers:
        // Abort, 3.
        result = request.defaultResult != mrNone ? request.defaultResult
                 : request.buttonList.isEmpty()  ? int(mrNone)
                                                 : request.buttonList.first().result;
    } else {
        const Step step = queue_.front();
        queue_.pop_front();
        switch (step.kind) {
        case Kind::Result: result = step.result; break;
        case Kind::Enter: result = request.defaultResult; break;
        case Kind::Escape: result = request.escapeResult; break;
        }
    }
    results_.append(result);
    return result;
}

} // namespace platform::ui
