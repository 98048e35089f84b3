#pragma once
// Text routines the report forms build their tab-separated lines with:
// numbers with as many decimals as their size asks, ratios, field values by
// display kind, and the animal mark. Decimal masks 0 to 4: "#;;0", "#0.0",
// "#0.00", "#0.000", "#0.0000" (the locale's decimal separator).

#include <QString>

namespace platform::ds {
class DataSet;
class Field;
}

// The decimal mask of an index (0 to 4; a larger index gives 4).
QString DecimalMask(int index);
// 100 and above without decimals, 10 and above with one, below 10 with two;
// 0 only when showZero (with two decimals); a negative value gives empty text.
QString FormatAutoDecimals(bool showZero, double value);
// Appends a tab when withTab; then, when b > 0 and not suppress, a / b with the
// mask (index 99: FormatAutoDecimals without zero).
void AppendRatio(int maskIndex, QString &text, bool withTab, bool suppress, double a, double b);

// Display kinds of AppendFieldText.
enum TFieldTextKind {
    ftkPositive = 0,     // the value, only when above 0
    ftkValue = 1,        // the value when not null and (not 0 or showZero)
    ftkShortDate = 2,    // a date as "yy-mm-dd"
    ftkDate = 3,         // a date as "yyyy-mm-dd"
    ftkText = 4,         // the field's text when not null and (not 0 or showZero)
    ftkYes = 5,          // "Ja" when true
    ftkLactation = 6,    // the field's text when its integer is not 0, else "kv"
};
// Appends a tab when withTab, then the field by display kind with the mask of
// min(decimals, 4).
void AppendFieldText(const platform::ds::Field &field, QString &text, int kind, bool withTab, int decimals,
                     bool showZero);
// The animal of the current row: text := mark, a blank and IDBONR, the mark
// "*" for a culled animal (KDUTSLAG), else "A" for a nursing cow (KDAMKO),
// else empty; seen becomes true when the animal is either.
void AnimalIdText(const platform::ds::DataSet &table, QString &text, bool &seen);
