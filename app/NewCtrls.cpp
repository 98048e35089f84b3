/*
 * Provides a row of ten buttons that moves through and edits a data set, and a line edit that
 * accepts the platform's mask syntax. Notifications from the data link enable or disable the
 * buttons and report the enabled set as a bit mask. Clicks and the space key go the other way,
 * through GuardDataAction() and BtnClick() to the data set. The mask edit translates its mask for
 * Qt and keeps its text at the left while it has the focus.
 */
#include "app/NewCtrls.h"

#include "platform/dataset/DataSetModel.h"
#include "platform/ui/MessageSeam.h"

#include <QEvent>
#include <QKeyEvent>
#include <QStyle>

using namespace platform::ds;

namespace {
// Indexed by the nb constants, as are the default hints and buttons_; the three orders must stay
// the same.
const char *const glyphs[10] = {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|", "+", "\u2212", "\u25B2", "\u2713", "\u2717", "\u27F3"};
// The two masks share no bit, so DataChanged() and EditingChanged() can each update their own
// group. Delete belongs to the scroll group because it depends on whether the set has records.
const TNavButtonSet scrollBits = NavButtonBit(nbFirst) | NavButtonBit(nbPrior) | NavButtonBit(nbNext)
                                 | NavButtonBit(nbLast) | NavButtonBit(nbDelete);
const TNavButtonSet editBits = NavButtonBit(nbInsert) | NavButtonBit(nbEdit) | NavButtonBit(nbPost)
                               | NavButtonBit(nbCancel) | NavButtonBit(nbRefresh);
} // namespace

QStringList DefaultNavigatorHints()
{
    return {QStringLiteral("First record"), QStringLiteral("Prior record"), QStringLiteral("Next record"),
            QStringLiteral("Last record"),  QStringLiteral("Insert record"), QStringLiteral("Delete record"),
            QStringLiteral("Edit record"),  QStringLiteral("Post edit"),     QStringLiteral("Cancel edit"),
            QStringLiteral("Refresh data")};
}

void TNavDataLinkNew::ActiveChanged() { navigator_->ActiveChanged(); }
void TNavDataLinkNew::DataSetChanged() { navigator_->DataChanged(); }
void TNavDataLinkNew::EditingChanged() { navigator_->EditingChanged(); }

// Returns a reference to one function shared by all navigators, so assigning to it replaces the
// delete question everywhere. It must return true to let the deletion go on.
std::function<bool(const QString &)> &TDBNavigatorNew::ConfirmHook()
{
    static std::function<bool(const QString &)> hook = [](const QString &text) {
        return platform::ui::MessageDlg(text, platform::ui::mtConfirmation, platform::ui::mbOKCancel)
               == platform::ui::mrOk;
    };
    return hook;
}

TDBNavigatorNew::TDBNavigatorNew(QWidget *parent) : QWidget(parent), link_(std::make_unique<TNavDataLinkNew>(this))
{
    setFocusPolicy(Qt::NoFocus);   // not a tab stop by default
    // Qt holds back the resize event of a widget that is not yet shown, so layoutButtons() does
    // not run before buttons_ is filled.
    resize(241, 25);
    for (int i = 0; i < 10; ++i) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf8(glyphs[i]));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(20, 18);
        connect(b, &QToolButton::clicked, this, [this, i] {
            setFocusedButton(i);
            // The buttons take no focus themselves. The navigator takes it, when its policy
            // allows, and then handles the arrow and space keys.
            if (focusPolicy() != Qt::NoFocus)
                setFocus();
            GuardDataAction([this, i] { BtnClick(i); });
        });
        buttons_[i] = b;
    }
    // Both calls touch all ten buttons and so must follow the loop.
    SetHints(QStringList());
    ActiveChanged();
}

TDBNavigatorNew::~TDBNavigatorNew() = default;

void TDBNavigatorNew::SetDataSource(platform::ds::DataSource *source)
{
    link_->SetDataSource(source);
    ActiveChanged();
}

void TDBNavigatorNew::SetVisibleButtons(TNavButtonSet buttons)
{
    if (buttons == visible_)
        return;
    visible_ = buttons;
    layoutButtons();
}

void TDBNavigatorNew::SetFlat(bool flat)
{
    flat_ = flat;
    for (QToolButton *b : buttons_)
        b->setAutoRaise(flat);
}

QStringList TDBNavigatorNew::Hints() const { return hints_.isEmpty() ? DefaultNavigatorHints() : hints_; }

void TDBNavigatorNew::SetHints(const QStringList &hints)
{
    // A list equal to the defaults is stored as empty, and Hints() turns that back into the
    // defaults.
    hints_ = hints == DefaultNavigatorHints() ? QStringList() : hints;
    const QStringList def = DefaultNavigatorHints();
    for (int i = 0; i < 10; ++i) {
        buttons_[i]->setToolTip(def.at(i));
        // A short list or an empty entry keeps the default: with {"", "Back"} the first button
        // still shows "First record" and the second shows "Back". value() allows an index past the
        // end, which at() does not.
        if (!hints_.value(i).isEmpty())
            buttons_[i]->setToolTip(hints_.at(i));
    }
}

// Replaces the bits inside mask, keeps the others, and calls the handler when the combined set
// differs from the last one reported.
void TDBNavigatorNew::report(TNavButtonSet mask, TNavButtonSet bits)
{
    if (!OnButtonChanged)
        return;
    const TNavButtonSet set = TNavButtonSet((reported_ & ~mask) | (bits & mask));
    if (set != reported_) {
        reported_ = set;
        OnButtonChanged(*this, set);
    }
}

void TDBNavigatorNew::DataChanged()
{
    DataSet *ds = link_->GetDataSet();
    const bool on = isEnabled() && link_->Active() && ds;
    const bool up = on && !ds->Bof();
    const bool down = on && !ds->Eof();
    // Bof and Eof together mean an empty set, where there is nothing to delete.
    const bool del = on && ds->CanModify() && !(ds->Bof() && ds->Eof());
    buttons_[nbFirst]->setEnabled(up);
    buttons_[nbPrior]->setEnabled(up);
    buttons_[nbNext]->setEnabled(down);
    buttons_[nbLast]->setEnabled(down);
    buttons_[nbDelete]->setEnabled(del);
    TNavButtonSet bits = 0;
    if (up)
        bits |= NavButtonBit(nbFirst) | NavButtonBit(nbPrior);
    if (down)
        bits |= NavButtonBit(nbNext) | NavButtonBit(nbLast);
    if (del)
        bits |= NavButtonBit(nbDelete);
    report(scrollBits, bits);
    // The flag set by EditingChanged() suppresses one OnReposition call, since the data
    // notification after a change of edit state is not taken as a move. It is cleared before the
    // handler runs, so the next notification counts again.
    const bool skip = afterEditingChange_;
    afterEditingChange_ = false;
    if (!skip && OnReposition)
        OnReposition(*this);
}

void TDBNavigatorNew::EditingChanged()
{
    DataSet *ds = link_->GetDataSet();
    const bool canModify = isEnabled() && link_->Active() && ds && ds->CanModify();
    const bool editing = link_->Editing();
    // Set when the data can be modified, whether editing starts or ends; DataChanged() uses it up.
    afterEditingChange_ = canModify;
    buttons_[nbInsert]->setEnabled(canModify);
    buttons_[nbEdit]->setEnabled(canModify && !editing);
    buttons_[nbPost]->setEnabled(canModify && editing);
    buttons_[nbCancel]->setEnabled(canModify && editing);
    buttons_[nbRefresh]->setEnabled(canModify);
    TNavButtonSet bits = 0;
    if (canModify)
        bits |= NavButtonBit(nbInsert) | NavButtonBit(nbRefresh);
    if (canModify && !editing)
        bits |= NavButtonBit(nbEdit);
    if (canModify && editing)
        bits |= NavButtonBit(nbPost) | NavButtonBit(nbCancel);
    report(editBits, bits);
}

void TDBNavigatorNew::ActiveChanged()
{
    // Starting from an empty set makes report() announce the first buttons enabled after
    // activation, even if the same ones were enabled before.
    reported_ = 0;
    if (isEnabled() && link_->Active()) {
        afterEditingChange_ = false;
        DataChanged();
        EditingChanged();
        // EditingChanged() has just set the flag; left standing, it would swallow the next real
        // move.
        afterEditingChange_ = false;
    } else {
        for (QToolButton *b : buttons_)
            b->setEnabled(false);
        // Called directly because report() would stay silent, reported_ being 0 already.
        if (OnButtonChanged)
            OnButtonChanged(*this, 0);
    }
}

void TDBNavigatorNew::BtnClick(int index)
{
    // Reset for each click, so a BeforeAction handler that clears it stops this action alone.
    // OnClick below still runs after a stopped action, a refused deletion, or with no active data
    // set.
    Continue = true;
    DataSet *ds = link_->GetDataSet();
    if (ds && ds->State() != DataSetState::Inactive) {
        if (BeforeAction)
            BeforeAction(*this, index);
        if (Continue) {
            switch (index) {
            case nbFirst: ds->First(); break;
            case nbPrior: ds->Prior(); break;
            case nbNext: ds->Next(); break;
            case nbLast: ds->Last(); break;
            case nbInsert: ds->Insert(); break;
            case nbDelete:
                // With ConfirmDelete off the hook is not called and the record is deleted without
                // a question.
                if (!ConfirmDelete || ConfirmHook()(QStringLiteral("Ta bort post?")))
                    ds->Delete();
                break;
            case nbEdit: ds->Edit(); break;
            case nbPost: ds->Post(); break;
            case nbCancel: ds->Cancel(); break;
            case nbRefresh: ds->Refresh(); break;
            default: break;
            }
        }
    }
    if (OnClick)
        OnClick(*this, index);
}

void TDBNavigatorNew::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Button states depend on isEnabled(), so they are computed again when the widget is enabled
    // or disabled.
    if (e->type() == QEvent::EnabledChange)
        ActiveChanged();
}

void TDBNavigatorNew::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutButtons();
}

void TDBNavigatorNew::layoutButtons()
{
    QList<QToolButton *> shown;
    for (int i = 0; i < 10; ++i) {
        const bool vis = visible_ & NavButtonBit(i);
        if (vis)
            shown << buttons_[i];
        else
            buttons_[i]->setGeometry(-100, -100, 20, 18);   // outside the visible area
        buttons_[i]->setVisible(vis);
    }
    if (shown.isEmpty())
        return;
    const int n = shown.size();
    // Below 20 pixels per button the row keeps its minimum width and runs past the right edge.
    const int w = std::max(20, width() / n);
    int extra = std::max(0, width() - w * n);
    // the remaining pixels go one by one to the buttons from the middle
    QVector<int> widths(n, w);
    // Ten buttons in 245 pixels get 24 each with 5 left over, which go to buttons 5, 4, 6, 3 and
    // 7. Adding n * n keeps the index from going negative before the remainder is taken.
    for (int k = 0; extra > 0; ++k, --extra)
        widths[(n / 2 + (k % 2 ? -(k + 1) / 2 : k / 2) + n * n) % n] += 1;
    int x = 0;
    for (int i = 0; i < n; ++i) {
        shown.at(i)->setGeometry(x, 0, widths.at(i), std::max(18, height()));
        x += widths.at(i);
    }
}

void TDBNavigatorNew::setFocusedButton(int index)
{
    focused_ = index;
    for (int i = 0; i < 10; ++i)
        buttons_[i]->setDown(false);
    update();
}

void TDBNavigatorNew::keyPressEvent(QKeyEvent *e)
{
    auto step = [this](int dir) {
        for (int k = 1; k <= 10; ++k) {
            // Adding 20 keeps the value positive, so left from button 0 gives 9. Hidden buttons
            // are passed over, disabled ones are not; the tenth step comes back to the start.
            const int i = (focused_ + dir * k + 20) % 10;
            if (visible_ & NavButtonBit(i)) {
                setFocusedButton(i);
                return;
            }
        }
    };
    switch (e->key()) {
    case Qt::Key_Left:
        step(-1);
        return;
    case Qt::Key_Right:
        step(1);
        return;
    case Qt::Key_Space:
        // On a disabled button the key does nothing, but it is still used up and not passed to the
        // base class.
        if (buttons_[focused_]->isEnabled())
            GuardDataAction([this] { BtnClick(focused_); });
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TDBNavigatorNew::mouseDoubleClickEvent(QMouseEvent *e)
{
    QWidget::mouseDoubleClickEvent(e);
    if (OnDblClick)
        OnDblClick(*this);
}

void TDBNavigatorNew::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    buttons_[focused_]->setStyleSheet(QStringLiteral("QToolButton { border: 1px dotted palette(text); }"));
}

void TDBNavigatorNew::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    buttons_[focused_]->setStyleSheet(QString());
}

// ---------------------------------------------------------------------------

QString QtInputMask(const QString &platformMask)
{
    // sections: mask;save literals;blank character
    const QStringList parts = platformMask.split(QLatin1Char(';'));
    // The second section, about saving literals, is not carried over; the third supplies the blank
    // character.
    const QString mask = parts.value(0);
    QString out;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        // The two digits swap meaning: in Qt "9" is a required digit and "0" an optional one. The
        // mask "!99/99;1;_" becomes "00/00;_".
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        // Dropped because Qt would read it as the end of case conversion.
        case '!': break;
        case '<':
        case '>': out += c; break;
        case '\\':
            // The escaped character is copied together with its backslash, so it is not
            // translated; a lone backslash at the end is dropped.
            if (i + 1 < mask.size())
                out += QLatin1Char('\\') + QString(mask.at(++i));
            break;
        // Plain literals in the platform's mask but special characters in Qt's, so they need a
        // backslash.
        case 'N': case 'n': case 'X': case 'x': case 'H': case 'h': case 'D': case 'd': case 'B': case 'b': case '#':
            out += QLatin1Char('\\') + QString(c);
            break;
        default: out += c;
        }
    }
    // An empty result removes the mask from the line edit; adding the blank section would not.
    if (out.isEmpty())
        return QString();
    const QString blank = parts.value(2);
    return out + QLatin1Char(';') + (blank.isEmpty() ? QStringLiteral("_") : blank.left(1));
}

TMaskEditNew::TMaskEditNew(QWidget *parent) : QLineEdit(parent) {}

void TMaskEditNew::SetAlignment(Qt::Alignment a)
{
    if (a == alignment_)
        return;
    alignment_ = a;
    // With the focus the new alignment is just remembered, and focusOutEvent() applies it.
    if (!hasFocus())
        setAlignment(a | Qt::AlignVCenter);
    update();
}

void TMaskEditNew::SetEditMask(const QString &mask)
{
    // Keeps the platform form, since the translated one goes to Qt alone.
    mask_ = mask;
    setInputMask(QtInputMask(mask));
}

void TMaskEditNew::focusInEvent(QFocusEvent *e)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);   // while editing the text stands at the left
    QLineEdit::focusInEvent(e);
}

void TMaskEditNew::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    setAlignment(alignment_ | Qt::AlignVCenter);
    // Brings the start of a long text back into view. OnExit comes last, when alignment and cursor
    // are already settled.
    setCursorPosition(0);
    if (OnExit)
        OnExit(*this);
}
