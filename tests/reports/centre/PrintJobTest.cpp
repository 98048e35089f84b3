// The print job's rules without a window: selection bounds, the feed-kind
// filter, the text routines of the report forms, the column choices and the
// guarded output phase.

#include "reports/ReportText.h"
#include "reports/centre/PrintJob.h"

#include "../../app/HerdEnv.h"

#include "CommonSql/FormatSettings.h"
#include "platform/core/Fpu.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>

using namespace Qt::StringLiterals;
using platform::ds::ClientDataSet;
using platform::ds::FieldType;

// ReadUrvalBound both returns the bound and rewrites the typed text. An unreadable number or date
// empties the text and gives the widest bound for its side: 0 below, the maximum above.
TEST(UrvalBounds, TypedBoundsAreReadByKindAndUnreadableOnesEmptied)
{
    struct Case {
        quint8 kind;
        bool upper;
        QString typed;
        int maxLength;
        double number;
        QString bound;   // text rows
        QString shown;
    };
    // The upper default for numbers is as many nines as the edit holds: length 4 gives 9999, and
    // length 0 gives nine nines. Dates become day numbers counted from 1899-12-30, so 2026-03-01
    // is 46082. Text bounds lose their leading blanks and are cut to 12 characters even where the
    // edit allows 30, while the shown text stays as typed.
    const QList<Case> cases = {
        {ukNumber, false, u"12"_s, 3, 12, {}, u"12"_s},
        {ukNumber, false, u"1x"_s, 3, 0, {}, {}},
        {ukNumber, true, u"abc"_s, 4, 9999, {}, {}},
        {ukNumber, true, u"?"_s, 0, 999999999, {}, {}},
        {ukDate, false, u"20260301"_s, 10, 46082, {}, u"2026-03-01"_s},
        {ukDate, false, u"nej"_s, 10, 0, {}, {}},
        {ukDate, true, u"nej"_s, 10, kUrvalDateMax, {}, {}},
        {ukText, false, u"   Korn"_s, 12, 0, u"Korn"_s, u"   Korn"_s},
        {ukText, false, u"Havre och korn i blandning"_s, 30, 0, u"Havre och ko"_s, u"Havre och korn i blandning"_s},
        {ukText, true, u"  "_s, 12, 0, UrvalTextMax(), u"  "_s},
    };
    for (const Case &c : cases) {
        // A copy, because the call changes its argument and the case must keep the original for
        // the trace.
        QString text = c.typed;
        const TUrvalBound b = ReadUrvalBound(c.kind, c.upper, text, c.maxLength);
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(b.Kind, c.kind);
        // Only the member that belongs to the kind is compared; the 0 in the number column of text
        // rows is a filler.
        if (c.kind == ukText)
            EXPECT_EQ(b.Text, c.bound);
        else
            EXPECT_DOUBLE_EQ(b.Number, c.number);
        EXPECT_EQ(text, c.shown);
    }
}

TEST(UrvalBounds, CompletingRowsFillsDefaultsAndDescriptions)
{
    // Only the upper bound typed: active, lower 0, two blanks before the dash.
    TUrvalRow code;
    code.Kind = ukNumber;
    // The bound is set by hand, as if already read from the edit; CompleteUrvalRow gets the edit
    // texts separately, to decide whether the row is active and to build its description.
    code.High.Number = 25;
    CompleteUrvalRow(code, u"Kod nr:"_s, QString(), u"25"_s, 4);
    EXPECT_TRUE(code.Active);
    EXPECT_EQ(code.Low.Number, 0);
    EXPECT_EQ(code.High.Number, 25);
    EXPECT_EQ(code.Description, u"Kod nr:  - 25"_s);

    // Both empty: inactive, the upper bound from the edit's length; the description stays.
    TUrvalRow empty;
    empty.Description = u"gammal"_s;
    // The lower text is a single blank and still counts as empty. Length 4 gives the upper bound
    // 9999, as in ReadUrvalBound.
    CompleteUrvalRow(empty, u"Kod nr:"_s, u" "_s, QString(), 4);
    EXPECT_FALSE(empty.Active);
    EXPECT_EQ(empty.High.Number, 9999);
    EXPECT_EQ(empty.Description, u"gammal"_s);

    TUrvalRow name;
    name.Kind = ukText;
    name.Low.Text = u"Korn"_s;
    // The description uses the trimmed name, and the open upper side leaves the dash with a blank
    // after it.
    CompleteUrvalRow(name, u"Namn:"_s, u"  Korn"_s, QString(), 12);
    EXPECT_TRUE(name.Active);
    EXPECT_EQ(name.High.Text, UrvalTextMax());
    EXPECT_EQ(name.Description, u"Namn: Korn - "_s);

    TUrvalRow date;
    date.Kind = ukDate;
    CompleteUrvalRow(date, u"Datum:"_s, QString(), QString(), 10);
    EXPECT_EQ(date.High.Number, kUrvalDateMax);
}

TEST(UrvalBounds, TheEmptyUpperNameBoundLiesAboveEveryName)
{
    // An empty lower bound lets everything in from below, so these names test the upper bound
    // alone. They begin with letters that sort late, where a maximum such as a row of z would
    // fail.
    TUrvalRow row;
    row.Kind = ukText;
    row.Low.Text = QString();
    row.High.Text = UrvalTextMax();
    for (const QString &name : {u"Ärtor"_s, u"Åkerböna"_s, u"Ölkorn"_s, u"zzzz"_s, u"ÖÖÖÖÖÖÖÖÖÖÖÖ"_s, u"ÿÿÿ"_s})
        EXPECT_TRUE(UrvalTextInRange(row, name)) << name.toStdString();
    // Å sorts after Z, so Zebra falls below the bound, while öl lies above it in lower case too.
    row.Low.Text = u"Å"_s;
    EXPECT_FALSE(UrvalTextInRange(row, u"Zebra"_s));
    EXPECT_TRUE(UrvalTextInRange(row, u"öl"_s));
}

TEST(FeedKindFilter, FourBoxStatesFilterByPs)
{
    ClientDataSet feeds;
    feeds.AddField(u"Name"_s, FieldType::String, 20);
    feeds.AddField(u"PS"_s, FieldType::Float);
    feeds.CreateDataSet();
    feeds.AppendRecord({u"Korn"_s, 7.0});
    feeds.AppendRecord({u"Hö"_s, 3.0});
    // A feed without a PS value must survive each of the four filters, which is why both clauses
    // accept Null.
    feeds.AppendRecord({u"Salt"_s, QVariant()});
    struct Case {
        bool concentrate, forage;
        QString filter;
        QStringList names;
    };
    // Each cleared box adds one clause, and two clauses are joined with AND. Korn at 7 passes only
    // PS>6 and Hö at 3 only PS<=6, so with both boxes cleared no number can pass and Salt alone
    // remains. The value 6 itself belongs to the second clause.
    const QList<Case> cases = {
        {true, true, QString(), {u"Korn"_s, u"Hö"_s, u"Salt"_s}},
        {false, true, u"(PS>6 OR PS=Null)"_s, {u"Korn"_s, u"Salt"_s}},
        {true, false, u"(PS<=6 OR PS=Null)"_s, {u"Hö"_s, u"Salt"_s}},
        {false, false, u"(PS>6 OR PS=Null) AND (PS<=6 OR PS=Null)"_s, {u"Salt"_s}},
    };
    for (const Case &c : cases) {
        const QString filter = FeedKindFilter(c.concentrate, c.forage);
        EXPECT_EQ(filter, c.filter);
        feeds.SetFilter(filter);
        // The data set is reused, so filtering has to be switched for each case; an empty filter
        // turns it off.
        feeds.SetFiltered(!filter.isEmpty());
        QStringList names;
        for (feeds.First(); !feeds.Eof(); feeds.Next())
            names << feeds.FieldByName(u"Name"_s).AsString();
        EXPECT_EQ(names, c.names) << filter.toStdString();
    }
}

TEST(ReportText, FormatAutoDecimalsAndRatios)
{
    struct Case {
        bool showZero;
        double value;
        QString text;
    };
    // The number of decimals shrinks as the value grows: none for 100 and 123.4, one for 12.34,
    // two for 1.234. It is chosen before rounding, so 9.999 becomes 10,00 and not 10,0. Zero is
    // blank unless showZero is set; a negative value is blank even then.
    const QList<Case> cases = {
        {false, 123.4, u"123"_s}, {false, 12.34, u"12,3"_s}, {false, 1.234, u"1,23"_s}, {false, 0, QString()},
        {true, 0, u"0,00"_s},     {true, -1, QString()},      {false, 100, u"100"_s},   {false, 9.999, u"10,00"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatAutoDecimals(c.showZero, c.value), c.text) << c.value;

    QString text;
    // The text is extended by each call, with a tab before the quotient: 10 / 4 gives 2,5 and then
    // 500 / 2 gives 250.
    AppendRatio(1, text, true, false, 10, 4);
    EXPECT_EQ(text, u"\t2,5"_s);
    AppendRatio(99, text, true, false, 500, 2);
    EXPECT_EQ(text, u"\t2,5\t250"_s);
    // These two calls together add one tab and no number; the second has a divisor of 0 and must
    // not put out a quotient.
    AppendRatio(2, text, true, true, 1, 2);
    AppendRatio(2, text, false, false, 1, 0);
    EXPECT_EQ(text, u"\t2,5\t250\t"_s);
}

TEST(ReportText, AppendFieldTextByDisplayKind)
{
    ClientDataSet t;
    t.AddField(u"N"_s, FieldType::Float);
    t.AddField(u"D"_s, FieldType::Date);
    t.AddField(u"B"_s, FieldType::Boolean);
    t.AddField(u"L"_s, FieldType::Integer);
    t.AddField(u"T"_s, FieldType::String, 10);
    t.CreateDataSet();
    // Each case fills one record with a value per field type, but only the field named in the case
    // is read.
    struct Case {
        QVariant n, d, b, l, t;
        int kind;
        QString field;
        int decimals;
        bool showZero;
        QString text;
    };
    const QDate date(2026, 3, 1);
    // Blank results come from several rules: ftkPositive drops -2, ftkValue drops 0 unless
    // showZero is set, and a null stays blank even with showZero. The text "0" is treated like the
    // number zero. Asking for 9 decimals gives only four, so -1.5 becomes -1,5000. ftkLactation
    // writes kv for 0.
    const QList<Case> cases = {
        {12.345, {}, {}, {}, {}, ftkPositive, u"N"_s, 1, false, u"12,3"_s},
        {-2.0, {}, {}, {}, {}, ftkPositive, u"N"_s, 1, false, QString()},
        {0.0, {}, {}, {}, {}, ftkValue, u"N"_s, 2, false, QString()},
        {0.0, {}, {}, {}, {}, ftkValue, u"N"_s, 2, true, u"0,00"_s},
        {QVariant(), {}, {}, {}, {}, ftkValue, u"N"_s, 2, true, QString()},
        {-1.5, {}, {}, {}, {}, ftkValue, u"N"_s, 9, false, u"-1,5000"_s},
        {{}, date, {}, {}, {}, ftkShortDate, u"D"_s, 0, false, u"26-03-01"_s},
        {{}, date, {}, {}, {}, ftkDate, u"D"_s, 0, false, u"2026-03-01"_s},
        {{}, QVariant(), {}, {}, {}, ftkDate, u"D"_s, 0, false, QString()},
        {{}, {}, {}, {}, u"Kviga"_s, ftkText, u"T"_s, 0, false, u"Kviga"_s},
        {{}, {}, {}, {}, u"0"_s, ftkText, u"T"_s, 0, false, QString()},
        {{}, {}, {}, {}, u"0"_s, ftkText, u"T"_s, 0, true, u"0"_s},
        {{}, {}, true, {}, {}, ftkYes, u"B"_s, 0, false, u"Ja"_s},
        {{}, {}, false, {}, {}, ftkYes, u"B"_s, 0, false, QString()},
        {{}, {}, {}, 0, {}, ftkLactation, u"L"_s, 0, false, u"kv"_s},
        {{}, {}, {}, 3, {}, ftkLactation, u"L"_s, 0, false, u"3"_s},
    };
    for (const Case &c : cases) {
        // Emptying first leaves the new record as the only one, so no earlier case can be read by
        // mistake.
        t.EmptyDataSet();
        t.AppendRecord({c.n, c.d, c.b, c.l, c.t});
        // The starting x shows that the routine appends instead of replacing. A blank value still
        // adds its tab, which keeps later columns in place.
        QString text = u"x"_s;
        AppendFieldText(t.FieldByName(c.field), text, c.kind, true, c.decimals, c.showZero);
        EXPECT_EQ(text, u"x\t"_s + c.text) << c.kind << " " << c.field.toStdString();
    }
}

TEST(ReportText, AnimalMarks)
{
    ClientDataSet t;
    t.AddField(u"IDBONR"_s, FieldType::Integer);
    t.AddField(u"KDUTSLAG"_s, FieldType::Boolean);
    t.AddField(u"KDAMKO"_s, FieldType::Boolean);
    t.CreateDataSet();
    t.AppendRecord({123, false, false});
    QString text;
    bool seen = false;
    // Without a mark a blank takes its place, so the numbers line up. Unlike AppendFieldText, this
    // routine replaces the text: the same string is passed three times and holds one id each time.
    AnimalIdText(t, text, seen);
    EXPECT_EQ(text, u" 123"_s);
    EXPECT_FALSE(seen);
    t.Edit();
    t.FieldByName(u"KDAMKO"_s).SetAsBoolean(true);
    t.Post();
    AnimalIdText(t, text, seen);
    EXPECT_EQ(text, u"A 123"_s);
    EXPECT_TRUE(seen);
    t.Edit();
    // KDAMKO is still true here, so the star takes precedence over the A when both flags are set.
    t.FieldByName(u"KDUTSLAG"_s).SetAsBoolean(true);
    t.Post();
    AnimalIdText(t, text, seen);
    EXPECT_EQ(text, u"* 123"_s);
}

TEST(ColumnChoices, SavedForTheCatalogueAndLoadedBack)
{
    herdtest::HerdEnv env;
    ASSERT_EQ(BuildColumnCatalogue(8, 0).size(), 21);
    EXPECT_TRUE(BuildColumnCatalogue(0, 1).isEmpty());
    // A row is stored for each of the 21 places, with IDCOLUMN 0 to 20 as the place and IDSELECTED
    // as the catalogue index. The list gives 4, 0 and 7 at places 0, 1 and 2, and the other 18
    // places get -1.
    ASSERT_TRUE(SaveColumnChoices(env.herdDb(), 8, 1, 21, {4, 0, 7}));
    EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_rappdef WHERE IDGROUP = 8 AND IDREPORT = 1"_s).toInt(), 21);
    EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_rappdef WHERE IDGROUP = 8 AND IDREPORT = 1 AND IDSELECTED = -1"_s).toInt(), 18);
    EXPECT_EQ(env.herdScalar(u"SELECT MAX(IDCOLUMN) FROM rv_rappdef WHERE IDGROUP = 8 AND IDREPORT = 1"_s).toInt(), 20);
    EXPECT_EQ(LoadColumnChoices(env.herdDb(), 8, 1, 21), (QList<int>{4, 0, 7}));

    // A position beyond the catalogue is reset in the table; a FREE row is skipped.
    env.herdExec(u"UPDATE rv_rappdef SET IDSELECTED = 21 WHERE IDGROUP = 8 AND IDREPORT = 1 AND IDCOLUMN = 1"_s);
    env.herdExec(u"UPDATE rv_rappdef SET FREE = 1 WHERE IDGROUP = 8 AND IDREPORT = 1 AND IDCOLUMN = 2"_s);
    // Place 1 held index 21, one past the last valid index 20, and place 2 is marked FREE, so only
    // the 4 at place 0 is left.
    EXPECT_EQ(LoadColumnChoices(env.herdDb(), 8, 1, 21), (QList<int>{4}));
    EXPECT_EQ(env.herdScalar(u"SELECT IDSELECTED FROM rv_rappdef WHERE IDGROUP = 8 AND IDREPORT = 1 AND IDCOLUMN = 1"_s).toInt(), -1);
}

TEST(ColumnChoices, AFailedSaveWritesNothing)
{
    herdtest::HerdEnv env;
    // The trigger stops the save partway through the 21 places. In SQLite, ABORT undoes only the
    // failing statement and keeps the transaction open, so earlier rows vanish only if the save
    // rolls back itself.
    env.herdExec(u"CREATE TRIGGER stop_ten BEFORE INSERT ON rv_rappdef WHEN NEW.IDCOLUMN = 10 "
                 u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    EXPECT_FALSE(SaveColumnChoices(env.herdDb(), 8, 0, 21, {1, 2, 3}));
    EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_rappdef"_s).toInt(), 0);
    // A transaction left open here would make later work on the same connection part of the failed
    // save.
    EXPECT_FALSE(env.herdDb().inTransaction());
}

TEST(GuardedOutput, TheFloatingPointCheckIsOffOnlyWhileTheOutputRuns)
{
    testsupport::TempDir dir;
    const QString rpt = dir.file(u"RPFIL.RPT"_s);
    QList<bool> checks;
    TOutputGuardHooks hooks{[&](bool on) { checks << on; }};
    TReportJobChoices choices;
    choices.Preview = true;
    bool sawCheckOff = false;
    TReportOutputUi ui;
    // Looks at the latest hook call while the preview runs; the test for an empty list comes first
    // because last() needs an element.
    ui.showPreview = [&] { sawCheckOff = !checks.isEmpty() && !checks.last(); };
    // Creates an empty report file; the temporary QFile closes it at the end of the statement,
    // before the output phase deletes it.
    QFile(rpt).open(QIODevice::WriteOnly);
    // Sets a control word before the call. Afterwards the program's own word is expected, not the
    // one found on entry.
    platform::fpu::SetControlWord(0x027F);
    RunGuardedOutput(rpt, choices, true, ui, hooks);
    EXPECT_TRUE(sawCheckOff);
    EXPECT_EQ(checks, (QList<bool>{false, true}));
    EXPECT_EQ(platform::fpu::ControlWord(), platform::fpu::kProgramControlWord);
    EXPECT_FALSE(QFile::exists(rpt));

    // An exception in the output phase still runs the last step.
    checks.clear();
    // The first run deleted the file, so it is created again to show that the failing run removes
    // it too.
    QFile(rpt).open(QIODevice::WriteOnly);
    ui.showPreview = [] { throw std::runtime_error("preview"); };
    platform::fpu::SetControlWord(0x027F);
    // The exception must reach the caller, yet the check is switched back on, the control word set
    // and the file deleted on the way out.
    EXPECT_THROW(RunGuardedOutput(rpt, choices, true, ui, hooks), std::runtime_error);
    EXPECT_EQ(checks, (QList<bool>{false, true}));
    EXPECT_EQ(platform::fpu::ControlWord(), platform::fpu::kProgramControlWord);
    EXPECT_FALSE(QFile::exists(rpt));
}
