/*
 * Finds a record by a chosen key and supplies the dialog for it, with a layout helper and a common
 * way to run such dialogs. TSqlFinder does the work: SetDataSet remembers order and position,
 * SelectKey changes the order, TextChanged or Accept moves the cursor, and Finish puts the order
 * back. TSqlFindDlg forwards its widgets' events to the finder and calls Finish as it closes.
 */
#include "app/SqlFind.h"

#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
bool isQuery(const TDataSet *dataSet) { return dynamic_cast<const TUniQuery *>(dataSet) != nullptr; }
bool isOrderable(const TDataSet *dataSet)
{
    return dynamic_cast<const TUniTable *>(dataSet) || dynamic_cast<const TClientDataSet *>(dataSet);
}

TSearchDialogRunner &runner()
{
    // A local static is built at the first call, so setting a runner does not depend on the order
    // in which globals are initialised.
    static TSearchDialogRunner r;
    return r;
}
} // namespace

// --- TSqlFinder -----------------------------------------------------------------------

void TSqlFinder::SetDataSet(TDataSet &dataSet)
{
    // Just the address is kept, so the data set has to outlive its use by the finder.
    dataSet_ = &dataSet;
    finished_ = false;
    savedIndexFields_ = dataSet.IndexFieldNames();
    savedIndexName_ = dataSet.IndexName();
    FreeUniBookmark(savedKey_);
    savedRow_ = platform::ds::Bookmark();
    if (!dataSet.Active())
        return;
    // An SQL table is found again by its primary key; the others by their row.
    if (auto *table = dynamic_cast<TUniTable *>(&dataSet))
        GetUniBookmark(*table, savedKey_);
    // The row bookmark is the fallback for when no key bookmark could be taken; goBack tries them
    // in the same order.
    if (!UniBookmarkValid(savedKey_) && !dataSet.IsEmpty())
        savedRow_ = dataSet.GetBookmark();
}

void TSqlFinder::SetKeys(const QStringList &fieldLists, const QStringList &captions)
{
    fields_ = fieldLists;
    captions_ = captions;
}

void TSqlFinder::SelectKey(int index)
{
    // An index out of range, such as the -1 of a list without a current row, becomes -1, and
    // locate then finds nothing. For a query the key is still set, so it can be searched, but its
    // order stays as it is.
    key_ = index >= 0 && index < fields_.size() ? index : -1;
    if (key_ < 0 || !dataSet_ || !dataSet_->Active() || isQuery(dataSet_) || !isOrderable(dataSet_))
        return;
    if (dataSet_->IndexFieldNames() != fields_.at(key_))
        dataSet_->SetIndexFieldNames(fields_.at(key_));
}

bool TSqlFinder::locate(const QString &text, bool partial)
{
    if (key_ < 0 || !dataSet_ || !dataSet_->Active())
        return false;
    // Just the first field of the key is searched: for "Name;FormattedFeedStuffID" the text is
    // compared with Name.
    const QString field = platform::ds::SplitFieldNames(fields_.at(key_)).value(0);
    if (field.isEmpty())
        return false;
    try {
        const TField &f = dataSet_->FieldByName(field);
        const QVariant value = platform::ds::IsTextType(f.DataType()) ? QVariant(text) : TypedKeyValue(f, text);
        TLocateOptions options = CaseInsensitive ? platform::ds::loCaseInsensitive : 0;
        if (partial)
            options |= platform::ds::loPartialKey;
        return LocateKeyEx(*dataSet_, field, value, options);
    } catch (const std::exception &) {
        // a text that is no value of the key field matches nothing
        return false;
    }
}

void TSqlFinder::goBack()
{
    if (!dataSet_ || !dataSet_->Active())
        return;
    if (UniBookmarkValid(savedKey_))
        GotoUniBookmark(*dataSet_, savedKey_);
    else if (!savedRow_.IsEmpty() && dataSet_->BookmarkValid(savedRow_))
        dataSet_->GotoBookmark(savedRow_);
}

// A miss is ignored while typing, and blank text leaves the cursor where it is.
void TSqlFinder::TextChanged(const QString &text)
{
    if (!Incremental)
        return;
    const QString t = text.trimmed();
    if (!t.isEmpty())
        locate(t, true);
}

// True lets the dialog close. While searching incrementally the cursor has already moved, so
// nothing is looked up again. Otherwise the whole value must match, and a miss returns to the
// remembered record.
bool TSqlFinder::Accept(const QString &text)
{
    if (Incremental)
        return true;
    const QString t = text.trimmed();
    if (t.isEmpty() || locate(t, false))
        return true;
    goBack();
    return false;
}

// Restores the order but not the position, so a found record stays current. Further calls do
// nothing until SetDataSet runs again.
void TSqlFinder::Finish()
{
    if (finished_ || !dataSet_)
        return;
    finished_ = true;
    if (!dataSet_->Active())
        return;
    // An order set by index name on a client data set has to be restored by that name; the others
    // are restored by their field list.
    if (dynamic_cast<TClientDataSet *>(dataSet_) && !savedIndexName_.isEmpty()) {
        if (dataSet_->IndexName() != savedIndexName_)
            dataSet_->SetIndexName(savedIndexName_);
    } else if (dataSet_->IndexFieldNames() != savedIndexFields_ || !dataSet_->IndexName().isEmpty()) {
        dataSet_->SetIndexFieldNames(savedIndexFields_);
    }
}

// The widgets belong to the dialog through their parents. The button box is returned so that a
// caller can add buttons, as TSqlFindDlg does with its help button.
QDialogButtonBox *AddKeyListAndButtons(QDialog &dialog, QVBoxLayout &layout, const QString &groupTitle,
                                       QListWidget *&list, QPushButton *&ok, QPushButton *&cancel)
{
    auto *group = new QGroupBox(groupTitle, &dialog);
    auto *groupLayout = new QVBoxLayout(group);
    list = new QListWidget(group);
    groupLayout->addWidget(list);
    layout.addWidget(group);
    auto *buttons = new QDialogButtonBox(&dialog);
    ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    cancel = buttons->addButton(u"Avbryt"_s, QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout.addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// --- TSqlFindDlg --------------------------------------------------------------------------

TSqlFindDlg::TSqlFindDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"SqlFindDlg"_s);
    setWindowTitle(u"Sökning"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    SearchEdit = new QLineEdit(this);
    layout->addWidget(SearchEdit);
    QDialogButtonBox *buttons = AddKeyListAndButtons(*this, *layout, u"&Sökbegrepp"_s, KeyList, OkBtn, CancelBtn);
    HelpBtn = buttons->addButton(u"&Hjälp"_s, QDialogButtonBox::HelpRole);
    connect(HelpBtn, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(14); });
    // The key follows the list's current item, chosen by mouse or by keys.
    connect(KeyList, &QListWidget::itemClicked, this, [this] { keyClicked(); });
    // Until the first show, filling the list must not reorder the data set. A click on another row
    // can raise both signals; the second call is harmless because SelectKey sets an order just
    // when it differs.
    connect(KeyList, &QListWidget::currentRowChanged, this, [this] {
        if (activated_)
            keyClicked();
    });
    connect(SearchEdit, &QLineEdit::textEdited, this, [this](const QString &text) { finder_.TextChanged(text); });
}

TSqlFindDlg::~TSqlFindDlg() = default;

void TSqlFindDlg::SetKeys(const QStringList &fieldLists, const QStringList &captions)
{
    finder_.SetKeys(fieldLists, captions);
    KeyList->clear();
    KeyList->addItems(captions);
}

void TSqlFindDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    platform::ui::centreOnMainWindow(this);
    if (KeyList->count() > 0) {
        // Signals are blocked so that the first key is selected once, by the keyClicked call
        // below.
        const QSignalBlocker quiet(KeyList);
        KeyList->setCurrentRow(0);
    }
    activated_ = true;
    keyClicked();
}

void TSqlFindDlg::keyClicked()
{
    SearchEdit->clear();
    try {
        // SelectKey stores the key before it changes the order, so if the change fails, searching
        // goes on with the new key in the old order.
        finder_.SelectKey(KeyList->currentRow());
    } catch (const std::exception &) {
        QApplication::beep();
    }
    SearchEdit->setFocus();
}

void TSqlFindDlg::accept()
{
    if (finder_.Accept(SearchEdit->text())) {
        QDialog::accept();
        return;
    }
    QApplication::beep();
    SearchEdit->setFocus();
    SearchEdit->selectAll();
}

// OK, Cancel and the close button all pass through here, so the order is back before the caller
// continues.
void TSqlFindDlg::done(int result)
{
    finder_.Finish();
    QDialog::done(result);
}

// --- Running ------------------------------------------------------------------------------

TSearchDialogRunner SetSearchDialogRunner(TSearchDialogRunner r)
{
    // The former runner is handed back so that the caller can reinstall it later.
    TSearchDialogRunner previous = std::move(runner());
    runner() = std::move(r);
    return previous;
}

int ExecSearchDialog(QDialog &dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}
