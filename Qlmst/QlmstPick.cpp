/*
 * Keeps named templates in numbered slots spread over three tables, and runs the dialog that picks
 * or deletes one. The slot number IDLOPNR ties a template's name, header and column rows together.
 * LoadNames fills the name and free-slot lists that SlotOfName and AllocateSlot answer from, so it
 * has to run before them and again after a save or delete, which do not refresh the lists. Read,
 * Save and the delete methods work on the database itself. The dialog borrows the store by
 * reference, so the store must outlive it.
 */
#include "Qlmst/QlmstPick.h"

#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/TemplatePick.h"
#include "app/MessageDlg.h"
#include "platform/ui/MessageSeam.h"

#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {
constexpr int kPickHelp = 2130;
}

TQlmstTemplates::TQlmstTemplates(TSqlConnection *common) : common_(common) {}

void TQlmstTemplates::LoadNames()
{
    names_.clear();
    freeSlots_.clear();
    // SV_CI is not one of SQLite's built-in collations, so it must be registered on this
    // connection or the query fails.
    QSqlQuery q = common_->query(u"SELECT DISTINCT IDLOPNR, BENAMN FROM rv_sqnsthuv ORDER BY BENAMN COLLATE SV_CI"_s);
    QSet<int> used;
    while (q.next()) {
        names_.push_back({q.value(0).toInt(), q.value(1).toString()});
        used.insert(q.value(0).toInt());
    }
    // Ascending, so the first free slot is the lowest: with 1, 2 and 4 used, 3 is handed out next.
    for (int slot = 1; slot <= kTemplateSlots; ++slot)
        if (!used.contains(slot))
            freeSlots_ << slot;
}

int TQlmstTemplates::SlotOfName(const QString &name) const
{
    for (const TTemplateName &n : names_)
        if (n.Name.compare(name, Qt::CaseInsensitive) == 0)
            return n.Slot;
    return -1;
}

// A positive result is a slot to save in, -1 means the user declined to replace the template and 0
// that no slot is free. Nothing is reserved: a second new name gets the same slot until LoadNames
// has run after the save.
int TQlmstTemplates::AllocateSlot(const QString &name)
{
    const int existing = SlotOfName(name);
    if (existing > 0) {
        const int answer = ShowMessageDlg(u"'"_s + name + u"' finns redan.\rVill du ersätta den?"_s, mtWarning,
                                          mbYesNo);
        return answer == mrYes ? existing : -1;
    }
    return freeSlots_.isEmpty() ? 0 : freeSlots_.first();
}

QStringList TQlmstTemplates::TableColumns(const QString &table) const
{
    QStringList columns;
    QSqlQuery q = common_->query(u"SELECT name FROM pragma_table_info(?)"_s, {table});
    while (q.next())
        columns << q.value(0).toString().toUpper();
    return columns;
}

namespace {

// Opens no transaction itself; both callers wrap it in one so that the three tables change
// together.
void deleteSlotRows(TSqlConnection *db, int slot)
{
    for (const QString &table : {u"rv_sqnstdef"_s, u"rv_sqnstkdef"_s, u"rv_sqnsthuv"_s})
        db->exec(u"DELETE FROM "_s + table + u" WHERE IDLOPNR = ?"_s, {slot});
}

} // namespace

namespace {

// INSERT of the present values among the fields the table has.
void insertRow(TSqlConnection *db, const QString &table, const QStringList &tableColumns, const QStringList &fields,
               const QVariantMap &row, const QVariantMap &fixed)
{
    QStringList names;
    QVariantList values;
    // The fixed values come first and are not checked against the table's columns, so they must
    // exist there.
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
        names << it.key();
        values << it.value();
    }
    for (const QString &f : fields) {
        // A skipped field is left out of the INSERT altogether, so the column takes its default in
        // the table.
        if (!tableColumns.contains(f) || fixed.contains(f) || IsNull(row, f))
            continue;
        names << f;
        values << row.value(f);
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << u"?"_s;
    db->exec(u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')',
             values);
}

} // namespace

void TQlmstTemplates::Save(int slot, const QString &name, const QVariantMap &header,
                           const QVector<QVariantMap> &columns)
{
    // Deleting and inserting share one transaction, so a failed insert brings the replaced
    // template back.
    RunInTransaction(common_, [&] {
        deleteSlotRows(common_, slot);
        QStringList headerFields = SnapshotHeaderFields();
        insertRow(common_, u"rv_sqnstdef"_s, TableColumns(u"rv_sqnstdef"_s), headerFields, header,
                  {{u"IDLOPNR"_s, slot}});
        const QStringList columnTable = TableColumns(u"rv_sqnstkdef"_s);
        QStringList columnFields = SnapshotColumnFields();
        for (const QVariantMap &c : columns)
            insertRow(common_, u"rv_sqnstkdef"_s, columnTable, columnFields, c,
                      {{u"IDLOPNR"_s, slot}, {u"IDQLMSTK"_s, c.value(u"IDQLMSTK"_s)}});
        // This row makes the slot exist for LoadNames and Read, which both look it up in
        // rv_sqnsthuv.
        common_->exec(u"INSERT INTO rv_sqnsthuv (IDLOPNR, BENAMN) VALUES (?, ?)"_s, {slot, name});
    });
}

bool TQlmstTemplates::Read(int slot, QVariantMap &header, QVector<QVariantMap> &columns) const
{
    // On false the two output arguments are left untouched.
    if (!common_->scalar(u"SELECT 1 FROM rv_sqnsthuv WHERE IDLOPNR = ?"_s, {slot}).isValid())
        return false;
    const QVector<QVariantMap> h = SelectRows(common_, u"SELECT * FROM rv_sqnstdef WHERE IDLOPNR = ?"_s, {slot});
    // A template with a name row but no definition row still reads as found, with an empty header.
    header = h.isEmpty() ? QVariantMap() : h.first();
    columns = SelectRows(common_, u"SELECT * FROM rv_sqnstkdef WHERE IDLOPNR = ? ORDER BY IDQLMSTK"_s, {slot});
    return true;
}

void TQlmstTemplates::DeleteSlot(int slot)
{
    RunInTransaction(common_, [&] { deleteSlotRows(common_, slot); });
}

int TQlmstTemplates::DeleteTemplate(const QString &name)
{
    // Asks the database and not the loaded names, so it works without a prior LoadNames.
    const QVariant slot = common_->scalar(u"SELECT IDLOPNR FROM rv_sqnsthuv WHERE BENAMN = ?"_s, {name});
    if (!slot.isValid() || slot.isNull())
        return -1;
    DeleteSlot(slot.toInt());
    return slot.toInt();
}

// ---- The picker ------------------------------------------------------------------

TQlmstPickDlg::TQlmstPickDlg(TQlmstTemplates &store, QWidget *parent) : QDialog(parent), store_(store)
{
    const TTemplatePickWidgets w =
        BuildTemplatePick(this, u"QlmstPickDlg"_s, u"Välj quelmirastat"_s, kPickHelp, u"gbxQlmstName"_s);
    cboName_ = w.Names;
    ok_ = w.Ok;
    delete_ = w.Delete;
    connect(delete_, &QPushButton::clicked, this, [this] { deleteClick(); });
    connect(cboName_, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
    // Comes last because filling the names and updating the buttons need the three widget pointers
    // set above.
    LoadNames();
}

void TQlmstPickDlg::LoadNames()
{
    store_.LoadNames();
    FillTemplateNames(cboName_, store_.Names());
    // Called outright because refilling the box need not change its index, and then no signal
    // would update the buttons.
    updateButtons();
}

QString TQlmstPickDlg::ChosenName() const { return cboName_->currentIndex() >= 0 ? cboName_->currentText() : QString(); }

int TQlmstPickDlg::ChosenSlot() const
{
    // Slots are numbered from 1, so 0 can stand for no selection; deleteClick relies on that.
    return cboName_->currentIndex() >= 0 ? cboName_->currentData().toInt() : 0;
}

void TQlmstPickDlg::updateButtons()
{
    UpdateTemplatePickButtons({cboName_, ok_, delete_});
}

void TQlmstPickDlg::deleteClick()
{
    const int slot = ChosenSlot();
    if (slot > 0)
        store_.DeleteSlot(slot);
    // Reloads the store and the box together, so the freed slot and the shorter list show at once.
    LoadNames();
}

} // namespace qlmst
