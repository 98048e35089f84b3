/*
 * Turns numbers, ratios and dataset fields into the text of report cells. The Append functions add
 * to a line the caller builds up, writing the tab before looking at the value, so that a blank
 * value still takes its column and later cells stay aligned. The number formats go through
 * DecimalMask, which keeps the count of decimals within 0 to 4.
 */
#include "reports/ReportText.h"

#include "CommonSql/FormatSettings.h"
#include "platform/dataset/DataSet.h"

#include <algorithm>

using platform::ds::Field;

QString DecimalMask(int index)
{
    static const QString masks[] = {QStringLiteral("#;;0"), QStringLiteral("#0.0"), QStringLiteral("#0.00"),
                                     QStringLiteral("#0.000"), QStringLiteral("#0.0000")};
    return masks[std::clamp(index, 0, 4)];
}

QString FormatAutoDecimals(bool showZero, double value)
{
    // The unrounded value chooses the decimals: 123.4 gets none, 12.34 one and 1.234 two, and
    // 9.996 still gets two. Negative values give an empty text.
    const int mask = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    if (value > 0 || (value == 0 && showZero))
        return FormatFloat(DecimalMask(mask), value);
    return QString();
}

void AppendRatio(int maskIndex, QString &text, bool withTab, bool suppress, double a, double b)
{
    if (withTab)
        text += QLatin1Char('\t');
    // A divisor of zero or less leaves the cell blank. Index 99 selects automatic decimals and
    // must be tested here, since DecimalMask would clamp it to four: 30 / 4 = 7.5 gets two
    // decimals with 99 and one with index 1.
    if (b > 0 && !suppress)
        text += maskIndex == 99 ? FormatAutoDecimals(false, a / b) : FormatFloat(DecimalMask(maskIndex), a / b);
}

namespace {

// The date's text in the short date form, when the date lies above day 0.
QString DateText(const Field &field)
{
    if (field.IsNull())
        return QString();
    const QDate d = field.AsDate();
    // Day 0 and earlier count as no date, so a stored zero prints as blank.
    if (!d.isValid() || d <= QDate(1899, 12, 30))
        return QString();
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), d);
}

} // namespace

// An unknown kind adds nothing but the tab.
void AppendFieldText(const Field &field, QString &text, int kind, bool withTab, int decimals, bool showZero)
{
    if (withTab)
        text += QLatin1Char('\t');
    const QString mask = DecimalMask(std::min(decimals, 4));
    switch (kind) {
    case ftkPositive:
        // showZero has no effect for this kind; zero, negative and null values stay blank.
        if (!field.IsNull() && field.AsFloat() > 0)
            text += FormatFloat(mask, field.AsFloat());
        break;
    case ftkValue:
        if (!field.IsNull() && (field.AsFloat() != 0 || showZero))
            text += FormatFloat(mask, field.AsFloat());
        break;
    case ftkShortDate:
        // Drops the century: 2024-03-05 becomes 24-03-05. An empty date text stays empty.
        text += DateText(field).mid(2, 8);
        break;
    case ftkDate:
        text += DateText(field).left(10);
        break;
    case ftkText:
        if (!field.IsNull()) {
            bool number = false;
            const double v = field.Value().toDouble(&number);
            // Text that reads as the number zero, such as "0" or "0.0", follows showZero; text
            // that is not a number is printed as it is.
            if (!number || v != 0 || showZero)
                text += field.AsString();
        }
        break;
    case ftkYes:
        if (!field.IsNull() && field.AsBoolean())
            text += QStringLiteral("Ja");
        break;
    case ftkLactation:
        // Null and 0 are treated alike and print "kv", so this kind does not leave a cell blank.
        if (!field.IsNull() && field.AsInteger() != 0)
            text += field.AsString();
        else
            text += QStringLiteral("kv");
        break;
    default:
        break;
    }
}

void AnimalIdText(const platform::ds::DataSet &table, QString &text, bool &seen)
{
    const Field *culled = table.FindField(QStringLiteral("KDUTSLAG"));
    const Field *nursing = table.FindField(QStringLiteral("KDAMKO"));
    const bool isCulled = culled && !culled->IsNull() && culled->AsBoolean();
    const bool isNursing = nursing && !nursing->IsNull() && nursing->AsBoolean();
    // seen is only ever set here, not cleared, so a caller can pass the same flag for many rows
    // and learn whether some row was marked. It must be initialised before the first call.
    if (!seen)
        seen = isCulled || isNursing;
    const QString mark = isCulled ? QStringLiteral("*") : isNursing ? QStringLiteral("A") : QString();
    // Replaces text instead of appending. The blank is there without a mark too: 123 gives "*
    // 123", "A 123" or " 123", and the culled mark wins when both apply. The two flag columns may
    // be absent from the table, while IDBONR is expected.
    text = mark + QLatin1Char(' ') + table.FieldByName(QStringLiteral("IDBONR")).AsString();
}
