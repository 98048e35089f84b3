/*
 * Lays out a message request as a fixed-size dialog and turns the user's answer into one of the
 * request's result codes. The constructor builds everything from the request; after that a button
 * click or `reject` ends the dialog through `done`, and `exec` returns that code. Help, by button
 * or F1, leaves the dialog open.
 */
#include "platform/ui/MessageDialog.h"

#include "platform/ui/MainWindowRef.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace platform::ui {
namespace {
// A kind outside the four cases gets the information icon too.
QStyle::StandardPixmap iconOf(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtInformation: break;
    }
    return QStyle::SP_MessageBoxInformation;
}
} // namespace

MessageDialog::MessageDialog(const MessageRequest &request, QWidget *parent)
    : QDialog(parent), escapeResult_(request.escapeResult), helpContext_(request.helpContext)
{
    setWindowTitle(request.caption);
    setWindowFlags((windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
                   & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);

    auto *icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconOf(request.kind), nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    text_ = new QLabel(request.displayText(), this);
    text_->setObjectName(QStringLiteral("Message"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // Word-wrap at about half the screen's width, never wider than the text needs.
    int maxWidth = 480;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        maxWidth = qMax(240, screen->availableGeometry().width() / 2);
    const QFontMetrics fm(text_->font());
    int natural = 0;
    // Splitting at \n is enough, as `displayText` has already turned \r\n and a lone \r into \n.
    for (const QString &line : request.displayText().split(QLatin1Char('\n')))
        natural = qMax(natural, fm.horizontalAdvance(line));
    // With 1920 pixels available the limit is 960: a widest line of 300 gives a label of 304, one
    // of 1500 wraps at 960.
    text_->setFixedWidth(qMin(maxWidth, natural + 4));
    text_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(text_, 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton *defaultButton = nullptr;
    for (const MessageButton &b : request.buttonList) {
        auto *button = new QPushButton(b.caption, this);
        // An auto-default button would become the default on taking the focus; Enter must stay
        // with the one chosen below.
        button->setAutoDefault(false);
        button->setObjectName(QStringLiteral("Button%1").arg(int(b.button)));
        buttons_.insert(b.button, button);
        row->addWidget(button);
        if (b.button == mbHelp) {
            connect(button, &QPushButton::clicked, this, [this] { showHelpContext(helpContext_); });
        } else {
            // Copied, since the click comes after the loop and perhaps after the request is gone.
            const int result = b.result;
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            if (result == request.defaultResult && request.defaultResult != mrNone)
                defaultButton = button;
        }
    }
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (defaultButton) {
        defaultButton->setDefault(true);
        defaultButton->setFocus();
    } else if (!request.buttonList.isEmpty()) {
        // A set of only No, say, has no default result, so its first button takes the focus for
        // the keyboard.
        buttons_.value(request.buttonList.first().button)->setFocus();
    }
}

// QDialog calls this for Escape and for closing the window. Without an escape result, as with only
// Yes and Retry, the dialog stays open.
void MessageDialog::reject()
{
    if (escapeResult_ != mrNone)
        done(escapeResult_);
}

void MessageDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && helpContext_ != 0) {
        showHelpContext(helpContext_);
        return;
    }
    QDialog::keyPressEvent(event);
}

int execMessageDialog(const MessageRequest &request)
{
    MessageDialog dialog(request);
    // Sized first, because `centreOver` reckons from the current size; the position it sets keeps
    // QDialog from choosing its own on showing.
    dialog.adjustSize();
    stackOver(&dialog, request.owner);
    centreOver(&dialog, request.owner);
    return dialog.exec();
}

} // namespace platform::ui
