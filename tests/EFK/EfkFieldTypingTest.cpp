// The check editor's fields and grids as a hurried user types into them: a
// refused text names the field's label, is never stored (neither by OK nor
// after Escape, which brings the stored value back on screen and keeps the
// editor with everything else typed), a large amount reads as it was typed,
// and Tab across the grids' rows puts each value in its column.

#include "EfkHerd.h"

#include "../platform/dataset/CellTyping.h"

#include "EFK/EfkEditDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"
#include "tests/support/CloseButton.h"
#include "tests/support/TableImage.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace efktest;
using namespace Qt::Literals::StringLiterals;

namespace {

struct OpenEditor {
    EfkHerd h;
    efk::TEfkEditDlg dlg;

    OpenEditor()
    {
        h.addCowCheck(1, u"Ett"_s);
        h.exec(u"UPDATE rv_besefk SET VIMEJLEV = 9000, ANDAGLEV = 1, LEVINDEX = 95, UREA = 4.5, ANARBTIMD = 2 "
               u"WHERE IDEFK = 1"_s);
        shell::InstallDataErrorHandler();
        dlg.StartCheck() = 1;
        dlg.show();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    ~OpenEditor()
    {
        if (dlg.isVisible())
            dlg.reject();
        platform::ds::SetDataErrorHandler(nullptr);
    }
    QLineEdit *edit(const QString &field) { return qobject_cast<QLineEdit *>(dlg.Control(field)); }
    // Types into a field as a user does: the field is entered, its text replaced.
    void type(const QString &field, const QString &text)
    {
        QLineEdit *e = edit(field);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

} // namespace

TEST(EfkEditorFields, ARefusedTextIsNeverStoredAndNamesTheFieldsLabel)
{
    struct Case {
        const char *field;
        QString typed;
        QString stored;    // what the check holds before and after
        QString shown;     // the field's text after Escape
        QString refusal;
    };
    const Case cases[] = {
        {"VIMEJLEV", u"-5"_s, u"9000"_s, u"9000"_s,
         u"-5 är inte ett giltigt värde för fältet 'Mejerileverans kg'. Tillåtna värden är mellan 0 och 99999999"_s},
        {"VIMEJLEV", u"100000000"_s, u"9000"_s, u"9000"_s,
         u"100000000 är inte ett giltigt värde för fältet 'Mejerileverans kg'. Tillåtna värden är mellan 0 och "
         u"99999999"_s},
        {"PCFETT", u"12"_s, u"4.2"_s, u"4,2"_s,
         u"12 är inte ett giltigt värde för fältet 'Fett %'. Tillåtna värden är mellan 1 och 9,99"_s},
        {"PCFETT", u"4,2,1"_s, u"4.2"_s, u"4,2"_s, u"'4,2,1' är inte ett giltigt flyttalsvärde för fältet 'Fett %'"_s},
        {"UREA", u"0"_s, u"4.5"_s, u"4,5"_s,
         u"0 är inte ett giltigt värde för fältet 'Ureahalt mmol/l'. Tillåtna värden är mellan 0,1 och 99,9"_s},
        {"ANARBTIMD", u"1000"_s, u"2"_s, u"2"_s,
         u"1000 är inte ett giltigt värde för fältet 'Mjölkkor tim/dag'. Tillåtna värden är mellan 0 och 999,99"_s},
        {"PROREHEMKG", u"10000"_s, QString(), QString(),
         u"10000 är inte ett giltigt värde för fältet 'Hemmaförbrukning öre/kg'. Tillåtna värden är mellan 0 och "
         u"9999"_s},
    };
    for (const Case &c : cases) {
        const QString field = QLatin1String(c.field);
        auto stored = [&](OpenEditor &e) { return e.h.head(1, field).toString(); };
        // OK over a refused text: refused again, the editor stays, the check keeps its value
        {
            OpenEditor e;
            ASSERT_TRUE(e.edit(field)) << c.field;
            e.type(field, c.typed);
            e.dlg.Button(u"btnOK"_s)->click();
            EXPECT_EQ(e.h.messages.texts().value(0), c.refusal) << c.field << " " << c.typed.toStdString();
            EXPECT_TRUE(e.dlg.isVisible()) << c.field;
            EXPECT_EQ(e.edit(field)->text(), c.typed) << c.field;
            EXPECT_EQ(stored(e), c.stored) << c.field;
            EXPECT_EQ(e.dlg.Core().BesEfk.FieldByName(field).Value().toString(), c.stored) << c.field;
        }
        // leaving the field, then Escape: the stored value comes back on screen without a word more, and OK keeps it
        {
            OpenEditor e;
            e.type(field, c.typed);
            QTest::keyClick(e.edit(field), Qt::Key_Tab);
            EXPECT_EQ(e.h.messages.texts(), QStringList{c.refusal}) << c.field;
            EXPECT_EQ(QApplication::focusWidget(), e.edit(field)) << c.field;
            QTest::keyClick(e.edit(field), Qt::Key_Escape);
            EXPECT_TRUE(e.dlg.isVisible()) << c.field;
            EXPECT_EQ(e.edit(field)->text(), c.shown) << c.field;
            e.dlg.Button(u"btnOK"_s)->click();
            EXPECT_FALSE(e.dlg.isVisible()) << c.field << " " << e.h.messages.texts().join(u" | "_s).toStdString();
            EXPECT_EQ(stored(e), c.stored) << c.field;
            EXPECT_EQ(e.h.messages.texts().size(), 1) << c.field;
        }
    }
}

TEST(EfkEditorFields, ALargeAmountReadsAsItWasTyped)
{
    OpenEditor e;
    e.type(u"VIMEJLEV"_s, u"99999999"_s);
    QTest::keyClick(e.edit(u"VIMEJLEV"_s), Qt::Key_Tab);
    EXPECT_EQ(e.edit(u"VIMEJLEV"_s)->text(), u"99999999"_s);

    platform::ds::DataGrid *feeds = e.dlg.FeedGrid();
    QWidget *editor = celltyping::TypeIntoCell(feeds, 0, u"VIUTF"_s, u"99999999"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    const QModelIndex cell = feeds->Model()->index(0, feeds->Model()->ColumnOfField(u"VIUTF"_s));
    EXPECT_EQ(feeds->Model()->data(cell).toString(), u"99999999,0"_s);
    e.dlg.Button(u"btnOK"_s)->click();
    EXPECT_TRUE(e.h.messages.texts().isEmpty()) << e.h.messages.texts().join(u" | "_s).toStdString();
    EXPECT_DOUBLE_EQ(e.h.feedValue(1, 1, u"VIUTF"_s).toDouble(), 99999999.0);
    EXPECT_DOUBLE_EQ(e.h.head(1, u"VIMEJLEV"_s).toDouble(), 99999999.0);
}

TEST(EfkEditorFields, AFeedCellDropsAMinusAndRefusesAnAmountBeyondItsRange)
{
    OpenEditor e;
    platform::ds::DataGrid *feeds = e.dlg.FeedGrid();
    const QModelIndex cell = feeds->Model()->index(0, feeds->Model()->ColumnOfField(u"VIUTF"_s));
    feeds->setFocus();
    feeds->setCurrentIndex(cell);
    QTest::keyClick(feeds, Qt::Key_Minus, Qt::NoModifier);   // dropped: the cell stays closed
    EXPECT_FALSE(feeds->indexWidget(cell));
    QTest::keyClick(feeds, Qt::Key_9, Qt::NoModifier);   // the key that opens the cell
    QWidget *editor = feeds->indexWidget(cell);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, u"-99999999"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    const QString refusal =
        u"999999999 är inte ett giltigt värde för fältet 'Utfodrat kg'. Tillåtna värden är mellan 0 och 99999999,9"_s;
    EXPECT_EQ(e.h.messages.texts(), QStringList{refusal});
    EXPECT_EQ(feeds->indexWidget(cell), editor);
    // OK refuses it again and stays; Escape brings back what is stored, which OK keeps
    e.dlg.Button(u"btnOK"_s)->click();
    EXPECT_TRUE(e.dlg.isVisible());
    EXPECT_EQ(e.h.messages.texts(), (QStringList{refusal, refusal}));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(feeds->Model()->data(cell).toString(), u"20,0"_s);
    e.dlg.Button(u"btnOK"_s)->click();
    EXPECT_FALSE(e.dlg.isVisible());
    EXPECT_DOUBLE_EQ(e.h.feedValue(1, 1, u"VIUTF"_s).toDouble(), 20.0);
}

// Avbryt with a refused text, in a field and in a feed cell: one press with
// the mouse closes the editor, the refusal is not shown again, and the check
// keeps what it held.
TEST(EfkEditorFields, AvbrytWithARefusedTextClosesAtTheFirstPress)
{
    for (const bool inCell : {false, true}) {
        OpenEditor e;
        QWidget *typing = nullptr;
        if (inCell) {
            typing = celltyping::TypeIntoCell(e.dlg.FeedGrid(), 0, u"VIUTF"_s, u"999999999"_s);
            ASSERT_TRUE(typing);
            QTest::keyClick(typing, Qt::Key_Return);
        } else {
            e.type(u"VIMEJLEV"_s, u"-5"_s);
            typing = e.edit(u"VIMEJLEV"_s);
            QTest::keyClick(typing, Qt::Key_Tab);
        }
        ASSERT_EQ(e.h.messages.count(), 1) << inCell;
        EXPECT_EQ(QApplication::focusWidget(), typing) << inCell;
        QTest::mouseClick(e.dlg.Button(u"btnCancel"_s), Qt::LeftButton);
        EXPECT_FALSE(e.dlg.isVisible()) << inCell;
        EXPECT_EQ(e.dlg.result(), int(QDialog::Rejected)) << inCell;
        EXPECT_EQ(e.h.messages.count(), 1) << inCell << " " << e.h.messages.texts().join(u" | "_s).toStdString();
        EXPECT_DOUBLE_EQ(e.h.head(1, u"VIMEJLEV"_s).toDouble(), 9000.0) << inCell;
        EXPECT_DOUBLE_EQ(e.h.feedValue(1, 1, u"VIUTF"_s).toDouble(), 20.0) << inCell;
        EXPECT_FALSE(e.h.db.CurBesConnection->inTransaction()) << inCell;
    }
}

// A wheel notch over any combo box of the check while the focus is in the feed
// grid changes nothing ("Producerat" stays): OK stores the check as OK without
// the wheel does.
TEST(EfkEditorFields, NoComboMovesByTheWheelAndOkStoresTheCheckAsItWas)
{
    const QStringList tables{u"rv_besefk"_s, u"rv_besefkk"_s, u"rv_besefkf"_s};
    QStringList stored[2];
    for (const bool wheel : {false, true}) {
        OpenEditor e;
        if (wheel) {
            int combos = 0;
            EXPECT_EQ(testsupport::CombosMovedByTheWheel(&e.dlg, e.dlg.FeedGrid(), &combos), QStringList());
            EXPECT_GE(combos, 3);
        }
        QTest::mouseClick(e.dlg.Button(u"btnOK"_s), Qt::LeftButton);
        EXPECT_FALSE(e.dlg.isVisible()) << e.h.messages.texts().join(u" | "_s).toStdString();
        stored[wheel] = testsupport::TableImages(*e.h.db.CurBesConnection, tables);
    }
    EXPECT_EQ(stored[true], stored[false]);
}

// Avbryt, Escape or the close button over a refused amount in a feed cell: the
// editor closes at the first press, says nothing and stores nothing.
TEST(EfkEditorFields, AvbrytEscapeAndTheCloseButtonLeaveARefusedCellAtTheFirstPress)
{
    enum class Way { Avbryt, Escape, CloseButton };
    for (const Way way : {Way::Avbryt, Way::Escape, Way::CloseButton}) {
        OpenEditor e;
        const QVariant fed = e.h.feedValue(1, 1, u"VIUTF"_s);
        QWidget *editor = celltyping::TypeIntoCell(e.dlg.FeedGrid(), 0, u"VIUTF"_s, u"100000000"_s);
        ASSERT_TRUE(editor);
        if (way == Way::Avbryt) {
            QTest::mouseClick(e.dlg.Button(u"btnCancel"_s), Qt::LeftButton);
        } else if (way == Way::Escape) {
            // the first Escape drops the cell's text and the editor stays; the second leaves
            QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_TRUE(e.dlg.isVisible());
            EXPECT_FALSE(e.dlg.FeedGrid()->HoldsEditInProgress());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            testsupport::PressCloseButton(&e.dlg);
        }
        EXPECT_FALSE(e.dlg.isVisible()) << int(way);
        EXPECT_EQ(e.dlg.result(), int(QDialog::Rejected)) << int(way);
        EXPECT_EQ(e.h.messages.texts(), QStringList()) << int(way);
        EXPECT_EQ(e.h.feedValue(1, 1, u"VIUTF"_s), fed) << int(way);
    }
}

namespace {

// The grid's rows as "value value ..." of `fields`, as the check holds them now.
QStringList gridRows(platform::ds::DataGrid *grid, const QStringList &fields, int rows)
{
    QStringList out;
    TDataSet &ds = *grid->GetDataSet();
    for (int row = 0; row < rows; ++row) {
        QStringList values;
        for (const QString &field : fields)
            values << ds.BufferText(row, ds.FieldByName(field));
        out << values.join(u' ');
    }
    return out;
}

void enterCell(platform::ds::DataGrid *grid, int row, const QString &field)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(row, grid->Model()->ColumnOfField(field)));
}

} // namespace

// Tab across the rows of the feed and the animal grids, fast and slow: after a
// row's last column Tab goes on to the next row's first cell that can be typed
// in, past the feed's and the animal type's names and the cells the check's
// rules keep closed (the growth of the first two types, every cell but the
// count of a type without animals until it gets some).
TEST(EfkEditorFields, TabAcrossTheGridsPutsEachValueInItsColumn)
{
    for (const int pauseMs : {0, 30}) {
        OpenEditor e;
        platform::ds::DataGrid *feeds = e.dlg.FeedGrid();
        enterCell(feeds, 0, u"VIUTF"_s);
        testsupport::TypeKeys(u"1800\t5\t10\t150\t1\t20\t600\t2\t0\t0\t1\t8\t"_s, pauseMs);
        EXPECT_EQ(gridRows(feeds, {u"VIUTF"_s, u"PCSPILL"_s, u"VIBORT"_s, u"PRBORT"_s, u"ANDAG"_s, u"PRUTFBER"_s}, 2),
                  QStringList({u"1800,0 5 10,0 150 1 20"_s, u"600,0 2 0,0 0 1 8"_s}))
            << pauseMs;
        // past the last row the focus goes on to the next control
        EXPECT_FALSE(feeds->hasFocus()) << pauseMs;

        platform::ds::DataGrid *animals = e.dlg.AnimalGrid();
        enterCell(animals, 0, u"ANDJUR"_s);
        testsupport::TypeKeys(u"40\t590\t150\t60\t8\t600\t140\t250\t15\t560\t"_s, pauseMs);
        EXPECT_EQ(gridRows(animals, {u"ANDJUR"_s, u"VILEVVIKT"_s, u"ANDAGEKLV"_s, u"ANDRDAG"_s}, 3),
                  QStringList({u"40 590 150 60"_s, u"8 600 140 250"_s, u"15 560 150 "_s}))
            << pauseMs;
        EXPECT_EQ(e.h.messages.texts(), QStringList()) << pauseMs;
        e.dlg.Button(u"btnOK"_s)->click();
        EXPECT_FALSE(e.dlg.isVisible()) << e.h.messages.texts().join(u" | "_s).toStdString();
        EXPECT_DOUBLE_EQ(e.h.feedValue(1, 1, u"PCSPILL"_s).toDouble(), 5) << pauseMs;
        EXPECT_DOUBLE_EQ(e.h.feedValue(1, 2, u"VIUTF"_s).toDouble(), 600) << pauseMs;
    }
}

// A new check typed in whole, then Escape meant for a refused "Fett %": the
// refused text goes, the editor stays, and OK stores the check with its name,
// dates, delivery index, animals and feed rows.
TEST(EfkEditorFields, EscapeOverARefusedFieldKeepsANewCheck)
{
    OpenEditor e;
    const auto previous = shell::SetDialogExecutor([](QDialog &d) {
        auto *add = qobject_cast<efk::TAddEfkDlg *>(&d);
        if (!add)
            return int(QDialog::Rejected);
        add->show();
        QTest::keyClicks(add->NameEdit(), u"Vinterkontroll"_s);
        add->accept();
        return add->result();
    });
    const auto restore = qScopeGuard([previous] { shell::SetDialogExecutor(previous); });
    QTest::mouseClick(e.dlg.Button(u"btnNew"_s), Qt::LeftButton);
    efk::TEfkEditCore &core = e.dlg.Core();
    ASSERT_EQ(core.BesEfk.FieldByName(u"BENAMN"_s).AsString(), u"Vinterkontroll"_s);
    const int id = core.BesEfk.FieldByName(u"IDEFK"_s).AsInteger();
    core.BesEfk.Edit();
    core.BesEfk.FieldByName(u"DAEFKTOM"_s).SetValue(kToday);
    core.BesEfk.FieldByName(u"KDRAS"_s).SetValue(1);
    core.BesEfk.FieldByName(u"IDFSTGRP"_s).SetValue(1);
    core.AlternativeChosen();
    for (const auto &[field, text] : {std::pair{u"PCPROT"_s, u"3,4"_s}, std::pair{u"VIMEJLEV"_s, u"1500"_s},
                                      std::pair{u"LEVINDEX"_s, u"95"_s}}) {
        e.type(field, text);
        QTest::keyClick(e.edit(field), Qt::Key_Tab);
    }
    enterCell(e.dlg.AnimalGrid(), 0, u"ANDJUR"_s);
    testsupport::TypeKeys(u"40\t590\t150\t60\t"_s);
    enterCell(e.dlg.FeedGrid(), 0, u"VIUTF"_s);
    testsupport::TypeKeys(u"1800\n"_s);
    const QString fat = e.edit(u"PCFETT"_s)->text();
    e.type(u"PCFETT"_s, u"12"_s);
    QTest::keyClick(e.edit(u"PCFETT"_s), Qt::Key_Tab);
    ASSERT_EQ(e.h.messages.count(), 1) << e.h.messages.texts().join(u" | "_s).toStdString();
    QTest::keyClick(e.edit(u"PCFETT"_s), Qt::Key_Escape);
    EXPECT_TRUE(e.dlg.isVisible());
    EXPECT_EQ(e.edit(u"PCFETT"_s)->text(), fat);
    EXPECT_EQ(e.h.messages.count(), 1);
    e.type(u"PCFETT"_s, u"4,2"_s);
    QTest::mouseClick(e.dlg.Button(u"btnOK"_s), Qt::LeftButton);
    EXPECT_FALSE(e.dlg.isVisible()) << e.h.messages.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(e.h.head(id, u"BENAMN"_s).toString(), u"Vinterkontroll"_s);
    EXPECT_EQ(e.h.head(id, u"DAEFKTOM"_s).toDate(), kToday);
    EXPECT_DOUBLE_EQ(e.h.head(id, u"LEVINDEX"_s).toDouble(), 95);
    EXPECT_DOUBLE_EQ(e.h.head(id, u"PCFETT"_s).toDouble(), 4.2);
    EXPECT_EQ(e.h.scalar(u"SELECT ANDJUR || ' ' || VILEVVIKT FROM rv_besefkk WHERE IDEFK = ? AND IDEFKTYP = 1"_s, {id})
                  .toString(),
              u"40 590"_s);
    EXPECT_DOUBLE_EQ(e.h.feedValue(id, 1, u"VIUTF"_s).toDouble(), 1800);
}
