#include "platform/ui/ScriptedMessages.h"

#include <QStringList>

namespace platform::ui {

ScriptedMessages::ScriptedMessages() : previous_(setMessagePresenter(this)) {}

ScriptedMessages::~ScriptedMessages() { setMessagePresenter(previous_); }

ScriptedMessages &ScriptedMessages::answer(int result)
{
    queue_.push_back({Kind::Result, result});
    return *this;
}

ScriptedMessages &ScriptedMessages::press(TMsgDlgBtn button) { return answer(buttonResult(button)); }

ScriptedMessages &ScriptedMessages::pressEnter()
{
    queue_.push_back({Kind::Enter, mrNone});
    return *this;
}

ScriptedMessages &ScriptedMessages::pressEscape()
{
    queue_.push_back({Kind::Escape, mrNone});
    return *this;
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
