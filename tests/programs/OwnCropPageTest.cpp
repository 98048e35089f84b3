// The second page of "Fodermedelsuppgifter" ("Egen gröda, lagring,
// anteckningar") over the herd table: a value typed in a number of the storage
// ("Volym, m³", "Längd, m") or in the notes and left by Tab goes into the
// feed's record and to the NorFor database at once. A write the field refuses
// or the disk or another program's lock fails is told at the Tab and kept in
// its field; every way out then (the editor's "Stäng", Ctrl+F4 on the table,
// Arkiv > Avsluta, a herd switch, a click on another feed) is held in one box
// with the focus back in that field, Escape there shows the stored value at
// once, and the same way out then goes on while the fault lasts. Nothing
// given up is stored later. A value left with room is stored by its Tab, and
// a full disk or a lock coming after holds no way out.
#include "ProgramWindows.h"

#include "app/DBGridNew.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "tests/support/FocusTakingMessages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

namespace {

// The ways out tried here: the frame's, and the two that the editor and its table have.
enum class Out { Stang, CtrlF4OnTheTable, Quit, HerdSwitch, AnotherFeed };

const char *outName(Out out)
{
    switch (out) {
    case Out::Stang: return "the editor's Stäng";
    case Out::CtrlF4OnTheTable: return "Ctrl+F4 on the table";
    case Out::Quit: return wayName(Way::Quit);
    case Out::HerdSwitch: return wayName(Way::HerdSwitch);
    case Out::AnotherFeed: return "a click on another feed";
    }
    return "";
}

// What the box of a held way out says of it, after why the value holds.
QString heldSentence(Out out)
{
    return progtest::heldSentence(out == Out::Quit ? Way::Quit : out == Out::HerdSwitch ? Way::HerdSwitch : Way::Stang);
}

class OwnCropPage : public ProgramWindows {
protected:
    // A field of the page: its column of the feed's record, a text it refuses (none for the
    // notes), and two valid texts with what the database holds for each.
    struct PageField {
        const char *name;
        QString column;
        QString refused;
        QString valid, otherValid;
        QString validStored, otherStored;
    };

    // "Fodermedelsuppgifter" on the barley from the herd table, its second page shown, active.
    registers::THerdFeedStuffEditForm *openPage()
    {
        registers::THerdFeedStuffForm *table = openTable();
        if (!table)
            return nullptr;
        if (!registers::HerdFeedStuffEditForm)
            table->EditFormClick();
        registers::THerdFeedStuffEditForm *editor = registers::HerdFeedStuffEditForm.data();
        if (!editor)
            return nullptr;
        editor->activateWindow();
        QTest::qWaitForWindowActive(editor);
        editor->tbsView->setCurrentIndex(1);
        settle();
        return editor;
    }
    static QWidget *control(const PageField &f)
    {
        return registers::HerdFeedStuffEditForm->findChild<QWidget *>(f.column);
    }
    static QString shown(const PageField &f)
    {
        QWidget *w = control(f);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            return memo->toPlainText();
        return qobject_cast<QLineEdit *>(w)->text();
    }
    static void typeIn(const PageField &f, const QString &text)
    {
        QWidget *w = control(f);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
    }
    // The field left: Tab, or for the notes (where Tab is typed) a click on "Volym, m³".
    static void leaveField(const PageField &f)
    {
        QWidget *w = control(f);
        if (qobject_cast<QPlainTextEdit *>(w))
            QTest::mouseClick(registers::HerdFeedStuffEditForm->findChild<QWidget *>(u"StorageVolume"_s),
                              Qt::LeftButton);
        else
            QTest::keyClick(w, Qt::Key_Tab);
        settle();
    }
    QString stored(const PageField &f)
    {
        return inNorFor(u"SELECT %1 FROM HerdFeedStuff WHERE FeedStuffID = ?"_s.arg(f.column), barley);
    }

    // One way out tried; a quit is answered Nej, so that the program stays.
    void leave(Out out)
    {
        switch (out) {
        case Out::Stang: clickEditorsStang(); break;
        case Out::CtrlF4OnTheTable: {
            auto *table = qobject_cast<registers::THerdFeedStuffForm *>(frame().FindChild(shell::wnd::HerdFeed));
            ASSERT_TRUE(table);
            // the table clicked, and Ctrl+F4 there when the table has the keys
            QApplication::setActiveWindow(&frame());
            table->Grid()->setFocus();
            settle();
            if (QApplication::focusWidget() == table->Grid())
                QTest::keyClick(table->Grid(), Qt::Key_F4, Qt::ControlModifier);
            settle();
            break;
        }
        case Out::Quit: run(Way::Quit); break;
        case Out::HerdSwitch: run(Way::HerdSwitch); break;
        case Out::AnotherFeed: clickAnotherFeed(); break;
        }
    }
    static bool viaTheTable(Out out) { return out == Out::CtrlF4OnTheTable || out == Out::AnotherFeed; }
    // Whether the way out went through: the editor gone, or on another feed.
    bool wentThrough(Out out, const QPointer<QWidget> &editor)
    {
        if (out == Out::Quit)
            return true;   // answered Nej after its settling
        if (out == Out::AnotherFeed)
            return data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt() != barley;
        return !editor || !editor->isVisible();
    }

    // A value typed and left by Tab with the fault, then the way out.
    void tryOut(const PageField &f, Out out, Fault fault)
    {
        SCOPED_TRACE(std::string(f.name) + ", " + outName(out) + ", " + faultName(fault));
        QPointer<QWidget> editor = openPage();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(control(f) && control(f)->isVisible());
        const QString before = stored(f);
        const QString shownBefore = shown(f);
        const bool first = before != f.validStored;
        const QString text = fault == Fault::Refused ? f.refused : first ? f.valid : f.otherValid;
        herd->messages.clear();
        {
            // a valid value is stored by its Tab with room; the disk fills after it
            const HeldFault held(*this, fault, File::NorFor);
            typeIn(f, text);
            leaveField(f);
            if (fault != Fault::None) {
                ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                EXPECT_EQ(QApplication::focusWidget(), control(f)) << "the value kept in its field";
                EXPECT_EQ(shown(f), text);
                EXPECT_EQ(stored(f), before);
                herd->messages.clear();
                leave(out);
                ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                // (the press on the table, the field's leave, may hold the value itself: told
                // there, naming the way of a leave for a refusal, without a way out taken)
                const QString told = herd->messages.at(0).text;
                EXPECT_TRUE(told.endsWith(u"\r\r"_s + heldSentence(out))
                            || (viaTheTable(out) && (!told.contains(u"\r\r"_s) || told.endsWith(u"\r\r"_s + kLeaveHeld))))
                    << told.toStdString();
                ASSERT_TRUE(editor) << "the editor stays with the value";
                EXPECT_TRUE(editor->isVisible());
                EXPECT_EQ(QApplication::focusWidget(), control(f)) << "the focus back in the field";
                EXPECT_EQ(shown(f), text);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                settle();
                EXPECT_EQ(shown(f), shownBefore) << "Escape shows the stored value at once";
            } else {
                EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
                EXPECT_EQ(stored(f), first ? f.validStored : f.otherStored) << "stored by the Tab";
            }
        }
        {
            // the way out goes on, the fault still there (a disk filled after a valid value)
            const HeldFault held(*this, fault == Fault::None ? Fault::FullDisk : fault, File::NorFor);
            herd->messages.clear();
            leave(out);
            const QStringList told = herd->messages.texts();
            EXPECT_EQ(told, out == Out::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList())
                << told.join(u'|').toStdString();
            EXPECT_TRUE(wentThrough(out, editor));
        }
        const QString expected = fault == Fault::None ? (first ? f.validStored : f.otherStored) : before;
        EXPECT_EQ(stored(f), expected);
        // with room, nothing given up is stored by what comes later
        herd->messages.clear();
        frame().CloseHerdWindows();
        settle();
        EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(stored(f), expected);
    }

    void runTable(const PageField &f)
    {
        testsupport::FocusTakingMessages boxes;
        for (Out out : {Out::Stang, Out::CtrlF4OnTheTable, Out::Quit, Out::HerdSwitch, Out::AnotherFeed})
            for (Fault fault : {Fault::Refused, Fault::FullDisk, Fault::Locked, Fault::None}) {
                if (fault == Fault::Refused && f.refused.isEmpty())
                    continue;
                tryOut(f, out, fault);
                if (HasFatalFailure())
                    return;
            }
    }
};

TEST_F(OwnCropPage, TheStorageVolume)
{
    runTable({"Volym, m³", u"StorageVolume"_s, u"12x"_s, u"120"_s, u"130"_s, u"120"_s, u"130"_s});
}

TEST_F(OwnCropPage, TheStorageLength)
{
    runTable({"Längd, m", u"StorageLength"_s, u"12x"_s, u"12"_s, u"14"_s, u"12"_s, u"14"_s});
}

TEST_F(OwnCropPage, TheHarvestDate)
{
    runTable({"Skördedatum", u"HarvestDate"_s, u"2026-13-45"_s, u"2026-08-15"_s, u"20260901"_s,
              u"2026-08-15T00:00:00"_s, u"2026-09-01T00:00:00"_s});
}

TEST_F(OwnCropPage, TheNotes)
{
    runTable({"Anteckningar", u"AdvisorComment"_s, QString(), u"Lagras i silo 3"_s, u"Lagras i silo 4"_s,
              u"Lagras i silo 3"_s, u"Lagras i silo 4"_s});
}

} // namespace
