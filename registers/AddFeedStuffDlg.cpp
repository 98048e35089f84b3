#include "registers/AddFeedStuffDlg.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/shell/HelpViewer.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "registers/FeedStuffGridSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {

const QString kFormatted = u"FormattedFeedStuffID"_s;

void showShortId(Field *f)
{
    if (f)
        f->OnGetText = [](Field &field, QString &text, bool) {
            try {
                text = ShortFeedStuffId(field.AsString());
            } catch (...) {
                text = field.AsString();
            }
        };
}

const char *const kModeCaptions[3] = {"NorFor svenska %1fodermedel", "NorFor kompletta %1fodermedel",
                                      "NorFor alla %1fodermedel"};

} // namespace

// ---- the NorFor side -------------------------------------------------------------

TNorForPickerDlg::TNorForPickerDlg(QWidget *owner, TNorForData &norFor, bool accessKeys)
    : QDialog(owner), nf_(norFor), accessKeys_(accessKeys)
{
    if (!nf_.cdsFeedGroup.Active())
        nf_.OpenBasicData();
    if (!nf_.cdsNorForFeedStuffs.Active())
        nf_.LoadNorForFeedStuffs(true);
    if (nf_.cdsFeedGroup.Active()) {
        CloneClientCursor(nf_.cdsFeedGroup, cdsFeedGroup, true);
        cdsFeedGroup.SetIndexFieldNames(u"FeedGroupID"_s);
    }
    if (nf_.cdsNorForFeedStuffs.Active()) {
        CloneClientCursor(nf_.cdsNorForFeedStuffs, cdsNorForFeedStuff, true);
        cdsNorForFeedStuff.OnFilterRecord = nullptr;
        cdsNorForFeedStuff.SetIndexFieldNames(kFormatted);
        showShortId(cdsNorForFeedStuff.FindField(kFormatted));
    }
    dsrNorForFeedStuff.SetDataSet(&cdsNorForFeedStuff);
    cdsNorForFeedStuff.AfterScroll = [this](DataSet &) { norForScrolled(); };

    dbgNorFor = new TDBGridNew(this);
    dbgNorFor->setObjectName(u"dbgNorFor"_s);
    dbgNorFor->SetDataSource(&dsrNorForFeedStuff);
    dbgNorFor->SetSelected({u"FormattedFeedStuffID\t10\tId\tT\t"_s, u"Name\t40\tNamn\tT\t"_s});
    dbgNorFor->SetReadOnly(true);
    dbgNorFor->SetRowSelect(true);
    dbgNorFor->SetShowIndicator(false);
    dbgNorFor->SetScrollBars(TDBGridNew::TScrollStyle::Vertical);

    cboFeedGroup = new QComboBox(this);
    cboFeedGroup->addItem(u"Alla"_s, 0);
    if (cdsFeedGroup.Active())
        for (cdsFeedGroup.First(); !cdsFeedGroup.Eof(); cdsFeedGroup.Next())
            cboFeedGroup->addItem(cdsFeedGroup.FieldByName(u"FeedGroupID"_s).AsString() + u" - "_s +
                                      cdsFeedGroup.FieldByName(u"Name"_s).AsString(),
                                  cdsFeedGroup.FieldByName(u"FeedGroupID"_s).AsInteger());
    cboFeedGroup->setCurrentIndex(0);
    connect(cboFeedGroup, &QComboBox::activated, this, [this](int) { cboFeedGroupClick(true); });
    grpNorFor = new QGroupBox(this);
}

QWidget *TNorForPickerDlg::buildSearchBox(int nameLength)
{
    auto *box = new QGroupBox(u"S&ök"_s, this);
    auto *row = new QHBoxLayout(box);
    edtFindNumber = new TDigitEdit(8, true, box);
    edtFindNumber->setObjectName(u"edtFindNumber"_s);
    edtFindName = new QLineEdit(box);
    edtFindName->setObjectName(u"edtFindName"_s);
    edtFindName->setMaxLength(nameLength);
    edtFindNumber->setMaximumWidth(90);
    row->addWidget(edtFindNumber);
    row->addWidget(edtFindName, 1);
    connect(edtFindNumber, &QLineEdit::textEdited, this, [this] { edtFindNumberChange(); });
    connect(edtFindName, &QLineEdit::textEdited, this, [this] { edtFindNameChange(); });
    return box;
}

QWidget *TNorForPickerDlg::buildModeButtons()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const QString captions[3] = {u"Svenska"_s, u"Kompletta"_s, u"Alla"_s};
    for (int i = 0; i < 3; ++i) {
        btnMode[i] = new QRadioButton(accessKeys_ ? u"&"_s + captions[i] : captions[i], box);
        row->addWidget(btnMode[i]);
        connect(btnMode[i], &QRadioButton::clicked, this, [this, i] {
            SetMode(i + 1);
            edtFindNumber->setFocus();
            edtFindNumber->selectAll();
        });
    }
    btnMode[0]->setChecked(true);
    return box;
}

int TNorForPickerDlg::ChosenGroupId() const
{
    return cboFeedGroup->currentIndex() > 0 ? cboFeedGroup->currentData().toInt() : 0;
}

void TNorForPickerDlg::SetMode(int mode)
{
    mode_ = mode;
    if (mode >= 1 && mode <= 3 && btnMode[mode - 1])
        btnMode[mode - 1]->setChecked(true);
    if (cdsNorForFeedStuff.Active())
        cdsNorForFeedStuff.SetIndexFieldNames(kFormatted);
    if (mode >= 1 && mode <= 3)
        grpNorFor->setTitle(QString::fromUtf8(kModeCaptions[mode - 1]).arg(accessKeys_ ? u"&"_s : QString()));
    const QString number = edtFindNumber ? edtFindNumber->text() : QString();
    cboFeedGroupClick(false);
    if (edtFindNumber && !number.isEmpty()) {
        edtFindNumber->setText(number);
        edtFindNumberChange();
    } else if (edtFindName && !edtFindName->text().isEmpty()) {
        edtFindNameChange();
    }
    modeChanged();
}

void TNorForPickerDlg::cboFeedGroupClick(bool fromCombo)
{
    if (edtFindNumber)
        edtFindNumber->clear();
    const int group = ChosenGroupId();
    if (edtFindNumber)
        edtFindNumber->setMaxLength(group > 0 ? 4 : 8);
    if (cdsNorForFeedStuff.Active()) {
        const QString filter = RegionModeFilter(mode_, group);
        dsrNorForFeedStuff.SetEnabled(false);
        cdsNorForFeedStuff.SetFiltered(false);
        cdsNorForFeedStuff.SetFilter(filter);
        cdsNorForFeedStuff.SetFiltered(!filter.isEmpty());
        cdsNorForFeedStuff.First();
        if (!cdsNorForFeedStuff.IsEmpty())
            dsrNorForFeedStuff.SetEnabled(true);
    }
    norForScrolled();
    if (fromCombo && edtFindNumber)
        edtFindNumber->setFocus();
}

void TNorForPickerDlg::edtFindNumberChange()
{
    if (searching_ || !cdsNorForFeedStuff.Active())
        return;
    searching_ = true;
    try {
        const QString typed = edtFindNumber->text();
        if (!typed.isEmpty()) {
            if (ChosenGroupId() == 0) {
                cdsNorForFeedStuff.SetIndexFieldNames(kFormatted);
                cdsNorForFeedStuff.Locate(kFormatted, FormatFieldsByMasks(typed, u"000-0000-000"_s, u"-"_s),
                                          platform::ds::loNearest);
            } else if (const int code = TypedNumber(typed); code >= 0) {
                cdsNorForFeedStuff.SetIndexFieldNames(u"FeedCode"_s);
                cdsNorForFeedStuff.Locate(u"FeedCode"_s, code, platform::ds::loNearest);
            }
        }
    } catch (...) {
        // a search that fails leaves the list where it is
    }
    if (edtFindName)
        edtFindName->clear();
    searching_ = false;
}

void TNorForPickerDlg::edtFindNameChange()
{
    if (searching_ || !cdsNorForFeedStuff.Active())
        return;
    searching_ = true;
    try {
        cdsNorForFeedStuff.SetIndexFieldNames(u"Name"_s);
        cdsNorForFeedStuff.Locate(u"Name"_s, edtFindName->text(), platform::ds::loNearest);
    } catch (...) {
    }
    if (edtFindNumber)
        edtFindNumber->clear();
    searching_ = false;
}

// ---- "Lägg till fodermedel" -----------------------------------------------------------

TAddHerdFeedStuffDlg::TAddHerdFeedStuffDlg(QWidget *owner, TNorForData &norFor) : TNorForPickerDlg(owner, norFor, true)
{
    setObjectName(u"AddHerdFeedStuffDlg"_s);
    setWindowTitle(u"Lägg till fodermedel"_s);
    setProperty("helpContext", 890);
    edtFindNumber = nullptr;
    QWidget *search = buildSearchBox(50);
    auto *groupRow = new QVBoxLayout(grpNorFor);
    groupRow->addWidget(cboFeedGroup);
    groupRow->addWidget(dbgNorFor, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Avbryt"_s);
    buttons->button(QDialogButtonBox::Help)->setText(u"&Hjälp"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { shell::ShowHelp(shell::HelpContextOf(this)); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(grpNorFor, 1);
    layout->addWidget(buildModeButtons());
    layout->addWidget(buttons);
    dbgNorFor->OnDblClick = [this](DataGrid &) { accept(); };
    resize(520, 480);
    SetMode(1);
    OkButton->setEnabled(true);
}

QString TAddHerdFeedStuffDlg::SelectedFeedStuffId() const
{
    const ClientDataSet &l = cdsNorForFeedStuff;
    return l.Active() && !l.IsEmpty() ? l.FieldByName(kFormatted).AsString() : QString();
}

QString TAddHerdFeedStuffDlg::SelectedFeedStuffName() const
{
    const ClientDataSet &l = cdsNorForFeedStuff;
    return l.Active() && !l.IsEmpty() ? l.FieldByName(u"Name"_s).AsString() : QString();
}

// ---- "Besättningens fodermedel " ---------------------------------------------------------

TSelectHerdFeedStuffDlg::TSelectHerdFeedStuffDlg(QWidget *owner, TNorForData &norFor)
    : TNorForPickerDlg(owner, norFor, false)
{
    setObjectName(u"SelectHerdFeedStuffDlg"_s);
    setWindowTitle(u"Besättningens fodermedel "_s);
    setProperty("helpContext", 75);
    fillHerdList();

    dbgHerd = new TDBGridNew(this);
    dbgHerd->setObjectName(u"dbgHerd"_s);
    dbgHerd->SetDataSource(&dsrTempHerdFeedStuff);
    dbgHerd->SetSelected({u"FormattedFeedStuffID\t12\tId\tT\t"_s, u"Name\t30\tNamn\tT\t"_s});
    dbgHerd->SetReadOnly(true);
    dbgHerd->SetRowSelect(true);
    dbgHerd->SetShowIndicator(false);
    dbgHerd->SetScrollBars(TDBGridNew::TScrollStyle::Vertical);

    auto *view = new QGroupBox(u"Visa"_s, this);
    auto *viewRow = new QHBoxLayout(view);
    rdgAll = new QRadioButton(u"&Alla fodermedel"_s, view);
    rdgSelected = new QRadioButton(u"&Utvalda fodermedel"_s, view);
    viewRow->addWidget(rdgAll);
    viewRow->addWidget(rdgSelected);
    connect(rdgAll, &QRadioButton::clicked, this, [this] { rdgFilterClick(0); });
    connect(rdgSelected, &QRadioButton::clicked, this, [this] { rdgFilterClick(1); });

    grpHerd = new QGroupBox(u"Besättningens aktuella fodermedel"_s, this);
    auto *herdBox = new QVBoxLayout(grpHerd);
    herdBox->addWidget(dbgHerd);

    auto *middle = new QVBoxLayout;
    sbnInclude = new QPushButton(u"<"_s, this);
    sbnExclude = new QPushButton(u">"_s, this);
    sbnExcludeAll = new QPushButton(u">>"_s, this);
    for (QPushButton *b : {sbnInclude, sbnExclude, sbnExcludeAll}) {
        b->setMaximumWidth(40);
        b->setEnabled(false);
        b->setAutoDefault(false);
    }
    middle->addStretch();
    middle->addWidget(sbnInclude);
    middle->addWidget(sbnExclude);
    middle->addWidget(sbnExcludeAll);
    middle->addStretch();
    connect(sbnInclude, &QPushButton::clicked, this, [this] { sbnIncludeClick(); });
    connect(sbnExclude, &QPushButton::clicked, this, [this] { sbnExcludeClick(); });
    connect(sbnExcludeAll, &QPushButton::clicked, this, [this] { sbnExcludeAllClick(); });

    QWidget *search = buildSearchBox(25);
    auto *norForBox = new QVBoxLayout(grpNorFor);
    norForBox->addWidget(cboFeedGroup);
    norForBox->addWidget(dbgNorFor, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(view);
    left->addWidget(grpHerd, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(search);
    right->addWidget(grpNorFor, 1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(middle);
    columns->addLayout(right, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Avbryt"_s);
    buttons->button(QDialogButtonBox::Help)->setText(u"&Hjälp"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { shell::ShowHelp(shell::HelpContextOf(this)); });
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(buildModeButtons());
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    resize(820, 520);

    // keys, double clicks and drag and drop between the lists
    for (TDBGridNew *g : {dbgHerd, dbgNorFor}) {
        g->installEventFilter(this);
        g->OnMouseDown = [this](DataGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            if (doubleClick_)
                doubleClick_ = false;
            else if (button == Qt::LeftButton)
                grid.BeginDrag(false);
        };
        g->OnDragOver = [this](DataGrid &grid, QObject *source, int, int, bool &accept) {
            accept = DragAccepted(grid, source);
        };
        g->OnDragDrop = [this](DataGrid &grid, QObject *source, int, int) { DragDropped(grid, source); };
    }
    edtFindName->installEventFilter(this);
    dbgNorFor->OnDblClick = [this](DataGrid &) { sbnIncludeClick(); };
    dbgHerd->OnDblClick = [this](DataGrid &) {
        doubleClick_ = true;
        sbnExcludeClick();
    };
    cdsTempHerdFeedStuff.AfterScroll = [this](DataSet &) { UpdateButtons(); };

    rdgAll->setChecked(true);
    SetListFilter(u"InUse<>16384"_s, u"Besättningens aktuella fodermedel"_s);
    SetMode(1);
    for (QPushButton *b : {sbnInclude, sbnExclude, sbnExcludeAll})
        b->setEnabled(false);
}

void TSelectHerdFeedStuffDlg::fillHerdList()
{
    ClientDataSet &t = cdsTempHerdFeedStuff;
    t.AddField(u"FeedStuffID"_s, FieldType::Integer);
    t.AddField(kFormatted, FieldType::String, 12);
    t.AddField(u"Name"_s, FieldType::String, 50);
    t.AddField(u"InUse"_s, FieldType::Integer);
    t.AddField(u"FeedGroupID"_s, FieldType::Integer);
    t.AddField(u"FeedCode"_s, FieldType::Integer);
    t.AddField(u"FeedTypeID"_s, FieldType::Integer);
    t.AddField(u"SequenceNumber"_s, FieldType::Integer);
    t.AddField(u"FullFormattedFeedStuffID"_s, FieldType::String, 12);
    // the herd table's filter may test the particle size
    t.AddField(u"PS"_s, FieldType::Float);
    t.CreateDataSet();
    t.SetIndexFieldNames(kFormatted);
    showShortId(t.FindField(kFormatted));
    ClientDataSet &records = nf_.cdsHerdFeedStuff;
    if (records.Active()) {
        ClientDataSet rows;
        CloneClientCursor(records, rows, true);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QVariant id = rows.FieldByName(u"FeedStuffID"_s).Value();
            QVariant inUse, ps;
            if (nf_.cdsHerdFeedStuffs.Active()) {
                inUse = nf_.cdsHerdFeedStuffs.Lookup(u"FeedStuffID"_s, id, u"InUse"_s);
                if (nf_.cdsHerdFeedStuffs.FindField(u"PS"_s))
                    ps = nf_.cdsHerdFeedStuffs.Lookup(u"FeedStuffID"_s, id, u"PS"_s);
            }
            const QString formatted = rows.FieldByName(kFormatted).AsString();
            t.AppendRecord({id, formatted, rows.FieldByName(u"Name"_s).Value(), inUse.isValid() ? inUse : QVariant(),
                            rows.FieldByName(u"FeedGroupID"_s).Value(), rows.FieldByName(u"FeedCode"_s).Value(),
                            rows.FindField(u"FeedTypeID"_s) ? rows.FieldByName(u"FeedTypeID"_s).Value() : QVariant(),
                            rows.FindField(u"SequenceNumber"_s) ? rows.FieldByName(u"SequenceNumber"_s).Value()
                                                                : QVariant(),
                            formatted, ps.isValid() ? ps : QVariant()});
        }
    }
    t.First();
    CloneClientCursor(t, allHerdRows_, true);
    dsrTempHerdFeedStuff.SetDataSet(&t);
    t.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        if (!rdgSelected || !rdgSelected->isChecked() || !SelectionRecordFilter)
            return;
        SelectionRecordFilter(ds, accept);
        if (ds.FieldByName(u"SequenceNumber"_s).IsNull())
            accept = true;
    };
}

void TSelectHerdFeedStuffDlg::SetListFilter(const QString &filter, const QString &caption)
{
    ClientDataSet &t = cdsTempHerdFeedStuff;
    t.SetFiltered(false);
    t.SetFilter(filter);
    grpHerd->setTitle(caption);
    t.SetFiltered(true);
    t.First();
    UpdateButtons();
}

void TSelectHerdFeedStuffDlg::rdgFilterClick(int item)
{
    if (item == 0) {
        rdgAll->setChecked(true);
        SetListFilter(u"InUse<>16384"_s, u"Besättningens aktuella fodermedel"_s);
    } else {
        rdgSelected->setChecked(true);
        SetListFilter(SelectionFilter, SelectionCaption);
    }
}

void TSelectHerdFeedStuffDlg::FormActivate()
{
    if (activated_)
        return;
    rdgFilterClick(1);
    activated_ = true;
    UpdateButtons();
}

void TSelectHerdFeedStuffDlg::showEvent(QShowEvent *e)
{
    TNorForPickerDlg::showEvent(e);
    FormActivate();
}

void TSelectHerdFeedStuffDlg::UpdateButtons()
{
    if (!sbnInclude)
        return;
    sbnInclude->setEnabled(cdsNorForFeedStuff.Active() && !cdsNorForFeedStuff.IsEmpty());
    ClientDataSet &t = cdsTempHerdFeedStuff;
    const bool herdRows = t.Active() && !t.IsEmpty();
    sbnExclude->setEnabled(herdRows);
    bool removable = herdRows && activated_;
    if (removable) {
        ClientDataSet shown;
        CloneClientCursor(t, shown, false);
        shown.OnFilterRecord = t.OnFilterRecord;
        shown.SetFilter(t.Filter());
        shown.SetFiltered(t.Filtered());
        for (shown.First(); !shown.Eof() && removable; shown.Next()) {
            const qint64 inUse = shown.FieldByName(u"InUse"_s).AsLargeInt();
            removable = UsageAllowsRemoval(inUse);
        }
    }
    sbnExcludeAll->setEnabled(removable);
}

void TSelectHerdFeedStuffDlg::sbnIncludeClick()
{
    ClientDataSet &n = cdsNorForFeedStuff;
    if (!n.Active() || n.IsEmpty())
        return;
    const QString id = n.FieldByName(kFormatted).AsString();
    if (allHerdRows_.Locate(u"FullFormattedFeedStuffID"_s, id))
        return;
    cdsTempHerdFeedStuff.AppendRecord({QVariant(), id, n.FieldByName(u"Name"_s).Value(), 0,
                                       n.FieldByName(u"FeedGroupID"_s).Value(), n.FieldByName(u"FeedCode"_s).Value(),
                                       n.FieldByName(u"FeedTypeID"_s).Value(), QVariant(), id,
                                       n.FindField(u"PS"_s) ? n.FieldByName(u"PS"_s).Value() : QVariant()});
    if (ExcludeList.contains(id))
        ExcludeList.removeAll(id);
    else
        IncludeList << id;
    UpdateButtons();
}

void TSelectHerdFeedStuffDlg::excludeCurrent()
{
    ClientDataSet &t = cdsTempHerdFeedStuff;
    const QString full = t.FieldByName(u"FullFormattedFeedStuffID"_s).AsString();
    if (IncludeList.contains(full))
        IncludeList.removeAll(full);
    else
        ExcludeList << full;
    t.Delete();
}

void TSelectHerdFeedStuffDlg::sbnExcludeClick()
{
    ClientDataSet &t = cdsTempHerdFeedStuff;
    if (!t.Active() || t.IsEmpty())
        return;
    if (!nf_.CanChangeFeedStuff(t.FieldByName(u"FeedStuffID"_s).Value(), 5))
        return;
    excludeCurrent();
    UpdateButtons();
}

void TSelectHerdFeedStuffDlg::sbnExcludeAllClick()
{
    ClientDataSet &t = cdsTempHerdFeedStuff;
    t.DisableControls();
    for (t.First(); t.Active() && !t.IsEmpty();)
        excludeCurrent();
    t.EnableControls();
    UpdateButtons();
}

bool TSelectHerdFeedStuffDlg::DragAccepted(DataGrid &target, QObject *source)
{
    if (doubleClick_) {
        // the drag that a double click started is refused
        doubleClick_ = false;
        target.CancelDrag();
        if (auto *grid = qobject_cast<DataGrid *>(source))
            grid->CancelDrag();
        return false;
    }
    return (&target == dbgHerd && source == dbgNorFor) || (&target == dbgNorFor && source == dbgHerd);
}

void TSelectHerdFeedStuffDlg::DragDropped(DataGrid &target, QObject *source)
{
    if (&target == dbgHerd && source == dbgNorFor)
        sbnIncludeClick();
    else if (&target == dbgNorFor && source == dbgHerd)
        sbnExcludeClick();
}

bool TSelectHerdFeedStuffDlg::eventFilter(QObject *watched, QEvent *event)
{
    const bool herdSide = watched == dbgHerd || watched == dbgHerd->viewport();
    const bool norForSide = watched == dbgNorFor || watched == dbgNorFor->viewport();
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (norForSide || watched == edtFindName) {
                sbnIncludeClick();
                return true;
            }
            if (herdSide) {
                sbnExcludeClick();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return TNorForPickerDlg::eventFilter(watched, event);
}

} // namespace registers
