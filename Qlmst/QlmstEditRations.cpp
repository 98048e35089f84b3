// The type-ration editor's operations on whole rations: new, delete, move,
// archive, the mean level from lactation curves and templates.
#include "Qlmst/QlmstEditCore.h"

#include "CommonSql/ExtUtils.h"
#include "Qlmst/QlmstPick.h"
#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/RationNumbers.h"
#include "app/MessageDlg.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

// Header fields a new ration takes over from the one it copies. The name and number are left out
// because the new ration has its own.
const QStringList kCopiedHeaderFields = {
    u"IDFSTGRP"_s,   u"KDUFSYSKRF"_s, u"IDDJGRP"_s,    u"KDRAS"_s,      u"ANTDFKLVKO"_s, u"ANTDFKLVFK"_s,
    u"ANTDEKLVKO"_s, u"ANTDEKLVFK"_s, u"VITAVKKO"_s,   u"VITAVKFK"_s,   u"VILVIKTSKO"_s, u"VILVIKTSFK"_s,
    u"KDAVKMJK"_s,   u"KDFKIKO"_s,    u"VILVIKTFK"_s,  u"PCFK"_s,       u"PCAVKFK"_s};

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// Without a condition WriteRow inserts; updateRow below passes one, with its keys, to change
// existing rows.
void insertRow(TSqlConnection *db, const QString &table, const QVariantMap &values) { WriteRow(db, table, values); }

void updateRow(TSqlConnection *db, const QString &table, const QVariantMap &values, const QString &where,
               const QVariantList &keys)
{
    WriteRow(db, table, values, where, keys);
}

} // namespace

// ---- new ration -------------------------------------------------------------------

void TQlmstEditCore::NewQlmst(bool check)
{
    // The current ration must be in order before the list moves away from it; startNew passes
    // false and skips this.
    if (check)
        ValidateHeader();
    const int highest = MaxId();
    // Normally the next free number: with 7 as the highest, 8. When IsEmpty holds although a
    // number exists, that number is used again, and writeNewRation then fills the existing row
    // instead of inserting one.
    const int number = IsEmpty() && highest > 0 ? highest : highest + 1;
    // Asked before the name dialog, so the user does not fill it in for a ration there is no
    // number for.
    if (!roomFor(number, kMaxIdQlmst, u"quelmirastater"_s))
        return;
    QString name;
    int copyFrom = 0;
    if (!Hooks.AskNewRation || !Hooks.AskNewRation(name, copyFrom))
        return;
    writeNew([&] { writeNewRation(number, name, copyFrom); });
    afterRationsChanged(number);
}

// Writes the header and then the columns, either default ones or copies. A row already stored
// under the number is taken over by update, which leaves header fields not in the map as they
// were.
void TQlmstEditCore::writeNewRation(int number, const QString &name, int copyFrom)
{
    const bool takeOver = herd_->scalar(u"SELECT 1 FROM rv_bestyp WHERE IDQLMST = ?"_s, {number}).isValid();
    QVariantMap header = {{u"BENAMN"_s, name},
                          {u"ANTDFKLVKO"_s, 21},
                          {u"ANTDFKLVFK"_s, 21},
                          {u"IDDJGRP"_s, 0}};
    if (copyFrom > 0) {
        const QVector<QVariantMap> source =
            SelectRows(herd_, u"SELECT * FROM rv_bestyp WHERE IDQLMST = ?"_s, {copyFrom});
        if (!source.isEmpty())
            for (const QString &f : kCopiedHeaderFields)
                if (!IsNull(source.first(), f))
                    header.insert(f, source.first().value(f));
    }
    if (!header.contains(u"KDFKIKO"_s))
        header.insert(u"KDFKIKO"_s, false);
    if (takeOver) {
        updateRow(herd_, u"rv_bestyp"_s, header, u"IDQLMST = ?"_s, {number});
    } else {
        header.insert(u"IDQLMST"_s, number);
        insertRow(herd_, u"rv_bestyp"_s, header);
    }

    if (copyFrom <= 0) {
        for (int k = 1; k <= kColumns; ++k) {
            const QVariant mid = DefaultCategory(k) == 3 ? QVariant(200) : QVariant();
            // A taken-over ration may have all, some or none of its columns, so each is tested by
            // itself and either updated or inserted. An update resets the category, and the day
            // for category 3, but keeps the column's other values.
            const bool found =
                herd_->scalar(u"SELECT 1 FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, {number, k}).isValid();
            if (found) {
                QVariantMap values = {{u"IDFSTTYP"_s, DefaultCategory(k)}};
                if (DefaultCategory(k) == 3)
                    values.insert(u"ANDAGEKLV"_s, 200);
                updateRow(herd_, u"rv_bestypk"_s, values, u"IDQLMST = ? AND IDQLMSTK = ?"_s, {number, k});
            } else {
                insertRow(herd_, u"rv_bestypk"_s,
                          {{u"IDQLMST"_s, number}, {u"IDQLMSTK"_s, k}, {u"IDFSTTYP"_s, DefaultCategory(k)},
                           {u"ANDAGEKLV"_s, mid}});
            }
        }
        return;
    }
    // a copy replaces the columns of a taken-over unnamed ration
    herd_->exec(u"DELETE FROM rv_bestypk WHERE IDQLMST = ?"_s, {number});
    QStringList fields = SnapshotColumnFields();
    // The column number is added so that each copy lands in the same position as its source.
    fields.prepend(u"IDQLMSTK"_s);
    for (const QVariantMap &source : ColumnRows(copyFrom)) {
        QVariantMap row = {{u"IDQLMST"_s, number}};
        const int cat = Int(source, u"IDFSTTYP"_s);
        for (const QString &f : fields) {
            // Blank fields are left to the table's defaults. Columns of category 4 and 5 do not
            // take the live weight along, even when the source has one.
            if (IsNull(source, f) || (f == u"VILEVVIKT" && (cat == 4 || cat == 5)))
                continue;
            row.insert(f, source.value(f));
        }
        insertRow(herd_, u"rv_bestypk"_s, row);
    }
}

// ---- mean level from the lactation curves -------------------------------------------------------

void TQlmstEditCore::UpdateAverageYield(bool check)
{
    if (check)
        ValidateHeader();
    if (averaging_)
        return;
    const bool wasAveraging = averaging_;
    averaging_ = true;
    // Restores the flag on every way out, including the early returns and an exception, so a
    // cancelled question does not block the next call.
    struct Reset {
        bool &flag;
        bool old;
        ~Reset() { flag = old; }
    } reset{averaging_, wasAveraging};
    if (herd_->scalar(u"SELECT COUNT(*) FROM rv_beslaktk"_s).toInt() == 0) {
        info(u"Medellaktationskurvor saknas!"_s);
        return;
    }
    if (ShowMessageDlg(u"Uppdatera medelavkastning, fett- och proteinhalt från medellaktationskurvor?"_s,
                       mtConfirmation, mbYesNo) != mrYes)
        return;
    platform::ui::WaitCursor wait;
    // Posts the open column, as the loop below reads the columns from the table and updates them
    // there.
    BesTypK.CheckBrowseMode();
    // uqyAndelKor: the share of class :K in each month among the classes :LO..:HI of the kind
    QStringList shares;
    for (int n = 1; n <= kCurveMonths; ++n)
        shares << u"CAST(k.ANTDJUR%1 AS REAL) / NULLIF((SELECT SUM(s.ANTDJUR%1) FROM rv_beslaktk s WHERE s.KDDJUR "
                  u"BETWEEN ? AND ? AND s.KDBER = k.KDBER), 0)"_s.arg(n);
    const QString shareSql =
        u"SELECT "_s + shares.join(u", "_s) + u" FROM rv_beslaktk k WHERE k.KDDJUR = ? AND k.KDBER = ?"_s;
    const bool included = BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean();
    const int ration = CurrentId();
    try {
        RunInTransaction(herd_, [&] {
            for (const QVariantMap &column : ColumnRows(ration)) {
                // A column without a usable span of days is passed over and keeps the values it
                // has.
                int a = 0, e = 0;
                if (!CurveDaySpan(column, a, e))
                    continue;
                const QVector<int> classes = CurveClasses(Int(column, u"IDFSTTYP"_s), included);
                // The sum in the query runs over every KDDJUR from lo to hi, so the class list
                // must not be empty and must have its lowest number first and its highest last. A
                // number in between would count in the total even if it were not in the list.
                const int lo = classes.first(), hi = classes.last();
                QHash<int, QVector<QVariant>> shareOf;
                for (int k : classes) {
                    // The values follow the question marks in the text: one pair lo, hi for each
                    // month, then the class and KDBER 1 for the outer condition. Changing the
                    // query means changing this order too.
                    QVariantList bound;
                    for (int n = 1; n <= kCurveMonths; ++n)
                        bound << lo << hi;
                    bound << k << 1;
                    QSqlQuery q = herd_->query(shareSql, bound);
                    if (q.next()) {
                        QVector<QVariant> row;
                        for (int n = 0; n < kCurveMonths; ++n)
                            row << q.value(n);
                        shareOf.insert(k, row);
                    }
                }
                auto curve = [this](int k) -> std::optional<TLactationCurve> {
                    const QVector<QVariantMap> rows =
                        SelectRows(herd_, u"SELECT * FROM rv_beslaktk WHERE KDDJUR = ? AND KDBER = 1"_s, {k});
                    // A class without a curve is reported as absent rather than as a curve of
                    // zeros, which would pull the mean down.
                    if (rows.isEmpty())
                        return std::nullopt;
                    TLactationCurve c;
                    for (int n = 1; n <= kCurveMonths; ++n) {
                        // Months count from 1 in the column names and from 0 in the arrays. A
                        // blank month reads as 0.
                        c.Milk[n - 1] = rows.first().value(Lvl("KGMLKMAN", n)).toDouble();
                        c.Fat[n - 1] = rows.first().value(Lvl("PCFETT", n)).toDouble();
                        c.Protein[n - 1] = rows.first().value(Lvl("PCPROT", n)).toDouble();
                    }
                    return c;
                };
                auto share = [&shareOf](int k, int n) -> std::optional<double> {
                    const auto it = shareOf.constFind(k);
                    // A class with no row and a month with a null share both come back as no
                    // value, which the averaging can tell apart from a true share of 0.
                    if (it == shareOf.constEnd() || (*it)[n - 1].isNull())
                        return std::nullopt;
                    return (*it)[n - 1].toDouble();
                };
                const TCurveAverages avg = AverageFromCurves(a, e, classes, curve, share);
                QVariantMap values;
                // Only means that could be computed are written, so a missing fat curve, say, does
                // not erase a fat content entered by hand. VIAVK21 lies outside the series of
                // levels 1 to 20.
                if (!avg.Yield.isNull())
                    values.insert(u"VIAVK21"_s, avg.Yield);
                if (!avg.Fat.isNull())
                    values.insert(u"PCFETT"_s, avg.Fat);
                if (!avg.Protein.isNull())
                    values.insert(u"PCPROT"_s, avg.Protein);
                updateRow(herd_, u"rv_bestypk"_s, values, u"IDQLMST = ? AND IDQLMSTK = ?"_s,
                          {ration, column.value(u"IDQLMSTK"_s)});
            }
        });
    } catch (...) {
        reportError();
    }
    RefreshDataSet(BesTypK, true);
}

// ---- templates ------------------------------------------------------------------------------------

void TQlmstEditCore::writeTemplate(const QString &name)
{
    TQlmstTemplates store(common_);
    store.LoadNames();
    const int slot = store.AllocateSlot(name);
    // The header and columns are read inside the callback, at the moment the template is saved,
    // and come from the current ration as stored.
    saveInSlot(slot, name, 99, [&] { store.Save(slot, name, HeaderRow(), ColumnRows(CurrentId())); });
}

// Overwrites the current ration with a template the user picks. Cancel, a missing hook, a slot of
// 0 or less, or a template that cannot be read ends it before anything is posted or changed.
void TQlmstEditCore::FetchTemplate()
{
    if (ReadOnly)
        return;
    int slot = 0;
    if (!Hooks.PickTemplate || !Hooks.PickTemplate(slot) || slot <= 0)
        return;
    platform::ui::WaitCursor wait;
    QVariantMap header;
    QVector<QVariantMap> columns;
    if (!TQlmstTemplates(common_).Read(slot, header, columns))
        return;
    // Pending edits are posted before the tables are written directly; left open, they could be
    // posted later on top of the template's values.
    BesTyp.CheckBrowseMode();
    BesTypK.CheckBrowseMode();
    try {
        RunInTransaction(herd_, [&] { fetchInto(header, columns); });
    } catch (...) {
        reportError();
    }
    // Runs after a failure as well, so the window shows what the tables really hold.
    RefreshDataSet(BesTyp, true);
    RefreshDataSet(BesTypK, true);
}

void TQlmstEditCore::fetchInto(const QVariantMap &header, const QVector<QVariantMap> &columns)
{
    const int ration = CurrentId();
    // Only fields the template table has are taken over. For others the ration keeps its own
    // value, instead of having it blanked by a lookup that finds nothing.
    const QStringList headerColumns = TQlmstTemplates(common_).TableColumns(u"rv_sqnstdef"_s);
    // a reference this herd cannot resolve is left empty for the header check
    auto known = [this](const QString &field, const QVariant &value) { return referenceKnown(field, value); };
    QVariantMap values;
    for (const QString &f : SnapshotHeaderFields()) {
        // The ration keeps its own name; the template supplies only the contents.
        if (f == u"BENAMN" || !headerColumns.contains(f))
            continue;
        const QVariant v = header.value(f);
        values.insert(f, known(f, v) ? v : QVariant());
    }
    updateRow(herd_, u"rv_bestyp"_s, values, u"IDQLMST = ?"_s, {ration});

    const QStringList columnColumns = TQlmstTemplates(common_).TableColumns(u"rv_sqnstkdef"_s);
    for (const QVariantMap &c : columns) {
        const QVariant k = c.value(u"IDQLMSTK"_s);
        // Columns are updated, never added: a template column whose number the ration does not
        // have is dropped.
        if (!herd_->scalar(u"SELECT 1 FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, {ration, k}).isValid())
            continue;
        QVariantMap row;
        for (const QString &f : SnapshotColumnFields()) {
            if (!columnColumns.contains(f))
                continue;
            // The number of animals belongs to the herd and not to the template, so it is cleared
            // for the user to fill in.
            row.insert(f, f == u"ANDJUR" ? QVariant() : c.value(f));
        }
        updateRow(herd_, u"rv_bestypk"_s, row, u"IDQLMST = ? AND IDQLMSTK = ?"_s, {ration, k});
    }
}

} // namespace qlmst
