/*
 * Asks the user for a new feed mixture, or for a new batch of an existing one, and hands back the
 * answer without storing it. AskNewFeedMixture runs the dialog and copies the values out after OK.
 * Mode decides which controls are enabled, what OK requires and which fields the getters read, and
 * SetMode keeps these in step. The lists and the set of codes in use are filled once, in the
 * constructor, and the proposed code comes from that set.
 */
#include "registers/AddFeedMixtureDlg.h"

#include "CommonSql/FormatSettings.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/MainWindowRef.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {
const QString kGroup99 = u"FeedGroupID='99'"_s;
}

TAddFeedMixtureDlg::TAddFeedMixtureDlg(QWidget *owner, TNorForData &norFor) : QDialog(owner)
{
    setObjectName(u"AddFeedMixtureDlg"_s);
    setWindowTitle(u"Lägg till foderblandning"_s);
    setProperty("helpContext", 910);
    // The order matters: fillLists puts items in the boxes made here, and SetMode looks at those
    // items and at the collected codes.
    buildControls();
    fillLists(norFor);
    SetMode(TMixtureCreation::NewMixture);
    resize(std::max(329, sizeHint().width()), 273);
    platform::ui::centreOnMainWindow(this);
}

TAddFeedMixtureDlg::~TAddFeedMixtureDlg() = default;

void TAddFeedMixtureDlg::buildControls()
{
    auto *box = new QGroupBox(this);
    auto *grid = new QGridLayout(box);
    rbnNew = new QRadioButton(u"Ny &blandning"_s, box);
    rbnNew->setProperty("Tag", 0);
    Label2 = new QLabel(u"&Kod nr:"_s, box);
    edtFeedCode = new QLineEdit(box);
    edtFeedCode->setMaxLength(4);
    edtFeedCode->setObjectName(u"edtFeedCode"_s);
    Label2->setBuddy(edtFeedCode);
    Label3 = new QLabel(u"&Namn:"_s, box);
    edtFeedNameNew = new QLineEdit(box);
    edtFeedNameNew->setMaxLength(50);
    edtFeedNameNew->setMinimumWidth(180);
    Label3->setBuddy(edtFeedNameNew);
    rbnCopy = new QRadioButton(u"Nytt &parti av blandning nr:"_s, box);
    rbnCopy->setProperty("Tag", 1);
    cboFeedMixture = new QComboBox(box);
    Label4 = new QLabel(u"&Namn:"_s, box);
    edtFeedNameCopy = new QLineEdit(box);
    edtFeedNameCopy->setMaxLength(50);
    edtFeedNameCopy->setMinimumWidth(180);
    Label4->setBuddy(edtFeedNameCopy);
    grid->addWidget(rbnNew, 0, 0, 1, 3);
    grid->addWidget(Label2, 1, 1);
    grid->addWidget(edtFeedCode, 1, 2);
    grid->addWidget(Label3, 2, 1);
    grid->addWidget(edtFeedNameNew, 2, 2);
    grid->addWidget(rbnCopy, 3, 0, 1, 2);
    grid->addWidget(cboFeedMixture, 3, 2);
    grid->addWidget(Label4, 4, 1);
    grid->addWidget(edtFeedNameCopy, 4, 2);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);

    auto *typeBox = new QGroupBox(u"&Välj fodermedelstyp"_s, this);
    auto *typeLayout = new QVBoxLayout(typeBox);
    cboFeedType = new QComboBox(typeBox);
    typeLayout->addWidget(cboFeedType);

    btnOk = new QPushButton(u"OK"_s, this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(u"Avbryt"_s, this);
    HelpBtn = new QPushButton(u"&Hjälp"_s, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(HelpBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(typeBox);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The clicked signal comes from the user; setChecked inside SetMode does not emit it, so the
    // handler cannot set itself off again.
    for (QRadioButton *b : {rbnNew, rbnCopy})
        connect(b, &QRadioButton::clicked, this, [this, b] {
            SetMode(b->property("Tag").toInt() != 0 ? TMixtureCreation::NewBatch : TMixtureCreation::NewMixture);
        });
    connect(edtFeedNameNew, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(edtFeedNameNew, &QLineEdit::editingFinished, this, [this] { UpdateOkButton(); });
    connect(cboFeedMixture, &QComboBox::activated, this, [this] { UpdateOkButton(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { shell::ShowHelp(shell::HelpContextOf(this)); });
}

void TAddFeedMixtureDlg::fillLists(TNorForData &nf)
{
    if (!nf.cdsHerdFeedStuff.Active())
        nf.cdsHerdFeedStuff.Open();
    // The sort order and filter go on a clone, so other users of the shared dataset keep their own
    // view of it.
    ClientDataSet mixtures;
    CloneClientCursor(nf.cdsHerdFeedStuff, mixtures, true);
    mixtures.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    mixtures.SetFilter(kGroup99);
    mixtures.SetFiltered(true);
    for (mixtures.First(); !mixtures.Eof(); mixtures.Next()) {
        cboFeedMixture->addItem(ShortFeedStuffId(mixtures.FieldByName(u"FormattedFeedStuffID"_s).AsString()));
        codes_.insert(mixtures.FieldByName(u"FeedCode"_s).AsInteger());
    }
    // Unlike the herd's feeds, this dataset is not opened here; while it is closed the type box
    // stays empty and GetFeedTypeId returns 0.
    if (nf.cdsFeedType.Active()) {
        ClientDataSet types;
        CloneClientCursor(nf.cdsFeedType, types, true);
        types.SetFilter(kGroup99);
        types.SetFiltered(true);
        for (types.First(); !types.Eof(); types.Next())
            cboFeedType->addItem(types.FieldByName(u"Name"_s).AsString(),
                                 types.FieldByName(u"FeedTypeID"_s).AsInteger());
    }
    if (cboFeedType->count() > 0)
        cboFeedType->setCurrentIndex(0);
}

// May be called again for the mode already set, to refresh the controls after a change such as
// newOnly_. Each call replaces the code field: new-mixture mode puts the proposal there,
// overwriting a typed code, and batch mode empties it.
void TAddFeedMixtureDlg::SetMode(TMixtureCreation mode)
{
    Mode = mode;
    rbnNew->setChecked(mode == TMixtureCreation::NewMixture);
    rbnCopy->setChecked(mode == TMixtureCreation::NewBatch);
    // A batch needs a mixture to belong to, so an empty list rules that choice out just as
    // newOnly_ does.
    const bool mixtures = cboFeedMixture->count() > 0 && !newOnly_;
    rbnCopy->setEnabled(mixtures);
    const bool isNew = mode == TMixtureCreation::NewMixture;
    for (QWidget *w : std::initializer_list<QWidget *>{edtFeedCode, edtFeedNameNew, cboFeedType, Label2, Label3})
        w->setEnabled(isNew);
    cboFeedMixture->setEnabled(!isNew && mixtures);
    edtFeedNameCopy->setEnabled(!isNew && !newOnly_);
    Label4->setEnabled(!isNew && !newOnly_);
    const int proposed = ProposedCode();
    edtFeedCode->setText(isNew && proposed > 0 ? QString::number(proposed) : QString());
    UpdateOkButton();
}

// Goes one past the highest code and ignores gaps until the top is reached: an empty set gives 1,
// {3, 7} gives 8, and {1, 2, kMaxFeedCode} gives 3. Returns 0 when every code from 1 to
// kMaxFeedCode is taken.
int ProposeMixtureCode(const QSet<int> &codes)
{
    const int highest = codes.isEmpty() ? 0 : *std::max_element(codes.cbegin(), codes.cend());
    if (highest < TAddFeedMixtureDlg::kMaxFeedCode)
        return highest + 1;
    // the id's code part holds four digits: past the highest code, the lowest free one
    for (int code = 1; code <= TAddFeedMixtureDlg::kMaxFeedCode; ++code)
        if (!codes.contains(code))
            return code;
    return 0;
}

int TAddFeedMixtureDlg::ProposedCode() const { return ProposeMixtureCode(codes_); }

void TAddFeedMixtureDlg::LimitToNewMixture()
{
    newOnly_ = true;
    SetMode(TMixtureCreation::NewMixture);
}

// The answer is written only after OK, so a cancelled dialog leaves the caller's values alone. For
// a batch FeedCode and FeedTypeId are 0, because the getters take them from the new-mixture fields
// only.
bool AskNewFeedMixture(QWidget *owner, TNorForData &norFor, bool allowBatch, TNewMixtureAnswer &answer)
{
    TAddFeedMixtureDlg dlg(owner, norFor);
    if (!allowBatch)
        dlg.LimitToNewMixture();
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    answer.NewBatch = dlg.Mode == TMixtureCreation::NewBatch;
    answer.FeedCode = dlg.GetFeedCode();
    answer.FeedTypeId = dlg.GetFeedTypeId();
    answer.Name = dlg.GetFeedName();
    return true;
}

// A new mixture needs a name that is not blank, while a batch needs only a chosen mixture and may
// have no name. The code is not judged here but when OK is pressed.
void TAddFeedMixtureDlg::UpdateOkButton()
{
    if (Mode == TMixtureCreation::NewMixture)
        btnOk->setEnabled(!edtFeedNameNew->text().trimmed().isEmpty());
    else
        btnOk->setEnabled(!cboFeedMixture->currentText().trimmed().isEmpty());
}

// The list holds short ids, so the full one is shortened before the search. An id that cannot be
// shortened or is not listed leaves the current choice as it is.
void TAddFeedMixtureDlg::SelectMixture(const QString &formattedId)
{
    QString shortId;
    try {
        shortId = ShortFeedStuffId(formattedId);
    } catch (const platform::Exception &) {
        return;
    }
    const int i = cboFeedMixture->findText(shortId);
    if (i >= 0)
        cboFeedMixture->setCurrentIndex(i);
}

int TAddFeedMixtureDlg::GetFeedTypeId() const
{
    if (Mode != TMixtureCreation::NewMixture || cboFeedType->currentIndex() < 0)
        return 0;
    return cboFeedType->currentData().toInt();
}

int TAddFeedMixtureDlg::GetFeedCode() const
{
    return Mode == TMixtureCreation::NewMixture ? TextToInt(edtFeedCode->text()) : 0;
}

QString TAddFeedMixtureDlg::GetFeedName() const
{
    return Mode == TMixtureCreation::NewMixture ? edtFeedNameNew->text() : edtFeedNameCopy->text();
}

QString TAddFeedMixtureDlg::GetSourceMixtureId() const
{
    // The list text is a short id and is widened to the full form here; in new-mixture mode "-1"
    // stands for no source.
    return Mode == TMixtureCreation::NewBatch ? FullFeedStuffId(cboFeedMixture->currentText()) : u"-1"_s;
}

void TAddFeedMixtureDlg::btnOkClick()
{
    if (Mode == TMixtureCreation::NewMixture) {
        // the id's code part holds four digits: anything else would create a wrong mixture or none
        int code = 0;
        // The parse comes first, so code is compared only when the text was a number. A refused
        // value keeps the dialog open with the field focused. A batch skips the test, as its code
        // field is disabled and empty.
        if (!TryTextToInt(edtFeedCode->text(), code) || code < 1 || code > kMaxFeedCode) {
            ShowRangeMessage(edtFeedCode->text(), u"Kod nr"_s, 1, kMaxFeedCode, QMetaType::Int);
            edtFeedCode->setFocus();
            return;
        }
    }
    accept();
}

} // namespace registers
