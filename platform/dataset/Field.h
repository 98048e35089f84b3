#pragma once
// A field of a data set: one column of the current record, typed, with the
// display and validation attributes and the events of the platform the
// program was written against. A field reads and writes the record the data
// set has in hand: the current row while browsing, the edit buffer while
// editing or inserting, the row being filtered or calculated inside those
// events, or a row read by position for a grid.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform::ds {

class DataSet;

enum class FieldType {
    Unknown,
    String,    // text of at most Size characters (0: unlimited)
    Memo,      // long text
    Smallint,  // 16-bit signed
    Integer,   // 32-bit signed
    Word,      // 16-bit unsigned
    LargeInt,  // 64-bit signed
    AutoInc,   // integer numbered by the table as rows are added
    Boolean,
    Float,
    Currency,
    Date,
    Time,
    DateTime,
    Blob,
};

enum class FieldKind {
    Data,        // stored in the rows
    Calculated,  // computed by OnCalcFields
    Lookup,      // looked up in another data set
    Aggregate,   // SUM/COUNT/MIN/MAX/AVG over the visible rows
};

bool IsIntegerType(FieldType t);
bool IsFloatType(FieldType t);            // Float, Currency
inline bool IsNumericType(FieldType t) { return IsIntegerType(t) || IsFloatType(t); }
bool IsTextType(FieldType t);             // String, Memo
bool IsDateTimeType(FieldType t);         // Date, Time, DateTime
QString FieldTypeName(FieldType t);

// The conventions of the texts of fields: decimal comma and ISO dates, as the
// program is Swedish throughout. Reading a real accepts "." as well.
struct FieldFormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QString dateFormat = QStringLiteral("yyyy-MM-dd");       // Qt notation
    QString timeFormat = QStringLiteral("HH:mm:ss");
};
const FieldFormatSettings &FieldFormats();
void SetFieldFormats(const FieldFormatSettings &settings);

// A real as the platform's general format writes it: at most `precision`
// significant digits, no trailing zeros, the decimal separator of the field
// formats, exponent form ("1E-6") for very small or large magnitudes.
QString FloatToText(double v, int precision = 15);
// A number in a display format of the platform ("#0.0", "#,##0.00",
// "0;-0;zero" sections, "0.00E+00"): '0' digit, '#' optional digit, '.'
// decimal point, ',' thousands, quoted text literal. Halves round away from zero.
QString FormatFloat(const QString &format, double v);
// A date-time in a platform format ("yyyy-mm-dd hh:nn:ss", "d/m", "ddd").
QString FormatDateTime(const QString &format, const QDateTime &v);

// Converts a value to the storage form of a field type: integers as qlonglong,
// reals as double, Booleans as bool, dates as QDate, date-times as QDateTime,
// times as QTime, texts as QString. Null (an invalid or null QVariant, or an
// empty text for a non-text type) gives QVariant(). A value that does not
// convert raises platform::EConvertError with the platform's text. A text
// longer than a string field's size is cut at whole characters: the first
// half of a character that does not fit goes with it.
QVariant ConvertToFieldType(const QVariant &value, FieldType type, int size = 0);

// The longest string field that holds a one-line text (a name, an id, a code):
// what is written into one has no line breaks or other control characters.
// Longer string fields (a 2000-character comment) and memos may hold lines.
inline constexpr int kOneLineTextMaxSize = 255;
bool IsOneLineText(FieldType type, int size);
// A text as a one-line field stores it: each run of control characters (tab,
// line and paragraph breaks among them) becomes one blank, and is dropped at
// either end; a lone half of a character (a surrogate without its pair, left
// by an editor's cut) is dropped.
QString OneLineText(const QString &text);

class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;
    ~Field();

    // ---- identity ----
    const QString &FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    FieldKind Kind() const { return kind_; }
    bool Calculated() const { return kind_ == FieldKind::Calculated; }
    bool IsLookup() const { return kind_ == FieldKind::Lookup; }
    int Size() const { return size_; }
    int Index() const;                         // position in the data set's Fields()
    DataSet &GetDataSet() const { return *ds_; }

    // ---- attributes ----
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void SetDisplayLabel(const QString &s) { label_ = s; }
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int w) { displayWidth_ = w; }
    bool Required() const { return required_; }
    void SetRequired(bool b) { required_ = b; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool b) { readOnly_ = b; }
    bool Visible() const { return visible_; }
    void SetVisible(bool b) { visible_ = b; }
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment a) { alignment_ = a; alignmentSet_ = true; }
    const QString &DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString &f) { displayFormat_ = f; }
    const QString &EditFormat() const { return editFormat_; }
    void SetEditFormat(const QString &f) { editFormat_ = f; }
    const QString &EditMask() const { return editMask_; }
    void SetEditMask(const QString &m) { editMask_ = m; }
    // "True;False" by default: the texts of a Boolean field.
    const QString &DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const QString &v) { displayValues_ = v; }
    // Range of a numeric field; both 0 means no range check.
    double MinValue() const { return minValue_; }
    double MaxValue() const { return maxValue_; }
    void SetMinValue(double v) { minValue_ = v; }
    void SetMaxValue(double v) { maxValue_ = v; }
    // The value a new record starts with (before OnNewRecord); invalid for none.
    // SQL tables take it from a constant DEFAULT of the column.
    const QVariant &DefaultValue() const { return default_; }
    void SetDefaultValue(const QVariant &v) { default_ = v; }
    int Precision() const { return precision_; }   // significant digits of AsString for reals (15)
    void SetPrecision(int p) { precision_ = p; }
    int Tag = 0;
    // Key fields of the owning data set that form the key of a lookup field.
    const QString &KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString &s) { keyFields_ = s; }
    DataSet *LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(DataSet *ds) { lookupDataSet_ = ds; }
    const QString &LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const QString &s) { lookupKeyFields_ = s; }
    const QString &LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const QString &s) { lookupResultField_ = s; }
    // Expression of an aggregate field, e.g. "SUM(Amount)".
    const QString &Expression() const { return expression_; }
    // Whether the primary key of an SQL table holds this column.
    bool InPrimaryKey() const { return inKey_; }

    // ---- value ----
    QVariant Value() const;
    void SetValue(const QVariant &v);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }
    QString AsString() const;
    void SetAsString(const QString &s);
    double AsFloat() const;
    void SetAsFloat(double v);
    int AsInteger() const;
    void SetAsInteger(int v) { SetAsLargeInt(v); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QDateTime AsDateTime() const;   // invalid for null
    void SetAsDateTime(const QDateTime &v);
    QDate AsDate() const;           // invalid for null
    void SetAsDate(const QDate &v);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double v) { SetAsFloat(v); }

    // The value before the row was changed (from the change log of an
    // in-memory table, or the value when editing began); the current value
    // for an unchanged row.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }

    // Texts for display and editing: OnGetText when assigned, else the value
    // in DisplayFormat (DisplayText) or EditFormat (Text).
    QString DisplayText() const;
    QString Text() const;
    // Sets the value from typed text: OnSetText when assigned, else AsString.
    void SetText(const QString &text);

    // True when the field can take a value now: a data field that is not
    // read-only of a data set that can be modified (a calculated field only
    // while the data set calculates).
    bool CanModify() const;

    // Asks the data-aware control bound to this field to take the focus.
    void FocusControl();

    // ---- events ----
    // Called with the new value in place (reading the field gives it);
    // throwing rejects the value and the old one stays.
    std::function<void(Field &)> OnValidate;
    std::function<void(Field &)> OnChange;
    std::function<void(Field &, QString &text, bool displayText)> OnGetText;
    std::function<void(Field &, const QString &text)> OnSetText;

private:
    friend class DataSet;
    Field(DataSet *ds, const QString &name, FieldType type, int size, FieldKind kind);
    QString textOf(const QVariant &v, bool display) const;

    DataSet *ds_;
    QString name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    int slot_ = -1;     // data: column in the row; calculated/lookup: calc slot
    QString label_;
    int displayWidth_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    bool inKey_ = false;
    bool alignmentSet_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QString displayFormat_, editFormat_, editMask_;
    QString displayValues_ = QStringLiteral("True;False");
    double minValue_ = 0, maxValue_ = 0;
    int precision_ = 15;
    QVariant default_;
    QString keyFields_, lookupKeyFields_, lookupResultField_;
    DataSet *lookupDataSet_ = nullptr;
    QString expression_;
};

} // namespace platform::ds
