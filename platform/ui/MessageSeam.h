#pragma once
// Every modal message of the program passes through one seam. Two entry points
// use it, each with its own look:
//   - the plain message box of the platform (`MessageDlg` below), a standard
//     QMessageBox;
//   - the program's own message dialog (`ShowMessageDlg` in app/), built by
//     `createMessageDialog`.
// Either is stacked over and centred on the window it belongs to, which the
// seam names as the message shows (`dialogOwner`, MainWindowRef.h): a message
// told while a window kept above the others is up is seen over that window.
// The seam hands a `MessageRequest` to the installed presenter, which shows it
// and answers with the result number of the button pressed. Tests install a
// `ScriptedMessages` (ScriptedMessages.h) so that no test waits on a window.

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <utility>

namespace platform::ui {

// Message kinds; the number is what callers pass.
enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

// Button set members, by bit number.
enum TMsgDlgBtn : int {
    mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6,
    mbAll = 7, mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10
};
inline constexpr int kMsgDlgButtonCount = 11;

// A set of buttons: bit n stands for member n. The sets the program uses:
// 4 OK, 3 Yes + No, 12 OK + Cancel, 9 Yes + Cancel.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons msgButton(TMsgDlgBtn b) { return 1u << b; }
constexpr bool hasButton(TMsgDlgButtons set, TMsgDlgBtn b) { return (set & msgButton(b)) != 0; }
inline constexpr TMsgDlgButtons mbOKOnly = 1u << mbOK;                    // 4
inline constexpr TMsgDlgButtons mbYesNo = (1u << mbYes) | (1u << mbNo);   // 3
inline constexpr TMsgDlgButtons mbOKCancel = (1u << mbOK) | (1u << mbCancel);        // 12
inline constexpr TMsgDlgButtons mbYesCancel = (1u << mbYes) | (1u << mbCancel);      // 9
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYesNo | (1u << mbCancel);
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = (1u << mbAbort) | (1u << mbRetry) | (1u << mbIgnore);

// Modal results.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// The result a member returns (mrNone for Help, which shows help instead).
int buttonResult(TMsgDlgBtn b);

// The default button (Enter) of a set: OK when the set holds OK, else Yes when
// it holds Yes, else Retry; -1 when that member is not in the set.
int defaultButtonOf(TMsgDlgButtons set);
// The escape button (Escape) of a set: Cancel when the set holds it, else No,
// else OK; -1 when that member is not in the set.
int escapeButtonOf(TMsgDlgButtons set);

// The two looks.
enum class MessageLook { PlainBox, Dialog };

struct MessageButton {
    TMsgDlgBtn button;
    QString caption;   // "&" marks the access key
    int result;        // mrNone for Help
};

struct MessageRequest {
    MessageLook look = MessageLook::PlainBox;
    QString caption;            // window title
    QString text;               // as the caller gave it (a carriage return breaks a line)
    TMsgDlgType kind = mtInformation;
    TMsgDlgButtons buttons = mbOKOnly;
    int helpContext = 0;
    QVector<MessageButton> buttonList;   // the buttons shown, in member order
    int defaultResult = mrNone;          // what Enter returns; mrNone: Enter does nothing
    int escapeResult = mrNone;           // what Escape returns; mrNone: Escape does nothing
    QPointer<QWidget> owner;             // set by the seam: the window the message is stacked
                                         // over and centred on; none: the screen's centre

    // The text with its carriage returns turned into line feeds, as shown.
    QString displayText() const;
    bool hasButton(TMsgDlgBtn b) const;
};

// Gives the activation back, when a modal window it spans closes, to the
// window that was active when it opened. A session without a window manager
// leaves no window active after a modal window closed with a key, and the
// menu's keys would find none; a window manager may first give it to another
// window of the program (its own choice as a window goes) and only then to
// the one asked. Until that window has the user's next key, or the user
// presses the mouse, a key that arrives in another window of the program goes
// to it (Escape pressed right after OK reaches the field the box was about). A
// modal window opened while the activation given back has not arrived yet
// gives it back to that same window.
class ActivationReturn {
public:
    ActivationReturn();
    ~ActivationReturn();
    ActivationReturn(const ActivationReturn &) = delete;
    ActivationReturn &operator=(const ActivationReturn &) = delete;

private:
    QPointer<QWidget> window_;
};

// Whether the activation is on its way back to `window` after a modal window
// over it closed (ActivationReturn), keys typed meanwhile going to it.
bool HandingActivationBack(const QWidget *window);
// Gives the activation back to `window` as ActivationReturn does as it ends.
void HandActivationBack(QWidget *window);

// The way out of a quit or a herd switch held by a text the program cannot
// write, said in the very box that tells why: while an object of this class
// lives, every message passed through the seam is counted, and a message that
// asks nothing (OK alone, with or without Help) waits, until the next message
// or until it is known whether the text it tells of holds. Held() shows the
// one waiting with the note as a paragraph of its own: the box of the text
// that held. A box after which the work goes on (a record refused and left
// as it was) shows as it was told, at the next message or as the object ends.
// A message that asks something is shown at once, as it was told. Objects
// nest; each holds the boxes told while it is the innermost.
class MessageNote {
public:
    explicit MessageNote(QString note);
    ~MessageNote();
    MessageNote(const MessageNote &) = delete;
    MessageNote &operator=(const MessageNote &) = delete;

    // The messages told while this object lived, the one waiting too.
    int Told() const { return told_; }
    // What was told last held: the message waiting shows now, with the note.
    void Held();
    // The message waiting, taken to be shown later (presentMessage) instead of
    // as this object ends; none when nothing waits.
    QVector<MessageRequest> TakeWaiting() { return std::exchange(waiting_, {}); }

private:
    friend int presentMessage(const MessageRequest &request);
    // Shows the message waiting, if any, with `text` appended.
    void showWaiting(const QString &appended);
    QString note_;
    int told_ = 0;
    MessageNote *outer_ = nullptr;
    QVector<MessageRequest> waiting_;   // at most one
};

// Shows a request and answers with the result number of the button pressed.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int present(const MessageRequest &request) = 0;
};

// Installs a presenter (nullptr restores the real windows); returns the one
// installed before.
MessagePresenter *setMessagePresenter(MessagePresenter *presenter);
MessagePresenter *messagePresenter();

// Passes a request through the seam (under a living MessageNote, a message
// that asks nothing waits: MessageNote).
int presentMessage(const MessageRequest &request);

// Fills the button list, default and escape results of a request from its set
// with the given captions (indexed by member).
void fillButtons(MessageRequest &request, const QString (&captions)[kMsgDlgButtonCount]);

// The platform's plain message box: kind caption, standard icon, the buttons
// of the set; Enter and Escape follow `defaultButtonOf` / `escapeButtonOf`.
// `caption` empty: the kind's caption.
int MessageDlg(const QString &text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0,
               const QString &caption = QString());

// The caption of a kind in the plain box and in the program's dialog.
QString kindCaption(TMsgDlgType kind);

// The application title "Quelmira": the caption of a dialog or message list
// that has none of its own.
QString applicationTitle();

// Help by context number: the Help button of a message calls this handler (the
// help viewer installs it). Without one the button does nothing.
using HelpHandler = std::function<void(int helpContext)>;
void setHelpHandler(HelpHandler handler);
void showHelpContext(int helpContext);

} // namespace platform::ui
