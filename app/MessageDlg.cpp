/*
 * Fills a message request with the Swedish button captions and hands it to the platform's message
 * layer, which returns the result.
 */
#include "app/MessageDlg.h"

namespace {
// Entries stand in the order of the TMsgDlgBtn values, because a button is looked up by its
// number. Returning a reference to the array keeps its size in the type. A button number out of
// range gets an empty caption from MessageDlgButtonCaption().
const QString (&dialogCaptions())[platform::ui::kMsgDlgButtonCount]
{
    static const QString captions[platform::ui::kMsgDlgButtonCount] = {
        QStringLiteral("&Ja"),          QStringLiteral("&Nej"),           QStringLiteral("OK"),
        QStringLiteral("Avbryt"),       QStringLiteral("&Avbryt"),        QStringLiteral("&Försök igen"),
        QStringLiteral("&Ignorera"),    QStringLiteral("&Alla"),          QStringLiteral("N&ej till Alla"),
        QStringLiteral("Ja till &Alla"), QStringLiteral("&Hjälp")};
    return captions;
}
} // namespace

QString MessageDlgButtonCaption(TMsgDlgBtn button)
{
    return (button >= 0 && button < platform::ui::kMsgDlgButtonCount) ? dialogCaptions()[button] : QString();
}

int ShowMessageDlg(const QString &text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext)
{
    platform::ui::MessageRequest request;
    request.look = platform::ui::MessageLook::Dialog;
    request.caption = platform::ui::kindCaption(kind);
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.helpContext = helpContext;
    platform::ui::fillButtons(request, dialogCaptions());
    return platform::ui::presentMessage(request);
}
