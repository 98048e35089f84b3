/*
 * Edits breed settings per breed and sex, and keeps named copies of them in a second database. The
 * dialog hands its work to TRasEditor, which keeps edits, added rows and loaded sets under one
 * transaction on the herd connection, so that closing can commit or roll back the lot. TRasSets
 * works with SQL past the editor's dataset: a pending edit must be settled before a save or load,
 * and the dataset refreshed after a load. Activation comes first, since the grid's columns and the
 * sex filter both follow the editor's current tab.
 */
#include "registers/RasEdit.h"

#include "app/DBGridNew.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSource.h"
#include "platform/sql/Transaction.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::DataSetState;

namespace {

QStringList columnsOf(TSqlConnection *db, const QString &table)
{
    QStringList names;
    QSqlQuery q = db->query(u"PRAGMA table_info("_s + table + u")"_s);
    while (q.next())
        names << q.value(1).toString().toUpper();
    return names;
}



} // namespace

// ---------------------------------------------------------------------------
// TRasSets

const QString TRasSets::kReserved = u"Grundinställning"_s;

TRasSets::TRasSets(TSqlConnection *common, TSqlConnection *herd) : common_(common), herd_(herd) {}

// Names and Numbers are filled in step, so index i means the same set in both; NumberForName
// relies on that.
void TRasSets::LoadNames()
{
    Names.clear();
    Numbers.clear();
    FreeNumbers.clear();
    QSet<int> used;
    QSqlQuery q = common_->query(u"SELECT DISTINCT IDLOPNR, BENAMN FROM rv_srasinshuv ORDER BY BENAMN COLLATE SV_CI"_s);
    while (q.next()) {
        Numbers << q.value(0).toInt();
        Names << q.value(1).toString();
        used.insert(q.value(0).toInt());
    }
    for (int n = 1; n <= 99; ++n)
        if (!used.contains(n))
            FreeNumbers << n;
}

// A new name gets the lowest free number, so gaps left by deleted sets are filled: with 1, 2 and 4
// in use it gets 3. The result is -1 when the name is refused, when the user declines to replace,
// or when all 99 numbers are taken.
int TRasSets::NumberForName(const QString &name, bool &replace)
{
    replace = false;
    if (name.contains(kReserved)) {
        ShowMessageDlg(u"Namnet får inte innehålla ordet '"_s + kReserved + u"'"_s, mtError, mbOKOnly);
        return -1;
    }
    LoadNames();
    for (int i = 0; i < Names.size(); ++i) {
        if (QString::compare(Names[i], name, Qt::CaseInsensitive) == 0) {
            if (ShowMessageDlg(u"'"_s + name + u"' finns redan.\rVill du ersätta den?"_s, mtWarning, mbYesNo) != mrYes)
                return -1;
            replace = true;
            return Numbers[i];
        }
    }
    return FreeNumbers.isEmpty() ? -1 : FreeNumbers.first();
}

int TRasSets::DeleteSet(const QString &name)
{
    const QVariant number =
        common_->scalar(u"SELECT IDLOPNR FROM rv_srasinshuv WHERE BENAMN = ? COLLATE SV_CI ORDER BY IDLOPNR"_s, {name});
    if (!number.isValid() || number.isNull())
        return -1;
    platform::sql::Transaction unit(*common_);
    common_->exec(u"DELETE FROM rv_srasinsdef WHERE IDLOPNR = ?"_s, {number});
    common_->exec(u"DELETE FROM rv_srasinshuv WHERE IDLOPNR = ?"_s, {number});
    unit.commit();
    return number.toInt();
}

// The table definitions decide what a set holds: a column added to both tables is saved and loaded
// without a change here, and one that only one table has is left out.
QStringList TRasSets::SharedColumns() const
{
    const QStringList herd = columnsOf(herd_, u"rv_besrasins"_s);
    QStringList shared;
    for (const QString &c : columnsOf(common_, u"rv_srasinsdef"_s))
        if (herd.contains(c))
            shared << c;
    return shared;
}

// Reads the herd's rows over the herd connection, so edits posted in the editor's open transaction
// are included but an unposted one is not. TRasEditor::Save therefore settles the pending edit
// first.
bool TRasSets::SaveSet(const QString &name)
{
    bool replace = false;
    const int number = NumberForName(name, replace);
    // Each -1 from NumberForName ends in this message, after the one it may have shown itself. The
    // range test also stops the replacement of a set whose stored number lies outside 1 to 99.
    if (number < 1 || number > 99) {
        ShowMessageDlg(u"Kan inte spara '"_s + name + u"'. Finns\rredan eller fler än 99 st sparade!"_s, mtInformation,
                       mbOKOnly);
        return false;
    }
    try {
        const QStringList shared = SharedColumns();
        {
            platform::sql::Transaction unit(*common_);
            // the old set goes in the same unit as the new rows
            if (replace) {
                common_->exec(u"DELETE FROM rv_srasinsdef WHERE IDLOPNR = ?"_s, {number});
                common_->exec(u"DELETE FROM rv_srasinshuv WHERE IDLOPNR = ?"_s, {number});
            }
            QSqlQuery rows = herd_->query(u"SELECT "_s + shared.join(u", "_s) +
                                          u" FROM rv_besrasins ORDER BY KDRAS, KDKOEN"_s);
            while (rows.next()) {
                QStringList columns{u"IDLOPNR"_s};
                QVariantList values{number};
                for (int i = 0; i < shared.size(); ++i) {
                    // A null is left out of the INSERT, so the column takes the set table's
                    // default. A herd row with only its keys and VIFOEDVIKT filled gives four
                    // columns, IDLOPNR included, and four marks.
                    if (rows.value(i).isNull())
                        continue;
                    columns << shared[i];
                    values << rows.value(i);
                }
                QStringList marks(columns.size(), u"?"_s);
                common_->exec(u"INSERT INTO rv_srasinsdef ("_s + columns.join(u", "_s) + u") VALUES ("_s +
                                  marks.join(u", "_s) + u")"_s,
                              values);
            }
            common_->exec(u"INSERT INTO rv_srasinshuv (IDLOPNR, BENAMN) VALUES (?, ?)"_s, {number, name});
            unit.commit();
        }
    } catch (const platform::Exception &) {
        ShowMessageDlg(u"Kan inte spara '"_s + name + u"' !"_s, mtError, mbOKOnly);
        return false;
    }
    return true;
}

// Updates the herd's rows one by one on the connection that carries the editor's transaction. The
// dataset is not told, so the caller has to refresh it. The result is true once the name is found,
// even if no row had a value to copy.
bool TRasSets::LoadSet(const QString &name)
{
    const QVariant number = common_->scalar(u"SELECT IDLOPNR FROM rv_srasinshuv WHERE BENAMN = ?"_s, {name});
    if (!number.isValid() || number.isNull())
        return false;
    const QStringList shared = SharedColumns();
    QStringList values = shared;
    // The keys pick the row in the WHERE clause and must not be set. The SELECT puts them first,
    // which is why the values start at index 2 below.
    values.removeAll(u"KDRAS"_s);
    values.removeAll(u"KDKOEN"_s);
    QSqlQuery rows = common_->query(u"SELECT KDRAS, KDKOEN, "_s + values.join(u", "_s) +
                                        u" FROM rv_srasinsdef WHERE IDLOPNR = ? ORDER BY KDRAS, KDKOEN"_s,
                                    {number});
    while (rows.next()) {
        QStringList sets;
        QVariantList bind;
        // For VIFOEDVIKT, VIFVUXVIKT and VIKDHULL holding 42, null and 60 this builds 'VIFOEDVIKT
        // = ?, VIKDHULL = ?' and binds 42 and 60.
        for (int i = 0; i < values.size(); ++i) {
            if (rows.value(i + 2).isNull())
                continue;   // a null in the set leaves the herd's value
            sets << values[i] + u" = ?"_s;
            bind << rows.value(i + 2);
        }
        // An all-null row would otherwise give an UPDATE with an empty SET list, which is not
        // valid SQL.
        if (sets.isEmpty())
            continue;
        bind << rows.value(0) << rows.value(1);
        // set rows without a herd row change nothing
        herd_->exec(u"UPDATE rv_besrasins SET "_s + sets.join(u", "_s) + u" WHERE KDRAS = ? AND KDKOEN = ?"_s, bind);
    }
    return true;
}

// ---------------------------------------------------------------------------
// TRasEditor

TRasEditor::TRasEditor(TSqlConnection *herd, TSqlConnection *common)
    : Sets(common, herd), herd_(herd), common_(common)
{
    uteRasIns_ = std::make_unique<TUniTable>(common->database(), DbTableName(2, u"RASINS"_s));
    uteRasIns_->Name = u"uteRasIns"_s;
    uteRasIns_->SetReadOnly(true);
    uteRasIns_->SetIndexFieldNames(u"KDRAS"_s);
    uteRasIns_->SetFilter(u"KDAKTIV <> 'False'"_s);
    uteRasIns_->SetFiltered(true);
    uteRasIns_->Open();
    for (uteRasIns_->First(); !uteRasIns_->Eof(); uteRasIns_->Next())
        activeBreeds_.insert(uteRasIns_->FieldByName(u"KDRAS"_s).AsInteger());

    auto &t = *(uteBesRasIns_ = std::make_unique<TUniTable>(herd->database(), DbTableName(2, u"BESRASINS"_s)));
    t.Name = u"uteBesRasIns"_s;
    t.AddCalculatedField(u"BERASK"_s, platform::ds::FieldType::String, 5).SetDisplayLabel(u"Kort~namn"_s);
    t.AddCalculatedField(u"BERASL"_s, platform::ds::FieldType::String, 30).SetDisplayLabel(u"Långt~namn"_s);
    // 36 is room for the 5 characters, the hyphen and the 30 characters that OnCalcFields joins.
    t.AddCalculatedField(u"BENAMN"_s, platform::ds::FieldType::String, 36).SetVisible(false);
    t.SetIndexFieldNames(u"KDRAS;KDKOEN"_s);
    t.Open();
    TField &ras = t.FieldByName(u"KDRAS"_s);
    ras.SetDisplayLabel(u"Ras~nr"_s);
    ras.SetReadOnly(true);
    t.FieldByName(u"KDKOEN"_s).SetVisible(false);
    t.FieldByName(u"BERASK"_s).SetReadOnly(true);
    t.FieldByName(u"BERASL"_s).SetReadOnly(true);
    t.FieldByName(u"VIFOEDVIKT"_s).SetDisplayLabel(u"Födelse-~vikt, kg"_s);
    TField &vuxen = t.FieldByName(u"VIFVUXVIKT"_s);
    vuxen.SetDisplayLabel(u"Förväntad~vuxenvikt, kg"_s);
    vuxen.SetMinValue(0);
    vuxen.SetMaxValue(1999);
    t.FieldByName(u"VIFVUXVIK2"_s).SetDisplayLabel(u"Förväntad~vuxenvikt, kg"_s);
    TField &hull = t.FieldByName(u"VIKDHULL"_s);
    hull.SetDisplayLabel(u"Vikt/hullpoäng~kg"_s);
    hull.SetMinValue(0);
    hull.SetMaxValue(99);
    for (const char *name : {"KDHULLSTART", "KDHULLSLUT"}) {
        TField &f = t.FieldByName(QString::fromLatin1(name));
        f.SetMinValue(1);
        f.SetMaxValue(5);
        f.SetDisplayFormat(u"#0.0"_s);
    }
    t.FieldByName(u"KDHULLSTART"_s).SetDisplayLabel(u"Hull vid~kalvning"_s);
    t.FieldByName(u"KDHULLSLUT"_s).SetDisplayLabel(u"Hull vid~sinläggning"_s);
    QHash<int, QPair<QString, QString>> names;
    for (uteRasIns_->First(); !uteRasIns_->Eof(); uteRasIns_->Next())
        names.insert(uteRasIns_->FieldByName(u"KDRAS"_s).AsInteger(),
                     {uteRasIns_->FieldByName(u"BERASK"_s).AsString(), uteRasIns_->FieldByName(u"BERASL"_s).AsString()});
    // The map is captured by value, so filling the calculated fields does not move the cursor of
    // uteRasIns_. An inactive breed is not in the map and gets no names; the record filter below
    // hides it.
    t.OnCalcFields = [names](TDataSet &ds) {
        const auto it = names.find(ds.FieldByName(u"KDRAS"_s).AsInteger());
        if (it == names.end())
            return;
        ds.FieldByName(u"BERASK"_s).SetAsString(it->first);
        ds.FieldByName(u"BERASL"_s).SetAsString(it->second);
        ds.FieldByName(u"BENAMN"_s).SetAsString(it->first.trimmed() + u"-"_s + it->second);
    };
    t.OnFilterRecord = [this](TDataSet &ds, bool &accept) {
        accept = accept && activeBreeds_.contains(ds.FieldByName(u"KDRAS"_s).AsInteger());
    };
    // the rows come from the breed register: none is inserted or deleted here
    t.BeforeInsert = [](TDataSet &) { throw platform::EAbort(); };
    // AddMissingRows is not stopped by these two handlers, because it inserts with SQL on the
    // connection and not through the dataset.
    t.BeforeDelete = [](TDataSet &) { throw platform::EAbort(); };
    dsr_ = std::make_unique<TDataSource>(uteBesRasIns_.get());
}

// Ends a transaction that Close() left open. An exception leaving a destructor would terminate the
// program, so a failed rollback is swallowed.
TRasEditor::~TRasEditor()
{
    if (SqlTransactionStarted(transaction_)) {
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
    }
}

// Does its work once; a later call only reports whether the transaction is open. The transaction
// starts before AddMissingRows, so that a rollback also removes the rows added on opening. If it
// cannot start, the editor goes on without undo, and the false result makes the dialog disable its
// Cancel button.
bool TRasEditor::Activate()
{
    if (activated_)
        return TransactionStarted();
    activated_ = true;
    bool started = true;
    try {
        StartSqlTransaction(herd_, transaction_);
        Trace(u"StartTransaction(CurBesTransaction) "_s + SqlTransactionName(transaction_), TRACE_LOCATION);
    } catch (const platform::Exception &) {
        started = false;
        ShowMessageDlg(u"Ångrafunktion ej aktiverad pga ett fel!"_s, mtInformation, mbOKOnly);
    }
    AddMissingRows();
    // A KoenTab other than 1 falls back to tab 0. TabChange must come before FilterKoen, which
    // builds its filter from tab_. The column lines are dropped here; the dialog fetches them
    // again in applyTab.
    TabChange(KoenTab == 1 ? 1 : 0);
    FilterKoen();
    return started;
}

// Goes through the whole register, inactive breeds included, and inserts missing rows with only
// their keys. If breed 7 has a row for sex 1 alone, just (7, 2) is added. A repeated call adds
// nothing.
void TRasEditor::AddMissingRows()
{
    QSqlQuery breeds = common_->query(u"SELECT KDRAS FROM rv_rasins ORDER BY KDRAS"_s);
    bool added = false;
    while (breeds.next()) {
        const int ras = breeds.value(0).toInt();
        for (int koen = 1; koen <= 2; ++koen) {
            if (herd_->scalar(u"SELECT 1 FROM rv_besrasins WHERE KDRAS = ? AND KDKOEN = ?"_s, {ras, koen}).isValid())
                continue;
            herd_->exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN) VALUES (?, ?)"_s, {ras, koen});
            added = true;
        }
    }
    if (added)
        RefreshDataSet(*uteBesRasIns_, true);
}

int TRasEditor::CurrentKoen() const { return tab_ == 0 ? 2 : tab_ == 1 ? 1 : 0; }

// The required flags follow the columns shown: a required field missing from the grid would block
// the post, and the user could not fill it in. A pending edit has to be posted before the call,
// since it would otherwise be checked against the new tab's flags.
QStringList TRasEditor::TabChange(int tab)
{
    if (tab < 0)
        return {};
    tab_ = tab;
    TUniTable &t = *uteBesRasIns_;
    t.FieldByName(u"VIFOEDVIKT"_s).SetRequired(true);
    t.FieldByName(u"VIFVUXVIKT"_s).SetRequired(true);
    QStringList lines{FormatSelectedEntry(u"KDRAS"_s, 4, u"Ras~nr"_s, false, QString()),
                      // no titles of their own: the fields' labels show
                      FormatSelectedEntry(u"BERASK"_s, 5, t.FieldByName(u"BERASK"_s).DisplayLabel(), false, QString()),
                      FormatSelectedEntry(u"BERASL"_s, 30, t.FieldByName(u"BERASL"_s).DisplayLabel(), false, QString()),
                      FormatSelectedEntry(u"VIFOEDVIKT"_s, 7, u"Födelse-~vikt, kg"_s, false, QString())};
    const bool females = tab == 0;
    t.FieldByName(u"VIFVUXVIK2"_s).SetRequired(!females);
    for (const char *name : {"VIKDHULL", "KDHULLSTART", "KDHULLSLUT"})
        t.FieldByName(QString::fromLatin1(name)).SetRequired(females);
    if (females) {
        lines << FormatSelectedEntry(u"VIFVUXVIKT"_s, 11, u"Förväntad~vuxenvikt, kg"_s, false, QString())
              << FormatSelectedEntry(u"VIKDHULL"_s, 11, u"Vikt/hullpoäng~kg"_s, false, QString())
              << FormatSelectedEntry(u"KDHULLSTART"_s, 8, u"Hull vid~kalvning"_s, false, QString())
              << FormatSelectedEntry(u"KDHULLSLUT"_s, 8, u"Hull vid~sinläggning"_s, false, QString());
    } else {
        // VIFVUXVIKT is shared by both tabs: here it is the bulls' weight, and VIFVUXVIK2 the
        // steers'.
        lines << FormatSelectedEntry(u"VIFVUXVIKT"_s, 10, u"Tjurar"_s, false, u"Förväntad vuxenvikt, kg"_s)
              << FormatSelectedEntry(u"VIFVUXVIK2"_s, 10, u"Stutar"_s, false, u"Förväntad vuxenvikt, kg"_s);
    }
    return lines;
}

// The filter is 'KDKOEN=2' for tab 0 and 'KDKOEN=1' for tab 1. OnFilterRecord works beside it, so
// a row shows when its sex matches and its breed is active.
void TRasEditor::FilterKoen()
{
    SetFilterFirst(*uteBesRasIns_, u"KDKOEN="_s + QString::number(CurrentKoen()));
    SetFilteredFirst(*uteBesRasIns_, true);
    uteBesRasIns_->RefilterRecords();
    uteBesRasIns_->First();
}

// Callers treat false differently: Close and a tab change stop, so that the user can correct the
// row, while Save, Load and btnGetClick cancel the edit and go on.
bool TRasEditor::PostPending()
{
    if (uteBesRasIns_->State() == DataSetState::Browse)
        return true;
    return platform::ds::GuardDataAction([&] { uteBesRasIns_->CheckBrowseMode(); });
}

bool TRasEditor::Close(bool ok)
{
    if (!PostPending())
        return false;
    // Without an open transaction there is nothing to end: the posted edits already stand in the
    // database.
    if (!SqlTransactionStarted(transaction_))
        return true;
    const QString name = SqlTransactionName(transaction_);
    if (ok) {
        try {
            // A failed commit is shown and the dialog still closes; a transaction still open by
            // then is rolled back by the destructor.
            CommitSqlTransaction(transaction_);
            Trace(u"CommitTransaction(CurBesTransaction) "_s + name, TRACE_LOCATION);
        } catch (const platform::Exception &) {
            Trace(u"RollbackTransaction(CurBesTransaction) "_s + name + u" Exception"_s, TRACE_LOCATION);
            ShowMessageDlg(shell::ExceptionText(std::current_exception()), mtError, mbOKOnly);
        }
    } else {
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
        Trace(u"RollbackTransaction(CurBesTransaction) "_s + name + u" User"_s, TRACE_LOCATION);
    }
    return true;
}

// An edit that cannot be posted is dropped before the name is asked for, because SaveSet reads
// only posted rows. Its result is not used here, as it shows its own messages.
void TRasEditor::Save(const std::function<bool(QString &name)> &askName)
{
    if (!PostPending())
        uteBesRasIns_->Cancel();
    QString name;
    if (!askName(name))
        return;
    platform::ui::WaitCursor wait;
    Sets.SaveSet(name);
}

void TRasEditor::Load(const QString &name)
{
    if (!PostPending())
        uteBesRasIns_->Cancel();
    try {
        Sets.LoadSet(name);
    } catch (const platform::Exception &) {
        ShowMessageDlg(shell::ExceptionText(std::current_exception()), mtError, mbOKOnly);
    }
    // LoadSet writes past the dataset, so the grid needs this to show the new values. It also runs
    // after an error, as some rows may have been updated before the failure.
    RefreshDataSet(*uteBesRasIns_, true);
}

// ---------------------------------------------------------------------------
// TRasInsPickDlg

TRasInsPickDlg::TRasInsPickDlg(TRasSets &sets, QWidget *parent) : QDialog(parent), sets_(sets)
{
    setWindowTitle(u"Välj inställning"_s);
    setProperty("helpContext", 2140);
    cboName = new QComboBox(this);
    cboName->setMinimumWidth(240);
    btnOk = new QPushButton(u"OK"_s, this);
    auto *cancel = new QPushButton(u"Avbryt"_s, this);
    btnDelete = new QPushButton(u"&Radera"_s, this);
    auto *help = new QPushButton(u"&Hjälp"_s, this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, &TRasInsPickDlg::btnDeleteClick);
    connect(help, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(2140); });
    connect(cboName, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(btnOk);
    buttons->addWidget(cancel);
    buttons->addWidget(btnDelete);
    buttons->addWidget(help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cboName);
    layout->addLayout(buttons);
    LoadNames();
}

void TRasInsPickDlg::LoadNames()
{
    sets_.LoadNames();
    cboName->clear();
    cboName->addItems(sets_.Names);
    cboName->setCurrentIndex(sets_.Names.isEmpty() ? -1 : 0);
    updateButtons();
}

void TRasInsPickDlg::updateButtons()
{
    const bool selected = cboName->currentIndex() >= 0;
    btnOk->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

// The deletion is committed in the Common database at once, so Cancel in the breeds dialog does
// not bring the set back.
void TRasInsPickDlg::btnDeleteClick()
{
    const QString name = cboName->currentText();
    if (ShowMessageDlg(u"Radera '"_s + name + u"' ?"_s, mtConfirmation, mbOKCancel) != mrOk)
        return;
    if (name.contains(TRasSets::kReserved)) {
        ShowMessageDlg(u"Grundinställning får inte raderas!"_s, mtInformation, mbOKOnly);
        return;
    }
    try {
        sets_.DeleteSet(name);
    } catch (const platform::Exception &) {
        ShowMessageDlg(shell::ExceptionText(std::current_exception()), mtError, mbOKOnly);
    }
    LoadNames();
}

// ---------------------------------------------------------------------------
// TRasEditDlg

TRasEditDlg::TRasEditDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Raser"_s);
    setProperty("helpContext", 620);
    // The editor opens its tables here, but its transaction waits for the first show. That leaves
    // room for SetKoenTab in between.
    editor_ = std::make_unique<TRasEditor>(DbGlobals->CurBesConnection.get(), DbGlobals->CommonConnection.get());
    auto *box = new QGroupBox(u"Inställningar/ras"_s, this);
    tbsKoen = new QTabBar(box);
    tbsKoen->addTab(u"Hondjur"_s);
    tbsKoen->addTab(u"Handjur"_s);
    dbgBesRasIns = new TDBGridNew(box);
    dbgBesRasIns->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    dbgBesRasIns->SetTitleLines(2);
    dbgBesRasIns->SetDataSource(&editor_->Source());
    dbgBesRasIns->SetFillLastColumn(true);
    dbgBesRasIns->OnCalcTitleAttributes = [](platform::ds::DataGrid &, TField *field, platform::ds::TitleAttributes &a) {
        a.Alignment = (field ? field->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(tbsKoen);
    boxLayout->addWidget(dbgBesRasIns);
    // hidden at creation; their clicks only apply the sex filter again
    auto *rbnAktuella = new QRadioButton(u"A&ktuella raser"_s, this);
    auto *rbnAlla = new QRadioButton(u"&Alla raser"_s, this);
    rbnAktuella->setVisible(false);
    rbnAlla->setVisible(false);
    connect(rbnAktuella, &QRadioButton::clicked, this, [this] { editor_->FilterKoen(); });
    connect(rbnAlla, &QRadioButton::clicked, this, [this] { editor_->FilterKoen(); });

    btnOk = new QPushButton(u"OK"_s, this);
    btnCancel = new QPushButton(u"Avbryt"_s, this);
    auto *help = new QPushButton(u"&Hjälp"_s, this);
    btnSave = new QPushButton(u"S&para..."_s, this);
    btnGet = new QPushButton(u"Hä&mta..."_s, this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(620); });
    connect(btnSave, &QPushButton::clicked, this, &TRasEditDlg::btnSaveClick);
    connect(btnGet, &QPushButton::clicked, this, &TRasEditDlg::btnGetClick);
    // The signal arrives after the tab bar has switched, while editor_->Tab() still gives the old
    // tab. If the edit cannot be posted, the bar is set back to that tab, and applyingTab_ keeps
    // the signal this causes from starting the same work again.
    connect(tbsKoen, &QTabBar::currentChanged, this, [this](int tab) {
        if (applyingTab_)
            return;
        if (!editor_->PostPending()) {
            applyingTab_ = true;
            tbsKoen->setCurrentIndex(editor_->Tab());
            applyingTab_ = false;
            return;
        }
        applyTab(tab);
    });
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnGet);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    resize(760, 420);
}

TRasEditDlg::~TRasEditDlg() = default;

void TRasEditDlg::applyTab(int tab)
{
    dbgBesRasIns->SetSelected(editor_->TabChange(tab));
    editor_->FilterKoen();
}

void TRasEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (editor_->Tab() >= 0)
        return;
    if (!editor_->Activate())
        btnCancel->setEnabled(false);
    // The signal is held back and applyTab called directly: selecting an index that is already
    // current sends no signal, and the grid would then get no columns.
    applyingTab_ = true;
    tbsKoen->setCurrentIndex(editor_->Tab());
    applyingTab_ = false;
    applyTab(editor_->Tab());
}

void TRasEditDlg::btnSaveClick()
{
    editor_->Save([this](QString &name) { return shell::AskName(this, u"Ange unikt namn"_s, 30, name); });
}

void TRasEditDlg::btnGetClick()
{
    if (!editor_->PostPending())
        editor_->BreedSettings().Cancel();
    TRasInsPickDlg picker(editor_->Sets, this);
    if (shell::ExecDialog(picker) == QDialog::Accepted)
        editor_->Load(picker.cboName->currentText());
    else
        RefreshDataSet(editor_->BreedSettings(), true);
}

// OK, Cancel, Esc and the window's close button all reach done() in QDialog, so the transaction is
// ended here whichever is used. A result other than Accepted rolls back.
void TRasEditDlg::done(int result)
{
    if (!editor_->Close(result == QDialog::Accepted))
        return;
    QDialog::done(result);
}

// Without KoenTab in io the dialog opens on tab 0. The tab has to be set before ExecDialog,
// because Activate reads it during the first show.
void InstallRasEdit()
{
    shell::RegisterDialog(shell::wnd::RasEdit, [](shell::TMainForm &f, QVariantMap &io) {
        TRasEditDlg dlg(&f);
        dlg.SetKoenTab(io.value(QStringLiteral("KoenTab"), 0).toInt());
        return shell::ExecDialog(dlg) == QDialog::Accepted ? int(shell::srOk) : int(shell::srCancel);
    });
}
