/*
 * Runs a small fixed-size dialog whose widgets are placed by hand. layoutFor sets both the maximum
 * length and the geometry, first for eight characters and then for the length the caller gives.
 * The text passed in is kept apart from the edit, so SetText and SetMaxLength can be called in
 * either order. OK ends in accept, which closes the dialog only when the text is not blank.
 */
#include "app/EditText.h"

#include "CommonSql/ExtUtils.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kBevelWidth = 145;
constexpr int kEditWidth = 129;
constexpr int kButtonLeft = 160;
} // namespace

TEditTextDlg::TEditTextDlg(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(platform::ui::applicationTitle());   // until the caller gives its caption
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    PromptLabel = new QLabel(QStringLiteral("Text:"), this);
    TextEdit = new QLineEdit(this);
    TextEdit->setMaxLength(8);
    PromptLabel->setBuddy(TextEdit);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Avbryt"), this);
    connect(OKBtn, &QPushButton::clicked, this, &TEditTextDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TEditTextDlg::reject);
    layoutFor(8);
}

void TEditTextDlg::SetPrompt(const QString &text) { PromptLabel->setText(text); }

// The caller sets the text before its maximum length: until that is set, the
// default of eight must not cut a given text.
void TEditTextDlg::SetText(const QString &text)
{
    // Kept uncut, because QLineEdit drops whatever exceeds its current maximum; SetMaxLength
    // starts again from this copy.
    givenText_ = text;
    if (!lengthSet_ && text.size() > TextEdit->maxLength())
        TextEdit->setMaxLength(int(text.size()));
    TextEdit->setText(text);
}

QString TEditTextDlg::GetText() const { return TextEdit->text(); }

void TEditTextDlg::SetMaxLength(int n)
{
    lengthSet_ = true;
    layoutFor(n);
    // Restores the whole given text before the new maximum cuts it: 20 characters cut by a maximum
    // of 10 are all back after a maximum of 30. Anything typed since SetText is replaced.
    if (!givenText_.isNull())
        TextEdit->setText(givenText_);
}

void TEditTextDlg::layoutFor(int n)
{
    TextEdit->setMaxLength(qMax(1, n));
    // Sized from the form's own size, so a second call does not add up.
    const int grow = n >= 16 ? n * 10 - 150 : 0;
    // For n = 30 the growth is 300 - 150 = 150, so the form is 391 wide and the edit 279; n = 15
    // adds nothing.
    setFixedSize(kFormWidth + grow, kFormHeight);
    Bevel1->setGeometry(8, 8, kBevelWidth + grow, 64);
    PromptLabel->setGeometry(16, 16, kEditWidth + grow, 17);
    TextEdit->setGeometry(16, 36, kEditWidth + grow, 21);
    OKBtn->setGeometry(kButtonLeft + grow, 8, 75, 25);
    CancelBtn->setGeometry(kButtonLeft + grow, 40, 75, 25);
}

void TEditTextDlg::accept()
{
    if (IsBlank(TextEdit->text())) {
        platform::ui::MessageDlg(PromptLabel->text() + QStringLiteral(" måste anges!"), platform::ui::mtInformation,
                                 platform::ui::mbOKOnly);
        TextEdit->setFocus();
        return;
    }
    QDialog::accept();
}

void TEditTextDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    platform::ui::centreOnMainWindow(this);
    TextEdit->setFocus();
}
