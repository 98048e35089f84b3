#include "Udf/UdfPick.h"

#include "Qlmst/QlmstPropagate.h"
#include "Udf/UdfDerived.h"
#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/MessageSeam.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace udf {

using qlmst::RunInTransaction;
using qlmst::SelectRows;

namespace {

constexpr int kPickHelp = 1330;

const QStringList kTemplateTables = {u"rv_sudfkdef"_s, u"rv_sudfdef"_s, u"rv_sudfhuv"_s};

QStringList tableColumns(TSqlConnection *db, const QString &table)
{
    QStringList columns;
    QSqlQuery q = db->query(u"SELECT name FROM pragma_table_info(?)"_s, {table});
    while (q.next())
        columns << q.value(0).toString().toUpper();
    return columns;
}

// INSERT of the fixed values and of the row's present values the table has.
void insertPresent(TSqlConnection *db, const QString &table, const QVariantMap &row, const QVariantMap &fixed)
{
    QStringList names, marks;
    QVariantList values;
    auto add = [&](const QString &f, const QVariant &v) {
        names << f;
        marks << u"?"_s;
        values << v;
    };
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it)
        add(it.key(), it.value());
    for (const QString &f : tableColumns(db, table))
        if (!fixed.contains(f) && !IsNull(row, f))
            add(f, row.value(f));
    db->exec(u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')',
             values);
}

} // namespace

TUdfTemplates::TUdfTemplates(TSqlConnection *common) : common_(common) {}

void TUdfTemplates::SetBasis(int basis)
{
    basis_ = basis;
    LoadNames();
}

void TUdfTemplates::LoadNames()
{
    names_.clear();
    freeSlots_.clear();
    QSqlQuery q = common_->query(
        u"SELECT DISTINCT IDLOPNR, BENAMN FROM rv_sudfhuv WHERE KDUDFTYP = ? ORDER BY BENAMN COLLATE SV_CI"_s, {basis_});
    QSet<int> used;
    while (q.next()) {
        names_.push_back({q.value(0).toInt(), q.value(1).toString()});
        used.insert(q.value(0).toInt());
    }
    for (int slot = LowestSlot(); slot <= HighestSlot(); ++slot)
        if (!used.contains(slot))
            freeSlots_ << slot;
}

int TUdfTemplates::SlotOfName(const QString &name) const
{
    for (const TUdfTemplateName &n : names_)
        if (n.Name.compare(name, Qt::CaseInsensitive) == 0)
            return n.Slot;
    return -1;
}

int TUdfTemplates::AllocateSlot(const QString &name)
{
    const int existing = SlotOfName(name);
    if (existing > 0)
        return ShowMessageDlg(u"'"_s + name + u"' finns redan.\rVill du ersätta den?"_s, mtWarning, mbYesNo) == mrYes
                   ? existing
                   : -1;
    return freeSlots_.isEmpty() ? 0 : freeSlots_.first();
}

void TUdfTemplates::Save(int slot, const QString &name, const QVariantMap &header,
                         const QVector<QVariantMap> &intervals)
{
    RunInTransaction(common_, [&] {
        // the replaced template of another slot (another spelling of the name) goes too
        const int replaced = SlotOfName(name);
        for (const QString &t : kTemplateTables) {
            common_->exec(u"DELETE FROM "_s + t + u" WHERE IDLOPNR = ?"_s, {slot});
            if (replaced > 0 && replaced != slot)
                common_->exec(u"DELETE FROM "_s + t + u" WHERE IDLOPNR = ?"_s, {replaced});
        }
        insertPresent(common_, u"rv_sudfdef"_s, header, {{u"IDLOPNR"_s, slot}});
        for (const QVariantMap &row : intervals)
            insertPresent(common_, u"rv_sudfkdef"_s, row,
                          {{u"IDLOPNR"_s, slot}, {u"IDUDFSTK"_s, row.value(u"IDUDFSTK"_s)}});
        common_->exec(u"INSERT INTO rv_sudfhuv (IDLOPNR, BENAMN, KDUDFTYP) VALUES (?, ?, ?)"_s, {slot, name, basis_});
    });
    LoadNames();
}

bool TUdfTemplates::Read(const QString &name, QVariantMap &header, QVector<QVariantMap> &intervals) const
{
    const int slot = SlotOfName(name);
    if (slot <= 0)
        return false;
    const QVector<QVariantMap> h = SelectRows(common_, u"SELECT * FROM rv_sudfdef WHERE IDLOPNR = ?"_s, {slot});
    header = h.isEmpty() ? QVariantMap() : h.first();
    intervals = SelectRows(common_, u"SELECT * FROM rv_sudfkdef WHERE IDLOPNR = ? ORDER BY IDUDFSTK"_s, {slot});
    return true;
}

int TUdfTemplates::DeleteTemplate(const QString &name)
{
    const int slot = SlotOfName(name);
    if (slot <= 0)
        return -1;
    RunInTransaction(common_, [&] {
        for (const QString &t : kTemplateTables)
            common_->exec(u"DELETE FROM "_s + t + u" WHERE IDLOPNR = ?"_s, {slot});
    });
    return slot;
}

// ---- The picker ------------------------------------------------------------------

TUdFstPickDlg::TUdFstPickDlg(TUdfTemplates &store, QWidget *parent) : QDialog(parent), store_(store)
{
    setObjectName(u"UdFstPickDlg"_s);
    setWindowTitle(u"Välj ungdjursfoderstat"_s);
    setProperty("helpContext", kPickHelp);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    auto *groupLayout = new QVBoxLayout(group);
    cboName_ = new QComboBox(group);
    cboName_->setObjectName(u"cboName"_s);
    cboName_->setEditable(false);
    cboName_->setMinimumWidth(260);
    groupLayout->addWidget(cboName_);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    ok_ = new QPushButton(u"OK"_s, this);
    ok_->setDefault(true);
    auto *cancel = new QPushButton(u"Avbryt"_s, this);
    auto *help = new QPushButton(u"&Hjälp"_s, this);
    delete_ = new QPushButton(u"&Radera"_s, this);
    delete_->setObjectName(u"btnDelete"_s);
    for (QPushButton *b : {ok_, cancel, help, delete_})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(kPickHelp); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteClick(); });
    connect(cboName_, &QComboBox::currentIndexChanged, this, [this] { updateButtons(); });
    LoadNames();
}

void TUdFstPickDlg::LoadNames()
{
    store_.LoadNames();
    cboName_->clear();
    for (const TUdfTemplateName &n : store_.Names())
        cboName_->addItem(n.Name, n.Slot);
    cboName_->setCurrentIndex(cboName_->count() > 0 ? 0 : -1);
    updateButtons();
}

QString TUdFstPickDlg::ChosenName() const { return cboName_->currentIndex() >= 0 ? cboName_->currentText() : QString(); }

void TUdFstPickDlg::updateButtons()
{
    const bool chosen = cboName_->currentIndex() >= 0;
    ok_->setEnabled(chosen);
    delete_->setEnabled(chosen);
}

void TUdFstPickDlg::deleteClick()
{
    const QString name = ChosenName();
    if (name.isEmpty())
        return;
    if (ShowMessageDlg(u"Radera '"_s + name + u"' ?"_s, mtConfirmation, mbOKCancel) != mrOk)
        return;
    try {
        store_.DeleteTemplate(name);
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    LoadNames();
}

} // namespace udf
