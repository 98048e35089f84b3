// Typing into the grid's cell editors as a user does: keys into the real
// editor of a grid in a dialog, committed with Enter or Tab. Numbers in the
// program's form (decimal comma, the keypad's point), nothing clamped or
// dropped, refused texts kept in the open editor, and Enter never reaching
// the dialog's default button. Also Ctrl+A in a bound text box.

#include <gtest/gtest.h>

#include "CellTyping.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/SpinCellEditor.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace platform::ds;

namespace {

constexpr int kAmount = 1, kStart = 2, kName = 0, kDryMatter = 3;

struct RationDialog {
    QStringList errors;
    QStringList changes;
    int steps = 0;
    ClientDataSet cds;
    DataSource src{&cds};
    QDialog dialog;
    DataGrid *grid = new DataGrid(&dialog);

    RationDialog()
    {
        cds.AddField("BENAMN", FieldType::String, 20);
        cds.AddField("VIGIVA", FieldType::Float);
        cds.AddField("DASTART", FieldType::Date);
        // kept by the program from the amount: 0 to 100 kg of dry matter
        Field &dm = cds.AddField("VIKGTS", FieldType::Float);
        dm.SetMinValue(0);
        dm.SetMaxValue(100);
        cds.CreateDataSet();
        cds.AppendRecord({"Korn", 1.0, QDate(2027, 1, 1), 0.9});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected({"BENAMN\t10\tFodermedel\tF\t", "VIGIVA\t7\tGiva, kg\tF\t", "DASTART\t10\tStartdatum\tF\t",
                           "VIKGTS\t7\tMängd~kg TS\tT\t"});
        grid->SetCellEditor("VIGIVA", [this](QWidget *parent) {
            auto *spin = new SpinCellEditor(parent);
            spin->setDecimals(2);
            spin->setRange(0, 99.99);
            spin->setSingleStep(0.5);
            QObject::connect(spin, &SpinCellEditor::Stepped, spin, [this] { ++steps; });
            return spin;
        });
        grid->OnFieldChanged = [this](DataGrid &, Field *f) { changes << f->FieldName(); };
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        SetDataErrorHandler([this](const QString &m) { errors << m; });
        dialog.resize(500, 250);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    ~RationDialog()
    {
        grid->OnFieldChanged = nullptr;
        SetDataErrorHandler(nullptr);
    }

    QModelIndex cell(int col) const { return grid->Model()->index(grid->Model()->CurrentRow(), col); }
    QWidget *open(int col)
    {
        return celltyping::OpenCellEditor(grid, grid->Model()->CurrentRow(), grid->Model()->ColumnAt(col).FieldName);
    }
    static QString textOf(QWidget *editor)
    {
        if (auto *spin = qobject_cast<SpinCellEditor *>(editor))
            return spin->EditText();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        return QString();
    }
};

} // namespace

TEST(CellEditing, TypedTextIsStoredAsTypedOrRefusedInTheOpenEditor)
{
    struct Case {
        const char *name;
        int column;
        QString typed;
        Qt::Key commit;
        QVariant stored;      // the field's value afterwards
        QString refusal;      // the message, empty when accepted
    };
    const Case cases[] = {
        {"decimal comma", kAmount, "2,5", Qt::Key_Return, 2.5, {}},
        {"a fraction below one", kAmount, "0,2", Qt::Key_Enter, 0.2, {}},
        {"the keypad's point", kAmount, "0.25", Qt::Key_Return, 0.25, {}},
        {"committed by Tab", kAmount, "1,5", Qt::Key_Tab, 1.5, {}},
        {"more decimals than shown", kAmount, "0,125", Qt::Key_Return, 0.125, {}},
        {"the range's top", kAmount, "99,99", Qt::Key_Return, 99.99, {}},
        {"the range's bottom", kAmount, "0", Qt::Key_Return, 0.0, {}},
        {"beyond the range", kAmount, "99999999", Qt::Key_Return, 1.0,
         "99999999 is not a valid value for field 'Giva, kg'. The allowed range is 0 to 99,99"},
        {"below the range", kAmount, "-5", Qt::Key_Return, 1.0,
         "-5 is not a valid value for field 'Giva, kg'. The allowed range is 0 to 99,99"},
        {"a date that does not exist", kStart, "2027-02-30", Qt::Key_Return, QDate(2027, 1, 1),
         "'2027-02-30' is not a valid date for field 'Startdatum'"},
        {"a date of zeros", kStart, "0000-00-00", Qt::Key_Tab, QDate(2027, 1, 1),
         "'0000-00-00' is not a valid date for field 'Startdatum'"},
    };
    for (const Case &c : cases) {
        RationDialog d;
        QWidget *editor = d.open(c.column);
        ASSERT_TRUE(editor) << c.name;
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, c.commit);
        const QString field = c.column == kAmount ? "VIGIVA" : "DASTART";
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(d.errors, QStringList()) << c.name;
            EXPECT_EQ(d.changes, QStringList{field}) << c.name;   // one edit, one consequence
            d.cds.CheckBrowseMode();
        } else {
            EXPECT_EQ(d.errors, QStringList{c.refusal}) << c.name;
            EXPECT_EQ(d.grid->indexWidget(d.cell(c.column)), editor) << c.name;
            EXPECT_EQ(RationDialog::textOf(editor), c.typed) << c.name;
            EXPECT_TRUE(d.changes.isEmpty()) << c.name;
            QTest::keyClick(editor, Qt::Key_Escape);   // the cell is cancelled without a word more, the dialog stays
            EXPECT_TRUE(d.dialog.isVisible()) << c.name;
            EXPECT_FALSE(d.grid->indexWidget(d.cell(c.column))) << c.name;
            EXPECT_EQ(d.errors.size(), 1) << c.name;
        }
        EXPECT_EQ(d.cds.FieldByName(field).Value(), c.stored) << c.name;
        EXPECT_TRUE(d.dialog.isVisible()) << c.name;
        EXPECT_EQ(d.dialog.result(), 0) << c.name;
    }
}

TEST(CellEditing, ARefusedValueKeepsTheRowBeingTypedAndTheDialog)
{
    RationDialog d;
    d.cds.Append();
    QWidget *name = d.open(kName);
    ASSERT_TRUE(name);
    QTest::keyClicks(name, "Havre");
    QTest::keyClick(name, Qt::Key_Tab);
    QWidget *amount = d.grid->indexWidget(d.cell(kAmount));
    ASSERT_TRUE(amount);   // Tab went on to the next cell's editor
    amount->setFocus();
    QTest::keyClicks(amount, "abc");   // letters never reach a number
    QTest::keyClicks(amount, "150");
    QTest::keyClick(amount, Qt::Key_Return);
    ASSERT_EQ(d.errors.size(), 1);
    EXPECT_EQ(RationDialog::textOf(amount), "150");
    // a click elsewhere in the grid does not take the refused cell away
    QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {}, d.grid->visualRect(d.cell(kStart)).center());
    EXPECT_EQ(d.grid->indexWidget(d.cell(kAmount)), amount);
    // Escape cancels the cell; the row being typed stays
    QTest::keyClick(amount, Qt::Key_Escape);
    EXPECT_FALSE(d.grid->indexWidget(d.cell(kAmount)));
    QTest::keyClick(d.grid, Qt::Key_Return);   // an Enter that opens no editor
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_EQ(d.cds.State(), DataSetState::Insert);
    EXPECT_EQ(d.cds.FieldByName("BENAMN").AsString(), "Havre");
    EXPECT_TRUE(d.cds.FieldByName("VIGIVA").IsNull());
}

TEST(CellEditing, EachStepIsAnEditOfItsOwnAndTypedTextWaitsForTheCommit)
{
    RationDialog d;
    auto *spin = qobject_cast<SpinCellEditor *>(d.open(kAmount));
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->EditText(), "1,00");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(d.steps, 3);
    EXPECT_EQ(spin->EditText(), "2,50");
    // typing changes nothing until the commit
    spin->selectAll();
    QTest::keyClicks(spin, "3,75");
    EXPECT_DOUBLE_EQ(d.cds.FieldByName("VIGIVA").AsFloat(), 1.0);
    EXPECT_TRUE(d.changes.isEmpty());
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(d.cds.FieldByName("VIGIVA").AsFloat(), 3.75);
    EXPECT_EQ(d.changes, QStringList{"VIGIVA"});
    EXPECT_TRUE(d.dialog.isVisible());
}

TEST(CellEditing, AStepGoesFromTheNumberTypedAlsoAtTheRangesEnds)
{
    // the amount last written is at an end of the range (or empty), the user
    // types another and steps from it at once
    struct Case {
        const char *name;
        QVariant stored;
        const char *typed;
        Qt::Key key;
        const char *shown;
    } cases[] = {
        {"an empty amount, then 2 and down", QVariant(), "2", Qt::Key_Down, "1,50"},
        {"0 stored, then 3 and down", 0.0, "3", Qt::Key_Down, "2,50"},
        {"the top stored, then 5 and up", 99.99, "5", Qt::Key_Up, "5,50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RationDialog d;
        d.cds.Edit();
        d.cds.FieldByName("VIGIVA").SetValue(c.stored);
        d.cds.Post();
        auto *spin = qobject_cast<SpinCellEditor *>(d.open(kAmount));
        ASSERT_TRUE(spin);
        spin->selectAll();
        QTest::keyClicks(spin, c.typed);
        QTest::keyClick(spin, c.key);
        EXPECT_EQ(spin->EditText(), c.shown);
        EXPECT_EQ(d.steps, 1);
    }
}

TEST(CellEditing, CtrlAInABoundTextSelectsWhatThePasteOrTheKeysReplace)
{
    struct Case {
        const char *name;
        QString paste;   // pasted with Ctrl+V, else typed
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {"a paste after Ctrl+A", "Höstfoder", {}, "Höstfoder"},
        {"keys after Ctrl+A", {}, "Vår", "Vår"},
    };
    for (const Case &c : cases) {
        ClientDataSet cds;
        cds.AddField("BENAMN", FieldType::String, 30);
        cds.CreateDataSet();
        cds.AppendRecord({"Vinterfoder"});
        cds.First();
        DataSource src(&cds);
        QDialog form;
        DBEdit name(&form);
        name.SetDataSource(&src);
        name.SetDataField("BENAMN");
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        name.setFocus();
        QTest::keyClick(&name, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(name.selectedText(), "Vinterfoder") << c.name;
        if (!c.paste.isEmpty()) {
            QApplication::clipboard()->setText(c.paste);
            QTest::keyClick(&name, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(&name, c.typed);
        }
        cds.Post();
        EXPECT_EQ(cds.FieldByName("BENAMN").AsString(), c.stored) << c.name;
    }
}

TEST(CellEditing, APostingWritesTheOpenEditorAsEnterDoesAndStopsOnARefusal)
{
    struct Case {
        const char *name;
        int column;
        QString typed;       // empty: the editor is opened and left as it is
        bool editing;        // the row is in edit state already (a Post), else browsing
        QVariant stored;     // the field's value afterwards
        QString refusal;     // the message, empty when accepted
    };
    const Case cases[] = {
        {"an amount while browsing", kAmount, "2,5", false, 2.5, {}},
        {"an amount of a row in edit", kAmount, "2,5", true, 2.5, {}},
        {"a name", kName, "Havre", false, "Havre", {}},
        {"an untouched editor", kAmount, {}, false, 1.0, {}},
        {"an amount beyond the range", kAmount, "150", false, 1.0,
         "150 is not a valid value for field 'Giva, kg'. The allowed range is 0 to 99,99"},
        {"a date that does not exist", kStart, "2027-02-30", true, QDate(2027, 1, 1),
         "'2027-02-30' is not a valid date for field 'Startdatum'"},
    };
    for (const Case &c : cases) {
        RationDialog d;
        if (c.editing)
            d.cds.Edit();
        QWidget *editor = d.open(c.column);
        ASSERT_TRUE(editor) << c.name;
        QTest::keyClicks(editor, c.typed);
        const QString field = d.grid->Model()->ColumnAt(c.column).FieldName;
        bool aborted = false;
        try {
            if (c.editing)
                d.cds.Post();
            else
                d.cds.CheckBrowseMode();
        } catch (const platform::EAbort &) {
            aborted = true;
        }
        EXPECT_EQ(d.cds.FieldByName(field).Value(), c.stored) << c.name;
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(aborted) << c.name;
            EXPECT_EQ(d.errors, QStringList()) << c.name;
            EXPECT_EQ(d.changes, c.typed.isEmpty() ? QStringList() : QStringList{field}) << c.name;
            EXPECT_EQ(d.cds.State(), DataSetState::Browse) << c.name;
            if (!c.typed.isEmpty())   // written and closed, as by Enter
                EXPECT_FALSE(d.grid->indexWidget(d.cell(c.column))) << c.name;
            continue;
        }
        // the posting stops with the message; the cell stays in edit with the text as typed
        EXPECT_TRUE(aborted) << c.name;
        EXPECT_EQ(d.errors, QStringList{c.refusal}) << c.name;
        EXPECT_EQ(d.grid->indexWidget(d.cell(c.column)), editor) << c.name;
        EXPECT_EQ(RationDialog::textOf(editor), c.typed) << c.name;
        EXPECT_TRUE(editor->hasFocus()) << c.name;
        QTest::keyClick(editor, Qt::Key_Escape);
        d.cds.CheckBrowseMode();
        EXPECT_EQ(d.cds.FieldByName(field).Value(), c.stored) << c.name;
        EXPECT_EQ(d.errors.size(), 1) << c.name;
    }
}

TEST(CellEditing, ARefusedNumberStaysAsTypedWhileItsMessageHasTheFocus)
{
    // the refusal in a message box of its own, which takes the focus from the
    // editor and gives it back, as the user sees it
    enum class Commit { Enter, Posting, ClickOnAnotherRow };
    struct Case {
        const char *name;
        Commit commit;
    };
    const Case cases[] = {
        {"Enter", Commit::Enter},
        {"a posting of the data set", Commit::Posting},
        {"a click on another row", Commit::ClickOnAnotherRow},
    };
    for (const Case &c : cases) {
        RationDialog d;
        d.cds.AppendRecord({"Havre", QVariant(), QDate(2027, 1, 1), 0.0});   // a feed without an amount
        d.cds.Last();
        platform::ui::ScriptedMessages answers;
        testsupport::FocusTakingMessages boxes;
        SetDataErrorHandler([&d](const QString &m) {
            d.errors << m;
            platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly);
        });
        auto *spin = qobject_cast<SpinCellEditor *>(d.open(kAmount));
        ASSERT_TRUE(spin) << c.name;
        QTest::keyClicks(spin, "-5");
        if (c.commit == Commit::Enter)
            QTest::keyClick(spin, Qt::Key_Return);
        else if (c.commit == Commit::Posting)
            EXPECT_THROW(d.cds.CheckBrowseMode(), platform::EAbort) << c.name;
        else
            QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {},
                              d.grid->visualRect(d.grid->Model()->index(0, kAmount)).center());
        ASSERT_EQ(answers.count(), 1) << c.name;
        EXPECT_EQ(d.grid->indexWidget(d.cell(kAmount)), spin) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), spin) << c.name;
        EXPECT_EQ(spin->EditText(), "-5") << c.name;   // never the range's bottom, "0,00"
        // the next Enter refuses it again and writes nothing
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_EQ(answers.count(), 2) << c.name;
        EXPECT_EQ(spin->EditText(), "-5") << c.name;
        EXPECT_TRUE(d.changes.isEmpty()) << c.name;
        QTest::keyClick(spin, Qt::Key_Escape);
        d.cds.CheckBrowseMode();
        EXPECT_TRUE(d.cds.FieldByName("VIGIVA").IsNull()) << c.name;
        EXPECT_EQ(answers.count(), 2) << c.name;
    }
}

TEST(CellEditing, AnotherWindowTakingTheActivationIsNoLeaveOfTheCell)
{
    // a question, a dialog or another program comes up over a cell being
    // typed: nothing is written or refused then; the text waits in the cell
    for (const QString &typed : {QStringLiteral("2,5"), QStringLiteral("-5")}) {
        RationDialog d;
        auto *spin = qobject_cast<SpinCellEditor *>(d.open(kAmount));
        ASSERT_TRUE(spin) << typed.toStdString();
        QTest::keyClicks(spin, typed);
        QDialog other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_NE(QApplication::focusWidget(), spin);
        EXPECT_TRUE(d.errors.isEmpty()) << typed.toStdString();
        EXPECT_TRUE(d.changes.isEmpty()) << typed.toStdString();
        other.hide();
        d.dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
        EXPECT_EQ(d.grid->indexWidget(d.cell(kAmount)), spin) << typed.toStdString();
        EXPECT_EQ(spin->EditText(), typed) << typed.toStdString();
        // the user's Enter writes it, or refuses it, then
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_EQ(d.errors.size(), typed == "-5" ? 1 : 0) << typed.toStdString();
        EXPECT_EQ(d.cds.FieldByName("VIGIVA").AsFloat(), typed == "-5" ? 1.0 : 2.5) << typed.toStdString();
    }
}

TEST(CellEditing, APostEndsWhereTheEditorsOwnWriteAlreadyPostedOrCancelledTheRow)
{
    struct Case {
        const char *name;
        bool posts;          // the hook posts the row (a calculation on the amount), else cancels it
        QVariant stored;
        int postings;
    };
    const Case cases[] = {
        {"posted by the hook", true, 2.5, 1},
        {"cancelled by the hook", false, 1.0, 0},
    };
    for (const Case &c : cases) {
        RationDialog d;
        int postings = 0;
        d.cds.AfterPost = [&postings](DataSet &) { ++postings; };
        d.grid->OnFieldChanged = [&d, &c](DataGrid &, Field *) { c.posts ? d.cds.Post() : d.cds.Cancel(); };
        d.cds.Edit();
        QWidget *editor = d.open(kAmount);
        ASSERT_TRUE(editor) << c.name;
        QTest::keyClicks(editor, "2,5");
        EXPECT_NO_THROW(d.cds.Post()) << c.name;
        EXPECT_EQ(d.cds.State(), DataSetState::Browse) << c.name;
        EXPECT_EQ(postings, c.postings) << c.name;
        EXPECT_EQ(d.cds.FieldByName("VIGIVA").Value(), c.stored) << c.name;
        EXPECT_TRUE(d.errors.isEmpty()) << c.name;
        d.grid->OnFieldChanged = nullptr;
    }
}

TEST(CellEditing, ARefusalAfterTheWriteKeepsTheOldValueAndNamesTheColumnTitle)
{
    struct Case {
        const char *name;
        QString typed;
        QString refusal;
    };
    // each refuses the amount after it was written into the row
    const Case cases[] = {
        {"the window's check of the change", "60", "Orimlig maxgiva!"},
        {"a value the change computes out of its range", "5",
         "200 is not a valid value for field 'Mängd kg TS'. The allowed range is 0 to 100"},
        {"a text that sets the row in part", "40", "Foder saknas"},
    };
    for (const Case &c : cases) {
        RationDialog d;
        d.cds.Append();   // a row being typed
        d.cds.FieldByName("BENAMN").SetAsString("Havre");
        d.cds.FieldByName("VIGIVA").SetAsFloat(1.5);
        d.cds.FieldByName("VIKGTS").SetAsFloat(15);
        Field &amount = d.cds.FieldByName("VIGIVA");
        d.grid->OnFieldChanged = [](DataGrid &, Field *f) {
            if (f->AsFloat() > 50)
                throw platform::Exception("Orimlig maxgiva!");
        };
        amount.OnChange = [&d](Field &f) { d.cds.FieldByName("VIKGTS").SetAsFloat(1000 / f.AsFloat()); };
        amount.OnSetText = [](Field &f, const QString &text) {
            f.SetAsString(text);
            if (text == "40")
                throw platform::Exception("Foder saknas");
        };
        QWidget *editor = d.open(kAmount);
        ASSERT_TRUE(editor) << c.name;
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(d.errors, QStringList{c.refusal}) << c.name;
        EXPECT_EQ(d.grid->indexWidget(d.cell(kAmount)), editor) << c.name;
        EXPECT_DOUBLE_EQ(amount.AsFloat(), 1.5) << c.name;
        EXPECT_DOUBLE_EQ(d.cds.FieldByName("VIKGTS").AsFloat(), 15) << c.name;
        // OK: refused again, nothing stored
        EXPECT_THROW(d.cds.CheckBrowseMode(), platform::EAbort) << c.name;
        EXPECT_EQ(d.cds.State(), DataSetState::Insert) << c.name;
        EXPECT_DOUBLE_EQ(amount.AsFloat(), 1.5) << c.name;
        // Escape: the cell shows the row's value again, and the row is kept as typed
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(d.grid->Model()->data(d.cell(kAmount)).toString(), "1,5") << c.name;
        d.cds.CheckBrowseMode();
        EXPECT_EQ(d.cds.RecordCount(), 2) << c.name;
        EXPECT_EQ(d.cds.FieldByName("BENAMN").AsString(), "Havre") << c.name;
        EXPECT_DOUBLE_EQ(amount.AsFloat(), 1.5) << c.name;
        d.grid->OnFieldChanged = nullptr;
    }
}

TEST(CellEditing, MessagesAboutAShownFieldNameItsColumnTitle)
{
    RationDialog d;
    d.cds.FieldByName("BENAMN").SetRequired(true);
    d.cds.Append();
    d.cds.FieldByName("VIGIVA").SetAsFloat(2);
    EXPECT_EQ(d.cds.FieldByName("VIKGTS").DisplayLabel(), "Mängd kg TS");
    try {
        d.cds.Post();
        FAIL() << "a row without its name was posted";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.message(), "Field 'Fodermedel' must have a value");
    }
}

// A refused text stays as typed when its window is hidden or minimised and
// shown again: the spin box's own reading of the text as it hides never turns
// it into the range's end or the last value.
TEST(CellEditing, ARefusedNumberStaysAsTypedWhenItsWindowIsHiddenOrMinimised)
{
    for (const bool minimised : {false, true}) {
        RationDialog d;
        auto *spin = qobject_cast<SpinCellEditor *>(d.open(kAmount));
        ASSERT_TRUE(spin) << minimised;
        QTest::keyClicks(spin, "-5");
        QTest::keyClick(spin, Qt::Key_Return);
        ASSERT_EQ(d.errors.size(), 1) << minimised;
        if (minimised) {
            d.dialog.showMinimized();
            QApplication::processEvents();
            d.dialog.showNormal();
        } else {
            d.dialog.hide();
            QApplication::processEvents();
            d.dialog.show();
        }
        d.dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog)) << minimised;
        EXPECT_EQ(d.grid->indexWidget(d.cell(kAmount)), spin) << minimised;
        EXPECT_EQ(spin->EditText(), "-5") << minimised;
        EXPECT_EQ(d.cds.FieldByName("VIGIVA").AsFloat(), 1.0) << minimised;
        // Enter refuses the same text again
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_EQ(d.errors.size(), 2) << minimised;
        EXPECT_EQ(spin->EditText(), "-5") << minimised;
    }
}

// The wheel over an open amount editor neither steps the amount nor writes
// it: the cell keeps what it holds, and Enter writes nothing new.
TEST(CellEditing, TheWheelOverAnOpenSpinEditorLeavesItsNumber)
{
    RationDialog d;
    auto *spin = qobject_cast<SpinCellEditor *>(d.open(kAmount));
    ASSERT_TRUE(spin);
    for (const int notches : {-1, -1, -1, 1})
        testsupport::WheelNotch(spin, notches);
    EXPECT_EQ(spin->EditText(), "1,00");
    EXPECT_EQ(d.steps, 0);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(d.cds.FieldByName("VIGIVA").AsFloat(), 1.0);
    EXPECT_TRUE(d.changes.isEmpty());
}

// A refused amount in a grid with a frozen column, its window minimised
// inside the program's main window (which stays active): the text is not
// refused again, waits in the cell for the return, and no other view of the
// grid is asked to write or close the editor (Qt warns of an editor "that
// does not belong to this view").
TEST(CellEditing, ARefusedNumberWaitsInAMinimisedSubWindowOfAFrozenGrid)
{
    static QStringList warnings;
    warnings.clear();
    // the warnings caught and the refusals' handler for this test only
    struct Restored {
        QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg && m.contains("does not belong to this view"))
                warnings << m;
        });
        ~Restored()
        {
            qInstallMessageHandler(previous);
            SetDataErrorHandler(nullptr);
        }
    };
    {
        Restored restored;
        QStringList errors;
        ClientDataSet cds;
        DataSource src{&cds};
        cds.AddField("BENAMN", FieldType::String, 20);
        cds.AddField("VIGIVA", FieldType::Float);
        cds.CreateDataSet();
        cds.AppendRecord({"Korn", 1.0});
        cds.First();
        QWidget frame;
        auto *layout = new QVBoxLayout(&frame);
        auto *other = new QLineEdit(&frame);
        auto *mdi = new QMdiArea(&frame);
        layout->addWidget(other);
        layout->addWidget(mdi);
        auto *grid = new DataGrid;
        grid->SetDataSource(&src);
        grid->SetSelected({"BENAMN\t10\tFodermedel\tT\t", "VIGIVA\t7\tGiva, kg\tF\t"});
        grid->SetFixedCols(1);
        grid->SetCellEditor("VIGIVA", [](QWidget *parent) {
            auto *spin = new SpinCellEditor(parent);
            spin->setDecimals(2);
            spin->setRange(0, 99.99);
            return spin;
        });
        QMdiSubWindow *sub = mdi->addSubWindow(grid);
        SetDataErrorHandler([&](const QString &m) { errors << m; });
        frame.resize(600, 400);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        sub->showMaximized();
        auto *spin = qobject_cast<SpinCellEditor *>(
            celltyping::OpenCellEditor(grid, grid->Model()->CurrentRow(), "VIGIVA"));
        ASSERT_TRUE(spin);
        QTest::keyClicks(spin, "-5");
        QTest::keyClick(spin, Qt::Key_Return);
        ASSERT_EQ(errors.size(), 1);
        sub->showMinimized();
        QApplication::processEvents();
        EXPECT_EQ(errors.size(), 1) << errors.join(" | ").toStdString();
        sub->showMaximized();
        QApplication::processEvents();
        ASSERT_EQ(grid->indexWidget(grid->Model()->index(grid->Model()->CurrentRow(), 1)), spin);
        EXPECT_EQ(spin->EditText(), "-5");
        EXPECT_EQ(cds.FieldByName("VIGIVA").AsFloat(), 1.0);
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" | ").toStdString();
}
