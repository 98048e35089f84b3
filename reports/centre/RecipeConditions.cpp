/*
 * Edits and stores the print conditions of one feed mixture's recipe: amounts for a base case and
 * four alternatives, up to three feeds with varying dry matter, and amounts per feeding group. The
 * free functions hold the rules, the editor keeps the condition row and group rows in memory, and
 * the dialog passes each edit to the editor as it is typed. On OK, the dialog runs the editor's
 * closing checks and then saves everything in one transaction. Group synchronisation is the
 * exception: it writes to the database at once, so cancelling does not undo it.
 */
#include "reports/centre/RecipeConditions.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Transaction.h"
#include "platform/ui/MessageSeam.h"
#include "registers/GrpEdit.h"
#include "reports/centre/RationListCommon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Zero counts as set, and so does text made of spaces; null and empty text do not.
bool isSet(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }
} // namespace

// Zero or less means an alternative is not given. Used alternatives must start at the first, have
// no gap and not fall: 10, 20, 0, 0 holds and so does 10, 10, 0, 0, but 10, 0, 20, 0 and 20, 10,
// 0, 0 fail.
bool RecipeAltOrderHolds(const std::array<int, 4> &a)
{
    for (int i = 1; i < 4; ++i) {
        if (a[i] > 0 && a[i - 1] <= 0)
            return false;
        if (a[i] > 0 && a[i] < a[i - 1])
            return false;
    }
    return true;
}

QString RecipeAltOrderMessage(const QString &valueName)
{
    const QString kind = valueName == u"ANKOR"_s     ? u"Antal kor"_s
                         : valueName == u"VIKGTOT"_s ? u"Kg totalt"_s
                                                     : u"Blandningsprocent"_s;
    return u"Alt 1-4 för %1 måste anges i stigande ordning"_s.arg(kind);
}

QString VaryingDmCheck(int interval, int count, const QString &dmText)
{
    if (interval == 0)
        return u"Utskriftsintervall TS-halt måste anges"_s;
    if (interval > 10)
        return u"Max 10 % i utskriftsintervall TS-halt"_s;
    if (count == 0)
        return u"Antal över/under aktuell TS-halt måste anges"_s;
    if (count > 5)
        return u"Max 5 över/under aktuell TS-halt"_s;
    double value = 0;
    // Without a readable dry matter there is no range to test, so the interval and count pass on
    // their own limits.
    if (dmText.trimmed().isEmpty() || !TryTextToFloat(dmText.trimmed(), value))
        return {};
    // The range is tested on the whole percent, and both ends are allowed. A dry matter of 85.4
    // becomes 85: interval 5 with count 3 reaches exactly 100 and passes, while count 4 reaches
    // 105 and fails.
    const double d = RoundToDecimals(0, value);
    if (d + interval * count > 100)
        return u"Intervallet av TS-halter överstiger 100%"_s;
    if (d - interval * count < 0)
        return u"Intervallet av TS-halter understiger 0%"_s;
    return {};
}

// The total is cut to whole kilos before it is divided: 1000.9 kg for 30 cows counts as 1000 and
// gives 33.3. A missing, zero or negative total or cow count gives an empty value, which also
// avoids division by zero.
QVariant GroupKgPerCow(const QVariant &total, const QVariant &cows)
{
    const double t = isSet(total) ? std::trunc(total.toDouble()) : 0;
    const int n = isSet(cows) ? cows.toInt() : 0;
    if (t <= 0 || n <= 0)
        return {};
    return RoundToDecimals(1, t / n);
}

// Zero is a valid input here and gives a total of 0; only an unset value gives an empty result.
// The product is not rounded, so 30 cows at 33.3 kg give 999, not the 1000 that the 33.3 may have
// come from.
QVariant GroupTotalKg(const QVariant &cows, const QVariant &kgPerCow)
{
    if (!isSet(cows) || !isSet(kgPerCow))
        return {};
    return cows.toDouble() * kgPerCow.toDouble();
}

// ---------------------------------------------------------------- the conditions of one mixture

namespace {

// The columns that Save writes: 4 flags and types, 3 x 5 amounts and 3 x 4 dry-matter fields, 31
// in all. A value set under a name outside this list stays in memory and is not stored. The names
// go straight into the SQL text, so they must remain fixed column names.
const QStringList &conditionColumns()
{
    static const QStringList c = [] {
        QStringList l = {u"KDBLANDTYP"_s, u"KDBLANDPR"_s, u"KDPRONLYG"_s, u"KDNEWPPALT"_s};
        for (const QString &n : {u"ANKOR"_s, u"VIKGTOT"_s, u"PCBLAND"_s}) {
            l << n + u"G"_s;
            for (int i = 1; i <= 4; ++i)
                l << n + u"A"_s + QString::number(i);
        }
        for (int k = 1; k <= 3; ++k)
            for (const QString &n : {u"IDFODVTS"_s, u"PCFODVTS"_s, u"PCVARTS"_s, u"ANVARTS"_s})
                l << n + QString::number(k);
        return l;
    }();
    return c;
}

// A drop-down list that tells when its list is about to open.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        // The callback refills the list, so it has to run before the base class opens the popup;
        // otherwise the user would see the old entries.
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

// Goes through double so that a stored 5.0 reads as 5; a fraction is cut off. Unset gives 0, which
// the checks treat as not given.
int wholeNumber(const QVariant &v) { return isSet(v) ? int(v.toDouble()) : 0; }

} // namespace

TRecipeConditionsEditor::TRecipeConditionsEditor(platform::sql::Connection &herd, const QString &mixtureId)
    : herd_(herd), mixtureId_(mixtureId)
{
    if (!Found())
        return;
    const QList<QVariantMap> rows = ReadRows(herd_, u"SELECT * FROM rv_rappinsfb WHERE IDFODNR = ?"_s, {mixtureId_});
    // A mixture without a stored row starts with a base mixing percentage of 100. This exists in
    // memory until Save inserts the row.
    isNew_ = rows.isEmpty();
    if (!isNew_)
        row_ = rows.first();
    else
        row_.insert(u"PCBLANDG"_s, 100);
    row_.insert(u"IDFODNR"_s, mixtureId_);
}

void TRecipeConditionsEditor::SetValue(const QString &column, const QVariant &value)
{
    // Blank text becomes null, while 0 is kept as a value. The name is upper-cased to match the
    // keys that ReadRows makes.
    const bool empty = !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
    row_.insert(column.toUpper(), empty ? QVariant() : value);
}

// Brings the mixture's group rows in line with the herd's groups and reloads them. Must run before
// groups can be edited or saved, because it both creates the database rows and fills groups_.
void TRecipeConditionsEditor::SyncGroups()
{
    if (!Found())
        return;
    // Drops rows for group number 0 and for groups that no longer exist in the herd.
    herd_.exec(u"DELETE FROM rv_rappifbgrp WHERE IDFODNR = ? AND (IDGRPNR = 0 OR IDGRPNR NOT IN (SELECT IDDJGRP FROM rv_besdjgrp))"_s,
               {mixtureId_});
    // NOT EXISTS lets this run repeatedly without adding a group twice, and leaves the amounts of
    // rows already present alone.
    herd_.exec(u"INSERT INTO rv_rappifbgrp (IDFODNR, IDGRPNR) SELECT ?, d.IDDJGRP FROM rv_besdjgrp d WHERE d.IDDJGRP <> 0 "
               u"AND NOT EXISTS (SELECT 1 FROM rv_rappifbgrp g WHERE g.IDFODNR = ? AND g.IDGRPNR = d.IDDJGRP)"_s,
               {mixtureId_, mixtureId_});
    // Keep what the user typed in rows that stay.
    QHash<int, TRecipeGroupRow> typed;
    for (const TRecipeGroupRow &g : groups_)
        typed.insert(g.Group, g);
    groups_.clear();
    for (const QVariantMap &r : ReadRows(herd_,
                                         u"SELECT g.IDGRPNR, d.BENAMN, g.ANKOR, g.VIKGPKG, g.VIKGTOT FROM rv_rappifbgrp g "
                                         u"LEFT JOIN rv_besdjgrp d ON d.IDDJGRP = g.IDGRPNR WHERE g.IDFODNR = ? ORDER BY g.IDGRPNR"_s,
                                         {mixtureId_})) {
        TRecipeGroupRow g{r.value(u"IDGRPNR"_s).toInt(), r.value(u"BENAMN"_s).toString(), r.value(u"ANKOR"_s),
                          r.value(u"VIKGPKG"_s), r.value(u"VIKGTOT"_s)};
        // Values in memory win over stored ones, even when they are empty, because edits reach the
        // database first at Save. On the first call nothing is in memory, so the stored values are
        // used.
        if (typed.contains(g.Group)) {
            const TRecipeGroupRow &t = typed.value(g.Group);
            g.Cows = t.Cows;
            g.KgPerCow = t.KgPerCow;
            g.Total = t.Total;
        }
        groups_ << g;
    }
}

// The total is the fixed value when cows change, and the amount per cow is the fixed value when
// that is typed. With a total of 900, 30 cows give 30.0 kg each; changing to 45 cows gives 20.0,
// and then typing 25 per cow makes the total 1125. Returns a message for the user, or empty text
// when the entry was accepted.
QString TRecipeConditionsEditor::SetGroupCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= groups_.size())
        return {};
    TRecipeGroupRow &g = groups_[row];
    const QString t = text.trimmed();
    double number = 0;
    const bool valid = !t.isEmpty() && TryTextToFloat(t, number);
    const QVariant value = valid ? QVariant(number) : QVariant();
    switch (column) {
    case 2:
        // Cows are whole animals, so a typed fraction is cut off. Unreadable text clears the count
        // and with it the amount per cow.
        g.Cows = valid ? QVariant(int(number)) : QVariant();
        g.KgPerCow = GroupKgPerCow(g.Total, g.Cows);
        return {};
    case 3: {
        g.KgPerCow = value;
        const QVariant total = GroupTotalKg(g.Cows, g.KgPerCow);
        // Without a cow count or a readable amount no total can be worked out. The previous total
        // stays, though the amount per cow already holds the new entry.
        if (!isSet(total))
            return u"Totalt kg måste anges!"_s;
        g.Total = total;
        return {};
    }
    case 4:
        // Nothing is changed here, so refilling the grid brings back the previous total.
        if (!valid)
            return u"Totalt kg måste anges!"_s;
        g.Total = value;
        g.KgPerCow = GroupKgPerCow(g.Total, g.Cows);
        return {};
    default:
        return {};
    }
}

QString TRecipeConditionsEditor::CheckOrder(const QString &valueName) const
{
    // Only alternatives 1 to 4 are compared; the base value, with suffix G, has no place in the
    // order.
    std::array<int, 4> a{};
    for (int i = 0; i < 4; ++i)
        a[i] = wholeNumber(Value(valueName + u"A"_s + QString::number(i + 1)));
    return RecipeAltOrderHolds(a) ? QString() : RecipeAltOrderMessage(valueName);
}

// Returns the first message found, going through one kind of check for all blocks before the next
// kind. If block 1 lacks its count and block 2 its interval, block 2 is therefore reported first.
// The focus pointers may be null and are written only on failure: block 0 means no particular
// field, blocks 1 to 3 go with field 0 for dry matter, 1 for interval and 2 for count.
QString TRecipeConditionsEditor::CloseChecks(const std::array<bool, 3> &chosen, const std::array<QString, 3> &dmTexts,
                                             int *focusBlock, int *focusField) const
{
    auto fail = [&](int block, int field, const QString &message) {
        if (focusBlock)
            *focusBlock = block;
        if (focusField)
            *focusField = field;
        return message;
    };
    for (const QString &kind : {u"ANKOR"_s, u"VIKGTOT"_s, u"PCBLAND"_s})
        if (const QString m = CheckOrder(kind); !m.isEmpty())
            return fail(0, 0, m);
    auto interval = [&](int k) { return wholeNumber(Value(u"PCVARTS"_s + QString::number(k))); };
    auto count = [&](int k) { return wholeNumber(Value(u"ANVARTS"_s + QString::number(k))); };
    for (int k = 1; k <= 3; ++k)
        if (chosen[k - 1]) {
            if (interval(k) == 0)
                return fail(k, 1, u"Utskriftsintervall TS-halt måste anges"_s);
            if (interval(k) > 10)
                return fail(k, 1, u"Max 10 % i utskriftsintervall TS-halt"_s);
        }
    for (int k = 1; k <= 3; ++k)
        if (chosen[k - 1]) {
            if (count(k) == 0)
                return fail(k, 2, u"Antal över/under aktuell TS-halt måste anges"_s);
            if (count(k) > 5)
                return fail(k, 2, u"Max 5 över/under aktuell TS-halt"_s);
        }
    // This depends on the dry-matter text, not on a chosen feed. Requiring both numbers above 0
    // keeps an unused block from being told that its interval or count is missing.
    for (int k = 1; k <= 3; ++k)
        if (!dmTexts[k - 1].trimmed().isEmpty() && interval(k) > 0 && count(k) > 0)
            if (const QString m = VaryingDmCheck(interval(k), count(k), dmTexts[k - 1]); !m.isEmpty())
                return fail(k, 0, m);
    return {};
}

void TRecipeConditionsEditor::Save()
{
    if (!Found())
        return;
    platform::sql::Transaction transaction(herd_);
    // A row may have been added since the constructor looked, so the insert tests again. Either
    // way a row exists for the update that follows.
    if (isNew_)
        herd_.exec(u"INSERT INTO rv_rappinsfb (IDFODNR) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM rv_rappinsfb WHERE IDFODNR = ?)"_s,
                   {mixtureId_, mixtureId_});
    QStringList sets;
    QVariantList values;
    for (const QString &c : conditionColumns()) {
        sets << c + u" = ?"_s;
        QVariant v = row_.value(c);
        // The KD columns are stored as 0 or 1, with unset as 0. KDBLANDTYP is left out because it
        // holds 1 or 2, which this would flatten.
        if (c.startsWith(u"KD"_s) && c != u"KDBLANDTYP"_s)
            v = v.toInt() != 0 ? 1 : 0;
        values << v;
    }
    // The id comes last because its placeholder follows all those of the SET list.
    values << mixtureId_;
    herd_.exec(u"UPDATE rv_rappinsfb SET "_s + sets.join(u", "_s) + u" WHERE IDFODNR = ?"_s, values);
    // This updates without inserting, so it relies on the rows that SyncGroups created.
    for (const TRecipeGroupRow &g : groups_)
        herd_.exec(u"UPDATE rv_rappifbgrp SET ANKOR = ?, VIKGPKG = ?, VIKGTOT = ? WHERE IDFODNR = ? AND IDGRPNR = ?"_s,
                   {g.Cows, g.KgPerCow, g.Total, mixtureId_, g.Group});
    transaction.commit();
    // Changed after the commit, so the row counts as new until it has been stored.
    isNew_ = false;
}

// ---------------------------------------------------------------- the dialog

TDlgRecipeDef::TDlgRecipeDef(platform::sql::Connection &herd, const QString &mixtureId,
                             const QList<TRecipeIngredient> &ingredients, const QHash<QString, TRecipeFeed> &feeds,
                             QWidget *parent)
    : QDialog(parent), editor_(herd, mixtureId), ingredients_(ingredients), feeds_(feeds)
{
    setWindowTitle(u"Villkor för utskrift av recept foderblandning"_s);
    setProperty("helpContext", 1000);
    auto *layout = new QVBoxLayout(this);

    auto *alts = new QGroupBox(u"Utskriftsalternativ"_s, this);
    auto *ag = new QGridLayout(alts);
    ag->addWidget(new QLabel(u"Blandning för:"_s, alts), 0, 0);
    const QStringList heads = {u"Grundalt"_s, u"Alt 1"_s, u"Alt 2"_s, u"Alt 3"_s, u"Alt 4"_s};
    for (int i = 0; i < 5; ++i)
        ag->addWidget(new QLabel(heads[i], alts), 0, i + 1);
    rbnAnKor = new QRadioButton(u"Antal kor:"_s, alts);
    rbnKgTot = new QRadioButton(u"Kg totalt:"_s, alts);
    dbcBlandPr = new QCheckBox(u"Blandningsprocent:"_s, alts);
    ag->addWidget(rbnAnKor, 1, 0);
    ag->addWidget(rbnKgTot, 2, 0);
    ag->addWidget(dbcBlandPr, 3, 0);
    const QStringList kinds = {u"ANKOR"_s, u"VIKGTOT"_s, u"PCBLAND"_s};
    const std::array<int, 3> maxima = {9999, 99999, 200};
    // `kinds`, `maxima` and `rows` share the index k, so their order must match. Pointers to the
    // member arrays let one loop fill all three.
    std::array<std::array<QLineEdit *, 5> *, 3> rows = {&edtAnkor, &edtKgTot, &edtBlProc};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 5; ++i) {
            // Column 0 is the base value and 1 to 4 the alternatives: k = 1 and i = 3 give
            // VIKGTOTA3.
            const QString column = kinds[k] + (i == 0 ? u"G"_s : u"A"_s + QString::number(i));
            auto *e = new QLineEdit(alts);
            e->setValidator(new QIntValidator(0, maxima[k], e));
            e->setMaximumWidth(70);
            e->setText(isSet(editor_.Value(column)) ? QString::number(int(editor_.Value(column).toDouble())) : QString());
            // textEdited fires for typing but not for setText, so filling a field from code does
            // not write back to the editor. A cleared field is stored as 0 here, unlike the
            // dry-matter fields below, which become null.
            connect(e, &QLineEdit::textEdited, this, [this, column](const QString &t) { editor_.SetValue(column, t.toInt()); });
            if (i > 0)
                connect(e, &QLineEdit::editingFinished, this, [this, kind = kinds[k]] { AltExit(kind); });
            (*rows[k])[i] = e;
            ag->addWidget(e, k + 1, i + 1);
        }
    layout->addWidget(alts);

    auto *vts = new QGroupBox(u"Varierande TS-halter"_s, this);
    auto *vg = new QGridLayout(vts);
    for (int b = 0; b < 3; ++b) {
        const QString n = QString::number(b + 1);
        auto *feedLabel = new QLabel(u"&Fodermedel:"_s, vts);
        vg->addWidget(feedLabel, b * 2, 0);
        auto *box = new DropDownCombo(vts);
        box->OnDropDown = [this, b] { cboDropDown(b); };
        cboIdFodVTs[b] = box;
        cboIdFodVTs[b]->setMinimumWidth(260);
        vg->addWidget(cboIdFodVTs[b], b * 2, 1);
        feedLabel->setBuddy(cboIdFodVTs[b]);
        vg->addWidget(new QLabel(u"TS-halt"_s, vts), b * 2, 2);
        edtPcFodVTs[b] = new QLineEdit(vts);
        edtPcFodVTs[b]->setMaximumWidth(60);
        vg->addWidget(edtPcFodVTs[b], b * 2, 3);
        vg->addWidget(new QLabel(u"%"_s, vts), b * 2, 4);
        auto *intervalLabel = new QLabel(u"Skriv ut TS-halt i &intervall om:"_s, vts);
        vg->addWidget(intervalLabel, b * 2 + 1, 0, 1, 2, Qt::AlignRight);
        edtPcVarTs[b] = new QLineEdit(vts);
        intervalLabel->setBuddy(edtPcVarTs[b]);
        edtPcVarTs[b]->setMaxLength(2);
        edtPcVarTs[b]->setMaximumWidth(40);
        vg->addWidget(edtPcVarTs[b], b * 2 + 1, 2);
        vg->addWidget(new QLabel(u"%"_s, vts), b * 2 + 1, 3);
        auto *countLabel = new QLabel(u"A&ntal över/under aktuell TS-halt:"_s, vts);
        vg->addWidget(countLabel, b * 2 + 1, 4);
        edtAnVarTs[b] = new QLineEdit(vts);
        countLabel->setBuddy(edtAnVarTs[b]);
        edtAnVarTs[b]->setMaxLength(1);
        edtAnVarTs[b]->setMaximumWidth(30);
        vg->addWidget(edtAnVarTs[b], b * 2 + 1, 5);
        const QVariant pc = editor_.Value(u"PCFODVTS"_s + n);
        edtPcFodVTs[b]->setText(isSet(pc) ? FormatFloat(u"#0.0"_s, pc.toDouble()) : QString());
        edtPcVarTs[b]->setText(isSet(editor_.Value(u"PCVARTS"_s + n)) ? editor_.Value(u"PCVARTS"_s + n).toString() : QString());
        edtAnVarTs[b]->setText(isSet(editor_.Value(u"ANVARTS"_s + n)) ? editor_.Value(u"ANVARTS"_s + n).toString() : QString());
        connect(edtPcFodVTs[b], &QLineEdit::textEdited, this, [this, n](const QString &t) {
            double v = 0;
            editor_.SetValue(u"PCFODVTS"_s + n, TryTextToFloat(t.trimmed(), v) ? QVariant(v) : QVariant());
        });
        connect(edtPcVarTs[b], &QLineEdit::textEdited, this,
                [this, n](const QString &t) { editor_.SetValue(u"PCVARTS"_s + n, t.trimmed().isEmpty() ? QVariant() : QVariant(t.toInt())); });
        connect(edtAnVarTs[b], &QLineEdit::textEdited, this,
                [this, n](const QString &t) { editor_.SetValue(u"ANVARTS"_s + n, t.trimmed().isEmpty() ? QVariant() : QVariant(t.toInt())); });
        // Fills the box with no more than the blank entry and the stored feed; the full choice is
        // built when the list is opened.
        fillBox(b, true);
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // refilling the box does not trigger it.
        connect(cboIdFodVTs[b], &QComboBox::activated, this, [this, b](int) { cboCloseUp(b); });
    }
    layout->addWidget(vts);

    auto *grp = new QGroupBox(u"Grupputfodring"_s, this);
    auto *gl = new QVBoxLayout(grp);
    dbgUtfPerGrupp = new QTableWidget(0, 5, grp);
    dbgUtfPerGrupp->setHorizontalHeaderLabels({u"Grp\nnr"_s, u"Namn"_s, u"Antal kor"_s, u"Giva\nkg/ko"_s, u"Totalt\nkg"_s});
    dbgUtfPerGrupp->verticalHeader()->hide();
    dbgUtfPerGrupp->setColumnWidth(0, 40);
    dbgUtfPerGrupp->setColumnWidth(1, 220);
    for (int c = 2; c < 5; ++c) {
        dbgUtfPerGrupp->setColumnWidth(c, 80);
        dbgUtfPerGrupp->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    dbgUtfPerGrupp->setMinimumHeight(140);
    gl->addWidget(dbgUtfPerGrupp);
    // cellChanged also fires when code sets an item, which is why fillGroups raises inGrid_ while
    // it works.
    connect(dbgUtfPerGrupp, &QTableWidget::cellChanged, this, &TDlgRecipeDef::GridCellChanged);
    layout->addWidget(grp);

    auto *buttons = new QHBoxLayout;
    OKBtn = new QPushButton(u"OK"_s, this);
    auto *cancel = new QPushButton(u"Avbryt"_s, this);
    auto *help = new QPushButton(u"Hjälp"_s, this);
    btnGrupper = new QPushButton(u"&Grupper"_s, this);
    buttons->addStretch();
    for (QPushButton *b : {OKBtn, cancel, help, btnGrupper})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(1000); });
    connect(btnGrupper, &QPushButton::clicked, this, &TDlgRecipeDef::btnGrupperClick);

    // With a type other than 1 or 2 neither button is checked, and both rows of amounts stay
    // disabled until the user picks one.
    const int type = editor_.Value(u"KDBLANDTYP"_s).toInt();
    rbnAnKor->setChecked(type == 1);
    rbnKgTot->setChecked(type == 2);
    dbcBlandPr->setChecked(editor_.Value(u"KDBLANDPR"_s).toInt() != 0);
    connect(rbnAnKor, &QRadioButton::clicked, this, &TDlgRecipeDef::rbnClick);
    connect(rbnKgTot, &QRadioButton::clicked, this, &TDlgRecipeDef::rbnClick);
    connect(dbcBlandPr, &QCheckBox::clicked, this, [this](bool on) {
        editor_.SetValue(u"KDBLANDPR"_s, on ? 1 : 0);
        setEnabledStates();
    });
    // Without a mixture the three sections are disabled and SyncGroups is not run, so no group
    // rows are written.
    if (!editor_.Found()) {
        for (QWidget *w : {static_cast<QWidget *>(alts), static_cast<QWidget *>(vts), static_cast<QWidget *>(grp)})
            w->setEnabled(false);
    } else {
        editor_.SyncGroups();
        fillGroups();
    }
    setEnabledStates();
}

TDlgRecipeDef::~TDlgRecipeDef() = default;

QString TDlgRecipeDef::ingredientText(const TRecipeIngredient &i) const
{
    QString shortId;
    try {
        // If the id cannot be shortened, the full id is shown instead.
        shortId = ShortFeedStuffId(i.FormattedId);
    } catch (...) {
        shortId = i.FormattedId;
    }
    return LeftJustify(shortId, 10) + u' ' + i.Name;
}

void TDlgRecipeDef::fillBox(int block, bool onlyStored)
{
    QComboBox *box = cboIdFodVTs[block];
    // The current choice must be read before the box is cleared, as clearing loses it.
    const QString stored = onlyStored ? editor_.Value(u"IDFODVTS"_s + QString::number(block + 1)).toString()
                                      : box->currentData().toString();
    QStringList others;
    // The pointer test is needed during construction, when block 1 is filled before the boxes of
    // blocks 2 and 3 have been created.
    for (int b = 0; b < 3; ++b)
        if (b != block && cboIdFodVTs[b] && !cboIdFodVTs[b]->currentData().toString().isEmpty())
            others << cboIdFodVTs[b]->currentData().toString();
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(QString(), QString());
    for (const TRecipeIngredient &i : ingredients_) {
        // When the list opens, feeds chosen in the other blocks are left out, so a feed cannot be
        // picked twice. With ingredients A, B and C, and B chosen in block 2, block 1 offers
        // blank, A and C.
        if (onlyStored ? i.FormattedId != stored : others.contains(i.FormattedId))
            continue;
        box->addItem(ingredientText(i), i.FormattedId);
    }
    const int at = box->findData(stored);
    // A feed that is no longer among the ingredients selects the blank entry.
    box->setCurrentIndex(at < 0 ? 0 : at);
    chosenOnOpen_[block] = box->currentData().toString();
}

void TDlgRecipeDef::cboDropDown(int block) { fillBox(block, false); }

void TDlgRecipeDef::cboCloseUp(int block)
{
    const QString id = cboIdFodVTs[block]->currentData().toString();
    // Picking the same feed again changes nothing. Without this test, a dry matter typed by the
    // user would be replaced by the catalogue's value.
    if (id == chosenOnOpen_[block])
        return;
    chosenOnOpen_[block] = id;
    const QString n = QString::number(block + 1);
    editor_.SetValue(u"IDFODVTS"_s + n, id);
    if (id.isEmpty()) {
        // Clearing the fields on screen does not emit textEdited, so the editor's values have to
        // be emptied separately.
        for (const QString &c : {u"PCFODVTS"_s, u"PCVARTS"_s, u"ANVARTS"_s})
            editor_.SetValue(c + n, QVariant());
        edtPcFodVTs[block]->clear();
        edtPcVarTs[block]->clear();
        edtAnVarTs[block]->clear();
    } else {
        // A new feed brings its own dry matter, which is empty for an unknown id; the interval and
        // count already entered are kept.
        const QVariant dm = feeds_.value(id).DmPct;
        editor_.SetValue(u"PCFODVTS"_s + n, dm);
        edtPcFodVTs[block]->setText(isSet(dm) ? FormatFloat(u"#0.0"_s, dm.toDouble()) : QString());
    }
}

// Disabled fields keep their values in the editor, so these are still checked and saved.
void TDlgRecipeDef::setEnabledStates()
{
    for (int i = 0; i < 5; ++i) {
        edtAnkor[i]->setEnabled(rbnAnKor->isChecked());
        edtKgTot[i]->setEnabled(rbnKgTot->isChecked());
        edtBlProc[i]->setEnabled(dbcBlandPr->isChecked());
    }
}

void TDlgRecipeDef::rbnClick()
{
    editor_.SetValue(u"KDBLANDTYP"_s, rbnAnKor->isChecked() ? 1 : 2);
    setEnabledStates();
}

void TDlgRecipeDef::AltExit(const QString &valueName)
{
    const QString message = editor_.CheckOrder(valueName);
    if (!message.isEmpty())
        ShowMessageDlg(message, mtInformation, mbOKOnly);
    // The button follows the row just left. The closing checks go through all three rows again,
    // whichever was left last.
    OKBtn->setEnabled(message.isEmpty());
}

void TDlgRecipeDef::fillGroups()
{
    // Raised so that the setItem calls below do not come back through GridCellChanged and refill
    // the table without end.
    inGrid_ = true;
    const auto &groups = editor_.Groups();
    dbgUtfPerGrupp->setRowCount(int(groups.size()));
    auto text = [](const QVariant &v, bool oneDecimal) {
        return isSet(v) ? (oneDecimal ? FormatFloat(u"#0.0"_s, v.toDouble()) : FormatFloat(u"0"_s, v.toDouble())) : QString();
    };
    for (int r = 0; r < groups.size(); ++r) {
        const TRecipeGroupRow &g = groups[r];
        const QStringList cells = {QString::number(g.Group), g.Name, text(g.Cows, false), text(g.KgPerCow, true),
                                   text(g.Total, false)};
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Group number and name belong to the group register and cannot be edited here.
            if (c < 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c != 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            dbgUtfPerGrupp->setItem(r, c, item);
        }
    }
    inGrid_ = false;
}

void TDlgRecipeDef::GridCellChanged(int row, int column)
{
    if (inGrid_)
        return;
    const QString message = editor_.SetGroupCell(row, column, dbgUtfPerGrupp->item(row, column)->text());
    // Refilled after a refused entry too: the grid then shows the value the editor holds, along
    // with any amount calculated from the new entry.
    fillGroups();
    if (!message.isEmpty())
        ShowMessageDlg(message, mtInformation, mbOKOnly);
}

void TDlgRecipeDef::btnGrupperClick()
{
    if (EditGroups)
        EditGroups();
    // Groups may have been added or removed in the register, so the rows are matched again;
    // amounts typed for the remaining groups survive.
    editor_.SyncGroups();
    fillGroups();
}

// Both OK and Cancel end here. Returning without calling the base class keeps the dialog open.
void TDlgRecipeDef::done(int result)
{
    // Moving the focus ends editing in the current field or grid cell, so its value reaches the
    // editor before the checks read it.
    OKBtn->setFocus();
    if (result == QDialog::Accepted && editor_.Found()) {
        std::array<bool, 3> chosen{};
        std::array<QString, 3> dm;
        for (int b = 0; b < 3; ++b) {
            chosen[b] = !cboIdFodVTs[b]->currentData().toString().isEmpty();
            dm[b] = edtPcFodVTs[b]->text();
        }
        int block = 0, field = 0;
        const QString message = editor_.CloseChecks(chosen, dm, &block, &field);
        if (!message.isEmpty()) {
            ShowMessageDlg(message, mtInformation, mbOKOnly);
            // A fault in the order of alternatives has block 0 and moves no focus. Otherwise the
            // field picks the array and the block, counted from 1, picks the entry.
            if (block > 0)
                (field == 1 ? edtPcVarTs : field == 2 ? edtAnVarTs : edtPcFodVTs)[block - 1]->setFocus();
            return;
        }
        editor_.Save();
    }
    QDialog::done(result);
}

int RunRecipeDefDialog(QWidget *parent, platform::sql::Connection &herd, const QVariantMap &io,
                       const TRecipeCatalogues &catalogues)
{
    // An id found neither among the feeds nor among the mixtures is treated as missing. The dialog
    // still opens after the message, but without ingredients.
    QString id = io.value(u"FormattedFeedStuffID"_s).toString();
    if (!catalogues.Feeds.contains(id) && !catalogues.Mixtures.contains(id))
        id.clear();
    const QList<TRecipeIngredient> ingredients =
        id.isEmpty() || !catalogues.LoadIngredients ? QList<TRecipeIngredient>()
                                                    : catalogues.LoadIngredients(io.value(u"FeedStuffID"_s));
    TDlgRecipeDef dlg(herd, id, ingredients, catalogues.Feeds, parent);
    // Capturing the dialog by reference works because it lives on this stack frame until
    // ExecDialog has returned.
    dlg.EditGroups = [&dlg] {
        TGrpEditDlg groups(&dlg);
        shell::ExecDialog(groups);
    };
    if (id.isEmpty())
        ShowMessageDlg(u"Blandningens fodermedelsidentitet kan ej hittas!"_s, mtInformation, mbOKOnly);
    return shell::ExecDialog(dlg);
}
