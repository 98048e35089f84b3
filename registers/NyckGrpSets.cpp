/*
 * Stores named parameter sets in the common database and brings a chosen one into use in the herd
 * database. A set is a header with its name plus rows, both keyed by number, group and report, and
 * the mode selects which pair of tables is used. Saving asks for a name, gets a number from the
 * pick dialog and replaces the set in one transaction. Fetching finds the number by name, copies
 * or rebuilds the definition, and can then remember the number in rv_besvar.
 */
#include "registers/NyckGrpSets.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/SqlUtils.h"
#include "app/EditText.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataMixtures.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Transaction.h"
#include "registers/NyckGrpPick.h"

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace nyckgrp {

namespace {

// Throws when the common database is not open, so callers can use the result directly.
TSqlConnection &common()
{
    if (!DbGlobals || !DbGlobals->CommonConnection || !DbGlobals->CommonConnection->isOpen())
        throw platform::Exception(u"Common-databasen är inte öppen"_s);
    return *DbGlobals->CommonConnection;
}

// Unlike common(), a missing herd connection is no error here: the result is null and callers must
// test it.
TSqlConnection *herdOrNull() { return DbGlobals && DbGlobals->CurBesConnected() ? DbGlobals->CurBesConnection.get() : nullptr; }

// The extra columns each table takes beyond its keys.
const QStringList &rowColumns(bool norFor)
{
    static const QStringList nf{u"SORTORDER"_s, u"PARAMID"_s, u"MINVALUE"_s, u"MAXVALUE"_s, u"KDCALC"_s};
    static const QStringList classic{u"IDCOLUMN"_s, u"IDSELECTED"_s};
    return norFor ? nf : classic;
}

// The rv_besvar columns that remember a set.
bool knownRememberColumn(const QString &column)
{
    // The column name is joined into the SQL text, as it cannot be bound as a parameter. Only
    // names in this fixed list get that far; case does not matter.
    static const QStringList columns{u"KDOPTINSKO"_s, u"KDOPTINSUD"_s, u"KDFSKINSKO"_s,
                                     u"KDFSKINSUD"_s, u"KDOFCINSKO"_s, u"KDOFCINSUD"_s};
    return columns.contains(column.toUpper());
}

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

} // namespace

QString HeaderTable(bool norFor) { return norFor ? u"rv_srappdhunf"_s : u"rv_srappdhuv"_s; }
QString RowTable(bool norFor) { return norFor ? u"rv_srappdefnf"_s : u"rv_srappdef"_s; }

QList<TSetName> LoadSetNames(bool norFor, int group, int report)
{
    QList<TSetName> sets;
    QSqlQuery q = common().query(u"SELECT DISTINCT IDLOPNR, BENAMN FROM "_s + HeaderTable(norFor)
                                     + u" WHERE IDGROUP = ? AND IDREPORT = ? ORDER BY BENAMN COLLATE SV_CI, IDLOPNR"_s,
                                 {group, report});
    while (q.next())
        sets << TSetName{q.value(0).toInt(), q.value(1).toString()};
    return sets;
}

// Returns the numbers in rising order, so the first is the lowest free one. Counting starts at 1,
// and 0 is never offered because it marks the standard set: with 0, 1 and 3 taken, the list begins
// 2, 4, 5.
QList<int> FreeSetNumbers(const QList<TSetName> &sets)
{
    QList<int> free;
    for (int n = 1; n <= kMaxSetNumber; ++n)
        if (std::none_of(sets.begin(), sets.end(), [n](const TSetName &s) { return s.Number == n; }))
            free << n;
    return free;
}

// Ignores case and returns the first match in list order. Since 0 is a valid result, callers must
// test for a negative number to detect a missing set.
int FindSetNumber(const QList<TSetName> &sets, const QString &name)
{
    for (const TSetName &s : sets)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return s.Number;
    return -1;
}

int DeleteSet(bool norFor, int group, int report, const QString &name)
{
    const int number = FindSetNumber(LoadSetNames(norFor, group, report), name);
    if (number < 0)
        return -1;
    TSqlConnection &c = common();
    // Rows and header are deleted in one transaction, so a set does not lose one without the
    // other.
    platform::sql::Transaction unit(c);
    c.exec(u"DELETE FROM "_s + RowTable(norFor) + u" WHERE IDLOPNR = ? AND IDGROUP = ? AND IDREPORT = ?"_s,
           {number, group, report});
    c.exec(u"DELETE FROM "_s + HeaderTable(norFor) + u" WHERE IDLOPNR = ? AND IDGROUP = ? AND IDREPORT = ?"_s,
           {number, group, report});
    unit.commit();
    return number;
}

void WriteSet(bool norFor, int group, int report, int number, const QString &name, const QList<QVariantMap> &rows)
{
    // Number 0 is refused as well, so the standard set cannot be overwritten through this
    // function.
    if (number < 1 || number > kMaxSetNumber)
        throw platform::Exception(u"Ogiltigt nummer på nyckeltalsgrupp"_s);
    TSqlConnection &c = common();
    const QStringList &columns = rowColumns(norFor);
    platform::sql::Transaction unit(c);
    // Deleting what is stored under the number first makes the same code serve for new sets and
    // for replacing. The transaction covers deletes and inserts together.
    c.exec(u"DELETE FROM "_s + RowTable(norFor) + u" WHERE IDLOPNR = ? AND IDGROUP = ? AND IDREPORT = ?"_s,
           {number, group, report});
    c.exec(u"DELETE FROM "_s + HeaderTable(norFor) + u" WHERE IDLOPNR = ? AND IDGROUP = ? AND IDREPORT = ?"_s,
           {number, group, report});
    for (const QVariantMap &row : rows) {
        QStringList names{u"IDLOPNR"_s, u"IDGROUP"_s, u"IDREPORT"_s};
        QVariantList values{number, group, report};
        for (const QString &column : columns) {
            const QVariant v = row.value(column);
            // Null values are left out of the statement altogether. A NorFor row with only PARAMID
            // and MINVALUE thus gives five columns, the three keys and these two, and five
            // placeholders.
            if (!v.isValid() || v.isNull())
                continue;
            names << column;
            values << v;
        }
        c.exec(u"INSERT INTO "_s + RowTable(norFor) + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                   + QStringList(names.size(), u"?"_s).join(u", "_s) + u")"_s,
               values);
    }
    c.exec(u"INSERT INTO "_s + HeaderTable(norFor) + u" (IDLOPNR, IDGROUP, IDREPORT, BENAMN) VALUES (?, ?, ?, ?)"_s,
           {number, group, report, name});
    unit.commit();
}

// ---- fetching ----

QString MissingSettingText(const QString &setting)
{
    return u"Grundinställningen '"_s + setting + u"' saknas.\r\rSynkronisera besättningen och försök igen!"_s;
}

// Works on the NorFor tables only. Returns the set's number, or -1 if the name is unknown, no herd
// is open or the definition could not be brought over.
int FetchSet(const TFetchRequest &request, TNorForData *data)
{
    const int number = FindSetNumber(LoadSetNames(true, request.Group, request.Report), request.Name);
    if (number < 0)
        return -1;
    TSqlConnection *herd = herdOrNull();
    if (!herd || !Globals)
        return -1;
    // Only the standard set, number 0, can be rebuilt, and only if the request does not ask for a
    // plain copy. Every other case goes to CopyReportDefinition. Without a data module nothing can
    // be rebuilt, which ends in the same message as a missing setting.
    if (number == 0 && request.Rebuild != TStandardRebuild::Copy) {
        bool found = false;
        if (data) {
            platform::sql::Transaction unit(*herd);
            const QSqlDatabase db = herd->database();
            found = request.Rebuild == TStandardRebuild::Ofc
                        ? ResetOfcReportDefinition(*data, db, request.Setting, request.Group, request.Report)
                        : ResetFrcReportDefinition(*data, db, request.Setting, request.Group, request.Report,
                                                   request.Rebuild == TStandardRebuild::FrcStandardOnly);
            unit.commit();
        }
        if (!found) {
            info(MissingSettingText(request.Setting));
            return -1;
        }
    } else if (!Globals->CopyReportDefinition(number, request.Group, request.Report, request.Group, request.Report)) {
        return -1;
    }
    // Reached only after success, so a failed fetch leaves the remembered number as it was.
    if (!request.RememberColumn.isEmpty())
        WriteRememberedNumber(request.RememberColumn, number);
    return number;
}

int RememberedNumber(const QString &column)
{
    TSqlConnection *herd = herdOrNull();
    if (!herd || !knownRememberColumn(column))
        return -1;
    // Neither this query nor the update in WriteRememberedNumber has a WHERE clause; both rely on
    // rv_besvar holding a single row.
    const QVariant v = herd->scalar(u"SELECT "_s + column.toUpper() + u" FROM rv_besvar"_s);
    return v.isNull() || !v.isValid() ? -1 : v.toInt();
}

void WriteRememberedNumber(const QString &column, int number)
{
    TSqlConnection *herd = herdOrNull();
    if (!herd || !knownRememberColumn(column))
        return;
    herd->exec(u"UPDATE rv_besvar SET "_s + column.toUpper() + u" = ?"_s, {number});
}

QString RememberedSetName(const QString &column, int group, int report)
{
    const int number = RememberedNumber(column);
    // Covers both -1, nothing remembered, and 0, the standard set; neither gives a name. It also
    // means the common database is not touched without a herd.
    if (number <= 0)
        return QString();
    return common()
        .scalar(u"SELECT BENAMN FROM rv_srappdhunf WHERE IDGROUP = ? AND IDREPORT = ? AND IDLOPNR = ?"_s,
                {group, report, number})
        .toString();
}

// ---- saving ----

int SaveNorForSet(QWidget *owner, TSaveCaller caller, int group, int report, const QString &preset,
                  const QList<QVariantMap> &rows)
{
    // The caller kind changes only the texts and whether some problems are reported; the steps are
    // the same for all.
    const bool picker = caller == TSaveCaller::Picker;
    TEditTextDlg ask(owner);
    ask.setWindowTitle(picker ? u"Ange unikt namn för gruppen"_s : u"Ange namn"_s);
    ask.SetPrompt(u"Namn:"_s);
    ask.SetText(preset);
    ask.SetMaxLength(30);
    if (shell::ExecDialog(ask) != QDialog::Accepted)
        return -1;
    const QString name = ask.GetText();

    int number = -1;
    {
        // The dialog is never shown; it is built for its name list and numbering. Setting the
        // report last loads the names that GetSaveNumber needs.
        TNyckGrpPickDlg numbering(owner);
        numbering.SetNFMode(true);
        numbering.SetIdGroup(group);
        numbering.SetIdReport(report);
        number = numbering.GetSaveNumber(name);
    }
    // Also reached when the user declines to replace an existing set. Callers other than the
    // picker return without a further message.
    if (number < 0) {
        if (picker)
            info(u"Kan inte spara nyckeltalsgrupp '"_s + name + u"'. Gruppen finns redan\reller fler än 99 nyckeltalsgrupper sparade!"_s);
        return -1;
    }
    QList<QVariantMap> written;
    for (const QVariantMap &row : rows) {
        // Rows without a PARAMID are skipped and the rest is still saved: of three rows with one
        // blank, two are written. The picker shows a message for each skipped row.
        if (row.value(u"PARAMID"_s).toString().trimmed().isEmpty()) {
            if (picker)
                info(u"Fel vid sparande av valen !"_s);
            continue;
        }
        written << row;
    }
    // A database error ends in a message and -1, so the caller sees a failed write in the same way
    // as a cancelled one.
    try {
        WriteSet(true, group, report, number, name, written);
    } catch (const std::exception &) {
        const QString text = caller == TSaveCaller::Picker               ? u"Kan inte spara nyckeltalsgrupp '"_s
                             : caller == TSaveCaller::OptimisationLimits ? u"Kan inte spara optimeringsparameterar '"_s
                                                                         : u"Kan inte spara '"_s;
        ShowMessageDlg(text + name + u"' !"_s, mtError, mbOKOnly);
        return -1;
    }
    return number;
}

} // namespace nyckgrp
