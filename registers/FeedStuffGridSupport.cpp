/*
 * Turns feed data and form input into what the feedstuff grids need: column and sort entries,
 * fonts and colours, hints, and filter texts. Most of it is free functions that keep no state of
 * their own and work on the datasets passed in, so the caller must have the right row current
 * where a cell is painted. The column builder and the parameter selection do change the dataset
 * they are given: its index and cursor, or its filter. The filter builders only return text, made
 * from typed input that TypedNumber has first checked. The digit-only edit field at the end
 * applies a similar restriction while the user types.
 */
#include "registers/FeedStuffGridSupport.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "norforplan/ComponentError.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

QString MissingHint() { return u"*** Saknas ***"_s; }

// ---- column entries -------------------------------------------------------

int ParameterColumnWidth(const Field &field, const QString &shortName, const QString &unit, const QFont &font,
                         double pixelsPerChar)
{
    // The width is the widest of four texts: both header parts in the normal font, the lowest and
    // highest values in bold, because ApplyOriginFont can make a value bold.
    const QFontMetrics fm(font);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fmBold(bold);
    int pixels = 0;
    pixels = std::max(pixels, fm.horizontalAdvance(shortName));
    pixels = std::max(pixels, fm.horizontalAdvance(unit));
    const QString format = field.DisplayFormat().isEmpty() ? u"0.##"_s : field.DisplayFormat();
    pixels = std::max(pixels, fmBold.horizontalAdvance(FormatFloat(format, field.MinValue())));
    pixels = std::max(pixels, fmBold.horizontalAdvance(FormatFloat(format, field.MaxValue())));
    if (pixelsPerChar <= 0)
        pixelsPerChar = std::max(1, fm.averageCharWidth());
    // Adding 0.5 before rounding always goes up to the next whole character: at 7 pixels per
    // character, 50 pixels give 8 and an exact 49 also gives 8, so a text never fills its column
    // to the edge.
    return std::max(1, int(std::lround(pixels / pixelsPerChar + 0.5)));
}

// Rethrowing is the way to sort the stored exception by type, so the pointer must hold one;
// std::rethrow_exception is undefined for a null pointer.
void ShowComponentFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const norforplan::ComponentError &e) {
        ShowMessageDlg(CleanNorForError(e.message()).trimmed(), mtError, mbOKOnly);
    } catch (...) {
        shell::ReportException(std::current_exception());   // silent for an abort
    }
}

// Fills both lists afresh, fixed columns first and then the parameters in SortOrder. The lists
// need not run in parallel: a parameter without a type name gets a sort key but no column, so
// never use an index of one in the other. With the parameter table closed, only the fixed columns
// come out. The loop leaves the parameter cursor at the end.
void BuildFeedStuffColumnList(const DataSet &list, ClientDataSet &params, ClientDataSet &paramTypes,
                              const QList<TFixedColumn> &fixed, bool parametersReadOnly, const QString &sortSuffix,
                              const QFont &font, double pixelsPerChar, QStringList &columns, QStringList &sortList)
{
    columns.clear();
    sortList.clear();
    for (const TFixedColumn &c : fixed) {
        columns << FormatSelectedEntry(c.field, c.width, c.title, c.readOnly, c.group);
        sortList << c.sortKey;
    }
    if (!params.Active())
        return;
    // The caller's index is put back after the loop; an early return added in between would leave
    // the table in SortOrder.
    const QString oldIndex = params.IndexFieldNames();
    params.SetIndexFieldNames(u"SortOrder"_s);
    for (params.First(); !params.Eof(); params.Next()) {
        const QString id = params.FieldByName(u"FSTParameterID"_s).AsString();
        const Field *field = list.FindField(id);
        if (!field)
            continue;
        const QString shortName = params.FieldByName(u"ShortName"_s).AsString();
        const QString unit = params.FieldByName(u"Unit"_s).AsString();
        const QVariant typeName = paramTypes.Active()
                                      ? paramTypes.Lookup(u"FSTParameterTypeID"_s,
                                                          params.FieldByName(u"FSTParameterTypeID"_s).Value(), u"Name"_s)
                                      : QVariant();
        if (typeName.isValid() && !typeName.isNull()) {
            // A type name that is also a field name of the list gets a trailing space, so the
            // group and the field stay distinct.
            QString group = typeName.toString();
            if (list.FindField(group))
                group += u' ';
            const bool editable = !parametersReadOnly && params.FieldByName(u"Editable"_s).AsBoolean();
            columns << FormatSelectedEntry(id, ParameterColumnWidth(*field, shortName, unit, font, pixelsPerChar),
                                           shortName + u'~' + unit, !editable, group);
        }
        // The suffix settles ties: rows with equal parameter values fall back on the suffix fields
        // for their order.
        sortList << id + sortSuffix;
    }
    params.SetIndexFieldNames(oldIndex);
}

// ---- origins ----------------------------------------------------------------

bool ApplyOriginFont(const QString &originId, QFont &font, QColor &text)
{
    // An unknown or empty origin returns false with font and colour untouched. CAL replaces the
    // whole font, while the other origins keep the caller's family and size.
    if (originId == u"ANA"_s) {
        font.setBold(true);
        font.setItalic(false);
        text = Qt::black;
    } else if (originId == u"CAL"_s) {
        // "Arial" of the original: the desktop's sans-serif
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
        font.setPointSize(9);
        font.setBold(false);
        font.setItalic(true);
        text = Qt::black;
    } else if (originId == u"ENT"_s) {
        font.setBold(false);
        font.setItalic(false);
        text = Qt::blue;
    } else if (originId == u"STD"_s) {
        font.setBold(false);
        font.setItalic(false);
        text = Qt::black;
    } else {
        return false;
    }
    return true;
}

// ---- hints ------------------------------------------------------------------

QString NameHint(const DataSet &table, const QString &keyField, const QVariant &key)
{
    if (!table.Active() || key.isNull())
        return MissingHint();
    const QVariant name = table.Lookup(keyField, key, u"Name"_s);
    return name.isValid() && !name.isNull() ? name.toString() : MissingHint();
}

// Two lookups in a row: feedstuff and parameter give the origin's id, and NameHint turns that id
// into a name. A miss in either step ends in the same missing hint.
QString ValueOriginHint(const DataSet &values, const DataSet &origins, const QVariant &feedStuffId,
                        const QString &parameterId)
{
    if (!values.Active())
        return MissingHint();
    const QVariant origin =
        values.Lookup(u"FeedStuffID;FSTParameterID"_s, QVariantList{feedStuffId, parameterId}, u"OriginID"_s);
    if (!origin.isValid() || origin.isNull())
        return MissingHint();
    return NameHint(origins, u"OriginID"_s, origin);
}

// ---- usage filter ------------------------------------------------------------

bool UsageAllowsRemoval(qint64 inUse) { return inUse == 0 || inUse == kUsageOldHistory; }

// Alternative n is bit n-1 of inUse. With inUse 5, alternatives 1 and 3 are accepted and
// alternative 2 is refused, since 5 & 2 is 0.
bool UsageFilterAccepts(int item, int alternative, qint64 inUse)
{
    switch (item) {
    case uiAll: return true;
    case uiInAlternatives: return (inUse & (kUsageRecentHistory - 1)) != 0;   // the bits of alternatives 1 to 14
    case uiRemovable: return UsageAllowsRemoval(inUse);
    default:
        // The range test also keeps the shift below from getting a negative count, as alternative
        // 0 would give.
        if (item < uiFirstAlternative || alternative < 1 || alternative > 14)
            return false;
        return (inUse & (qint64(1) << (alternative - 1))) != 0;
    }
}

void FillAlternativeCombo(QComboBox &combo, int period)
{
    // The choice is remembered by its text, because an alternative may stand at another position
    // once the period changes.
    const QString remembered = combo.currentText();
    // Blocks the combo's signals until the function returns, so slots connected to it don't run on
    // a half-filled list; a caller that depends on the choice must refresh by itself.
    const QSignalBlocker block(combo);
    combo.clear();
    combo.addItem(u"Alla"_s, 0);
    combo.addItem(u"Alla i foderstatsalternativ"_s, 0);
    combo.addItem(u"Alla som kan tas bort"_s, 0);
    if (DbGlobals && DbGlobals->CurBesConnected()) {
        QSqlQuery q(DbGlobals->CurBesConnection->database());
        q.prepare(u"SELECT IDFSTGRP, BENAMN FROM "_s + DbTableName(2, u"BESFGRP"_s) +
                  u" WHERE IDPNR = ? ORDER BY IDFSTGRP"_s);
        q.addBindValue(period);
        if (q.exec())
            while (q.next())
                combo.addItem(u"Foderstatsalt. "_s + q.value(0).toString() + u" - "_s + q.value(1).toString(),
                              q.value(0).toInt());
    }
    combo.setCurrentIndex(0);
    const int found = combo.findText(remembered);
    // Index 0 is already selected and -1 means the old text is gone, so both leave the first entry
    // chosen.
    if (found > 0)
        combo.setCurrentIndex(found);
}

// ---- filter expressions -------------------------------------------------------

int TypedNumber(const QString &text)
{
    // Nine digits at most keep toInt within range: 999999999 still fits in an int. Everything
    // refused gives -1, which no accepted text can produce.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return -1;
    // QChar::isDigit also accepts digits of other scripts; the limit of 127 leaves only 0 to 9.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return -1;
    return t.toInt();
}

namespace {
// The typed digits as the canonical number text (empty for anything else), so
// that only a number reaches a filter.
QString digits(const QString &typed)
{
    // Leading zeros survive, unlike in TypedNumber's result: " 012 " becomes "012", not "12".
    const int n = TypedNumber(typed);
    return n < 0 ? QString() : typed.trimmed();
}
} // namespace

// Each unticked kind adds a bracketed pair of conditions, opened in one call and closed in the
// next, so the two calls must stay together. With both kinds unticked, only rows without a PS
// value can satisfy both brackets.
QString HerdFeedStuffFilter(const THerdFilterInput &in)
{
    QString f;
    if (!in.concentrates) {
        AddCondition(f, u"(PS>6"_s, u"AND"_s);
        AddCondition(f, u"PS=Null)"_s, u"OR"_s);
    }
    if (!in.roughage) {
        AddCondition(f, u"(PS<=6"_s, u"AND"_s);
        AddCondition(f, u"PS=Null)"_s, u"OR"_s);
    }
    if (const QString c = PrefixRangeFilter(u"FeedGroupID"_s, digits(in.group), 4); !c.isEmpty())
        AddCondition(f, c, u"AND"_s);
    if (const QString c = PrefixRangeFilter(u"FeedCode"_s, digits(in.code), 4); !c.isEmpty())
        AddCondition(f, c, u"AND"_s);
    if (const QString c = PrefixRangeFilter(u"SequenceNumber"_s, digits(in.batch), 3); !c.isEmpty())
        AddCondition(f, c, u"AND"_s);
    if (in.groupId > 0)
        AddCondition(f, u"FeedGroupID="_s + QString::number(in.groupId), u"AND"_s);
    if (in.typeId > 0)
        AddCondition(f, u"FeedTypeID="_s + QString::number(in.typeId), u"AND"_s);
    // Compares the whole value, not bits: a row with InUse 16384 is dropped, but 16385 stays
    // because it has another use as well.
    if (!in.historical)
        AddCondition(f, u"InUse<>16384 AND InUse<>32768"_s, u"AND"_s);
    return f;
}

QString NorForFeedStuffFilter(const TNorForFilterInput &in)
{
    QString f;
    if (in.organic)
        AddCondition(f, u"Organic_pct>0"_s, u"AND"_s);
    if (!in.concentrates) {
        // With krav set, the split is made on OrgFor at 50 instead of PS. Unticking both kinds
        // then asks for >=50 and <50 at once, which no row meets.
        if (in.krav) {
            AddCondition(f, u"OrgFor>=50"_s, u"AND"_s);
        } else {
            AddCondition(f, u"(PS>6"_s, u"AND"_s);
            AddCondition(f, u"PS=Null)"_s, u"OR"_s);
        }
    }
    if (!in.roughage) {
        if (in.krav) {
            AddCondition(f, u"OrgFor<50"_s, u"AND"_s);
        } else {
            AddCondition(f, u"(PS<=6"_s, u"AND"_s);
            AddCondition(f, u"PS=Null)"_s, u"OR"_s);
        }
    }
    // The group is matched exactly here, not by prefix as in the herd filter; a typed 0 counts as
    // a group, and "012" means 12.
    if (const int group = TypedNumber(in.group); group >= 0)
        AddCondition(f, u"FeedGroupID = "_s + QString::number(group), u"AND"_s);
    if (const QString c = PrefixRangeFilter(u"FeedCode"_s, digits(in.code), 4); !c.isEmpty())
        AddCondition(f, c, u"AND"_s);
    if (in.typeId > 0)
        AddCondition(f, u"FeedTypeID="_s + QString::number(in.typeId), u"AND"_s);
    return f;
}

// Mode 1 with group 12 gives (RegionID=4 OR RegionID=7) AND FeedGroupID=12; without the brackets
// the group would bind to the last region only. Modes other than 1 and 2 set no region condition.
QString RegionModeFilter(int mode, int groupId)
{
    QString f;
    if (mode == 1) {
        AddCondition(f, u"(RegionID=4"_s, u"AND"_s);
        AddCondition(f, u"RegionID=7)"_s, u"OR"_s);
    } else if (mode == 2) {
        AddCondition(f, u"(RegionID=3"_s, u"AND"_s);
        AddCondition(f, u"RegionID=4"_s, u"OR"_s);
        AddCondition(f, u"RegionID=6"_s, u"OR"_s);
        AddCondition(f, u"RegionID=7)"_s, u"OR"_s);
    }
    if (groupId > 0)
        AddCondition(f, u"FeedGroupID="_s + QString::number(groupId), u"AND"_s);
    return f;
}

QString ParameterSelectionFilter(const QStringList &parameterIds)
{
    // Starting from a condition keeps the filter from being empty when nothing is chosen, as an
    // empty text would restrict nothing.
    QString f = u"FeedStuffID=0"_s;
    for (const QString &id : parameterIds) {
        QString quotedId = id;
        // Doubling a quote keeps it inside the literal: a'b is written 'a''b'.
        quotedId.replace(u'\'', u"''"_s);
        AddCondition(f, u"FSTParameterID='"_s + quotedId + u'\'', u"OR"_s);
    }
    return f;
}

void SetParameterSelection(ClientDataSet &values, bool show, const QStringList &chosen)
{
    if (!values.Active())
        return;
    // The text is set before filtering goes on, and filtering goes off before the text is cleared,
    // so an old or empty filter is never in force on the way.
    if (show) {
        values.SetFilter(ParameterSelectionFilter(chosen));
        values.SetFiltered(true);
    } else {
        values.SetFiltered(false);
        values.SetFilter(QString());
    }
}

void ParameterValueCellColors(const DataSet &values, const Field *field, bool secretAnalysis, const QColor &base,
                              bool highlight, CellAttributes &attrs)
{
    if (!field || (field->FieldName() != u"Value"_s && field->FieldName() != u"FSTParameterOriginName"_s))
        return;
    // The value is hidden by painting the text in the cell's own background, or in base when the
    // cell has none. This comes before the highlight test, so it holds for highlighted cells too.
    if (secretAnalysis && TNorForData::IsSecretParameter(values.FieldByName(u"FSTParameterID"_s).AsString())) {
        attrs.Text = attrs.Background.isValid() ? attrs.Background : base;
        return;
    }
    if (!highlight)
        ApplyOriginFont(values.FieldByName(u"OriginID"_s).AsString(), attrs.Font, attrs.Text);
}

// ---- identity fields -----------------------------------------------------------

TDigitEdit::TDigitEdit(int maxLength, bool dash, QWidget *parent) : QLineEdit(parent), dash_(dash)
{
    setMaxLength(maxLength);
    // the validator also refuses a paste that holds anything else
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(dash ? u"[0-9-]*"_s : u"[0-9]*"_s), this));
}

void TDigitEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    // Characters below 32, such as Backspace, and Ctrl or Alt combinations go on to QLineEdit, so
    // editing keys and shortcuts keep working.
    if (!t.isEmpty() && t.at(0).unicode() >= 32 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = t.at(0);
        const bool ok = (c >= u'0' && c <= u'9') || (dash_ && c == u'-');
        if (!ok) {
            QApplication::beep();
            // Accepting the event ends it here; an ignored key would travel on to the parent
            // widget.
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace registers
