// Every control of "Fodermedelsuppgifter" that writes a value, on a feed (both
// pages) and on a mixture, over a full disk and another program's lock of the
// NorFor database: the value is written as it is chosen or left, the failed
// write is told once with the focus in the control and the value kept there;
// Escape gives it up, the stored value shown at once; Stäng, Arkiv > Avsluta
// and a click on another feed are held in one box that names the way, and go
// on once the value is given up, the fault still there. Nothing given up is
// stored later.
#include "ProgramWindows.h"

#include "app/DBGridNew.h"
#include "registers/EditPsDlg.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/GridCells.h"
#include "tests/support/ListChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

// (named: the folder's tests are compiled in batches)
namespace editorheld {

enum class Out { Escape, Stang, Quit, AnotherFeed };

const char *outName(Out out)
{
    switch (out) {
    case Out::Escape: return "Escape";
    case Out::Stang: return "the editor's Stäng";
    case Out::Quit: return "Arkiv > Avsluta";
    case Out::AnotherFeed: return "a click on another feed";
    }
    return "";
}

// How a control takes its value: typed and left by Tab (the notes: by a click on another
// field), chosen in its list, or typed in the parameter grid's "Värde" and Enter.
enum class Kind { Typed, Chosen, Cell };

struct Control {
    const char *name;
    int mode;        // 0 a feed (the herd table), 1 a mixture (the mixture window)
    int page;
    Kind kind;
    QString widget;  // the control's object name
    QString value;   // what is typed or chosen
    QString column;  // the feed's record's column, or a parameter's id ("=PS")
};

void PrintTo(const Control &c, std::ostream *os) { *os << c.name << (c.mode == 1 ? " (a mixture)" : ""); }

QString parameterOf(const Control &c) { return c.column.startsWith(u'=') ? c.column.mid(1) : QString(); }

class EditorHeldValues : public ProgramWindows {
protected:
    void SetUp() override
    {
        ProgramWindows::SetUp();
        if (HasFatalFailure())
            return;
        // another row of the mixture window
        secondMixture = addMixture(barley, u"010-0001-001"_s, 11, u"Blandning 2"_s);
        ASSERT_GT(secondMixture, 0);
    }

    static registers::THerdFeedStuffEditForm *editor() { return registers::HerdFeedStuffEditForm.data(); }
    registers::TFeedMixtureForm *mixtureWindow()
    {
        return qobject_cast<registers::TFeedMixtureForm *>(frame().FindChild(shell::wnd::Mix));
    }
    qint64 feedOf(const Control &c) const { return c.mode == 1 ? mixture : barley; }

    // "Fodermedelsuppgifter" on barley from the herd table, or on the first mixture from the
    // mixture window, the control's page shown, active.
    registers::THerdFeedStuffEditForm *open(const Control &c)
    {
        if (c.mode == 0) {
            if (!openTable())
                return nullptr;
            if (!editor())
                qobject_cast<registers::THerdFeedStuffForm *>(frame().FindChild(shell::wnd::HerdFeed))->EditFormClick();
        } else {
            auto *mixtures = qobject_cast<registers::TFeedMixtureForm *>(frame().OpenChildWindow(shell::wnd::Mix));
            if (!mixtures)
                return nullptr;
            settle();
            data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture);
            settle();
            if (!editor())
                mixtures->EditFormClick();
        }
        registers::THerdFeedStuffEditForm *e = editor();
        if (!e)
            return nullptr;
        e->activateWindow();
        QTest::qWaitForWindowActive(e);
        e->tbsView->setCurrentIndex(c.page);
        settle();
        return e;
    }

    static QWidget *widgetOf(const Control &c) { return editor()->findChild<QWidget *>(c.widget); }
    static bool holdsFocus(const Control &c)
    {
        QWidget *w = widgetOf(c);
        QWidget *focus = QApplication::focusWidget();
        return w && focus && (focus == w || w->isAncestorOf(focus));
    }
    // What the control shows (the grid: its open cell, else the value of the parameter's row).
    QString shown(const Control &c)
    {
        QWidget *w = widgetOf(c);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            return memo->toPlainText();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        auto *grid = qobject_cast<platform::ds::DataGrid *>(w);
        if (auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget()); cell && grid->isAncestorOf(cell))
            return cell->text();
        const QModelIndex at = grid->Model()->index(rowOf(c), grid->Model()->ColumnOfField(u"Value"_s));
        return at.data().toString();
    }
    int rowOf(const Control &c)
    {
        platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
        for (int r = 0; r < values.BufferRowCount(); ++r)
            if (values.BufferValue(r, values.FieldByName(u"FSTParameterID"_s)).toString() == parameterOf(c))
                return r;
        return -1;
    }
    // What the NorFor database's file holds for the control (the processing with its size).
    QString stored(const Control &c)
    {
        const qint64 id = feedOf(c);
        if (c.widget == u"dlcProcessing"_s)
            return inNorFor(u"SELECT ProcessingID FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, id) + u" / "_s +
                   inNorFor(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = 'PS'"_s, id);
        if (!parameterOf(c).isEmpty())
            return inNorFor(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = '%1'"_s.arg(
                                parameterOf(c)),
                            id);
        return inNorFor(u"SELECT %1 FROM HerdFeedStuff WHERE FeedStuffID = ?"_s.arg(c.column), id);
    }

    // A choice in a list as the user makes it: the list dropped down and its line clicked.
    static void choose(QComboBox *combo, const QString &text) { testsupport::ChooseInList(combo, text); }
    // The particle size the processing's question is answered with (OK).
    void answerParticleSize(double size)
    {
        steps.push_back([size](QDialog &d) {
            static_cast<registers::TEditPsDlg &>(d).SetParticleSize(size);
            d.accept();
            return int(QDialog::Accepted);
        });
    }

    // The value given to the control, as the user does; its write tried.
    void enter(const Control &c)
    {
        QWidget *w = widgetOf(c);
        ASSERT_TRUE(w && w->isVisible()) << c.name;
        switch (c.kind) {
        case Kind::Typed:
            typeOver(w, c.value);
            if (qobject_cast<QPlainTextEdit *>(w))
                QTest::mouseClick(editor()->edtName, Qt::LeftButton);
            else
                QTest::keyClick(w, Qt::Key_Tab);
            break;
        case Kind::Chosen:
            if (c.widget == u"dlcProcessing"_s)
                answerParticleSize(1.5);
            choose(qobject_cast<QComboBox *>(w), c.value);
            break;
        case Kind::Cell: {
            auto *grid = qobject_cast<platform::ds::DataGrid *>(w);
            grid->setFocus();
            ASSERT_GE(rowOf(c), 0) << c.name;
            QWidget *cell = celltyping::OpenCellEditor(grid, rowOf(c), u"Value"_s);
            ASSERT_TRUE(cell);
            typeOver(cell, c.value);
            QTest::keyClick(cell, Qt::Key_Return);
            break;
        }
        }
        settle();
    }

    // One way out tried; a quit is answered Nej, so that the program stays.
    void leave(const Control &c, Out out)
    {
        switch (out) {
        case Out::Escape:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            break;
        case Out::Stang: clickEditorsStang(); break;
        case Out::Quit: run(Way::Quit); break;
        case Out::AnotherFeed: {
            platform::ds::DataGrid *grid =
                c.mode == 0
                    ? qobject_cast<registers::THerdFeedStuffForm *>(frame().FindChild(shell::wnd::HerdFeed))->Grid()
                    : (mixtureWindow() ? mixtureWindow()->findChild<platform::ds::DataGrid *>() : nullptr);
            ASSERT_TRUE(grid);
            clickAnotherRow(*grid, (c.mode == 1 ? data->cdsFeedMixtures : data->cdsHerdFeedStuffs).RecNo());
            break;
        }
        }
    }
    qint64 shownFeed(const Control &c)
    {
        return (c.mode == 1 ? data->cdsFeedMixtures : data->cdsHerdFeedStuffs).FieldByName(u"FeedStuffID"_s).AsLargeInt();
    }
    bool wentThrough(const Control &c, Out out, const QPointer<QWidget> &e)
    {
        if (out == Out::Quit)
            return true;   // answered Nej after its settling
        if (out == Out::AnotherFeed)
            return shownFeed(c) != feedOf(c);
        return !e || !e->isVisible();
    }

    void tryOut(const Control &c, Fault fault, Out out)
    {
        SCOPED_TRACE(std::string(c.name) + (c.mode == 1 ? " (a mixture)" : "") + ", " + faultName(fault) + ", " +
                     outName(out));
        QPointer<QWidget> e = open(c);
        ASSERT_TRUE(e);
        const QString before = stored(c);
        const QString shownBefore = shown(c);
        ASSERT_NE(shownBefore, c.value);
        herd->messages.clear();
        dialogs.clear();
        {
            const HeldFault held(*this, fault, File::NorFor);
            enter(c);
            ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(holdsFocus(c)) << "the value kept in its control";
            EXPECT_EQ(shown(c), c.value);
            EXPECT_EQ(stored(c), before);
            herd->messages.clear();
            if (out != Out::Escape) {
                leave(c, out);
                ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                const QString told = herd->messages.at(0).text;
                // (the press on another feed, the control's leave, may hold the value itself: told
                // there, without a way out taken)
                EXPECT_TRUE(told.endsWith(heldSentence(out == Out::Quit ? Way::Quit : Way::Stang)) ||
                            (out == Out::AnotherFeed && !told.contains(u"\r\r"_s)))
                    << told.toStdString();
                ASSERT_TRUE(e) << "the editor stays with the value";
                EXPECT_TRUE(e->isVisible());
                EXPECT_EQ(shownFeed(c), feedOf(c));
                EXPECT_TRUE(holdsFocus(c)) << "the focus back in the control";
                EXPECT_EQ(shown(c), c.value);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            EXPECT_EQ(shown(c), shownBefore) << "Escape shows the stored value at once";
            // the way out goes on, the fault still there (Escape's: Stäng)
            herd->messages.clear();
            leave(c, out == Out::Escape ? Out::Stang : out);
            EXPECT_EQ(herd->messages.texts(), out == Out::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList())
                << herd->messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(wentThrough(c, out == Out::Escape ? Out::Stang : out, e));
        }
        EXPECT_EQ(stored(c), before);
        // with room, nothing given up is stored by what comes later
        herd->messages.clear();
        frame().CloseHerdWindows();
        settle();
        EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(stored(c), before);
        // the processing's question was asked once, by the choice
        EXPECT_EQ(dialogs.count(u"Behandling"_s), c.widget == u"dlcProcessing"_s ? 1 : 0) << dialogs.join(u'|').toStdString();
    }

    void runTable(const Control &c)
    {
        testsupport::FocusTakingMessages boxes;
        for (Fault fault : {Fault::FullDisk, Fault::Locked})
            for (Out out : {Out::Escape, Out::Stang, Out::Quit, Out::AnotherFeed}) {
                tryOut(c, fault, out);
                if (HasFatalFailure())
                    return;
            }
    }

    qint64 secondMixture = 0;
};

class EachControl : public EditorHeldValues, public ::testing::WithParamInterface<Control> {};

TEST_P(EachControl, HoldsItsValueUntilWrittenOrGivenUp) { runTable(GetParam()); }

// (the harvest date and the inventory lines are held by their own controls' rules and come
// into this table with them)
const Control kControls[] = {
    {"Namn", 0, 0, Kind::Typed, u"Name"_s, u"Korn X"_s, u"Name"_s},
    {"Behandling", 0, 0, Kind::Chosen, u"dlcProcessing"_s, u"Malen"_s, QString()},
    {"Opt pris, öre/kg foder", 0, 0, Kind::Typed, u"Price_Kg"_s, u"123"_s, u"=Price_Kg"_s},
    {"Opt pris, öre/kg TS", 0, 0, Kind::Typed, u"Price_KgDM"_s, u"300,0"_s, u"=Price_Kg"_s},
    {"Gårdspris, öre/kg foder", 0, 0, Kind::Typed, u"PriceActual_Kg"_s, u"123"_s, u"=PriceActual_Kg"_s},
    {"Gårdspris, öre/kg TS", 0, 0, Kind::Typed, u"PriceActual_KgDM"_s, u"300,0"_s, u"=PriceActual_Kg"_s},
    {"Analyser/parametrar: Värde", 0, 0, Kind::Cell, u"dbgHerdParameterValues"_s, u"777"_s, u"=DM"_s},
    {"Lagertyp", 0, 1, Kind::Chosen, u"StorageTypeID"_s, u"Tornsilo"_s, u"StorageTypeID"_s},
    {"Volym, m³", 0, 1, Kind::Typed, u"StorageVolume"_s, u"120"_s, u"StorageVolume"_s},
    {"Kg TS/m³", 0, 1, Kind::Typed, u"KgDryMatterPerM3"_s, u"200"_s, u"KgDryMatterPerM3"_s},
    {"Längd, m", 0, 1, Kind::Typed, u"StorageLength"_s, u"12"_s, u"StorageLength"_s},
    {"Bredd, m", 0, 1, Kind::Typed, u"StorageWidth"_s, u"6"_s, u"StorageWidth"_s},
    {"Höjd, m", 0, 1, Kind::Typed, u"StorageHeight"_s, u"3"_s, u"StorageHeight"_s},
    {"Ensileringsmedel", 0, 1, Kind::Chosen, u"SilageAdditiveID"_s, u"Myrsyrabaserat medel"_s, u"SilageAdditiveID"_s},
    {"Skörd nr", 0, 1, Kind::Typed, u"CuttingNumber"_s, u"2"_s, u"CuttingNumber"_s},
    {"Skifte nr", 0, 1, Kind::Typed, u"LotNumber"_s, u"7"_s, u"LotNumber"_s},
    {"Areal, ha", 0, 1, Kind::Typed, u"Area"_s, u"4"_s, u"Area"_s},
    {"Kg N/skörd", 0, 1, Kind::Typed, u"KgNPerCutting"_s, u"90"_s, u"KgNPerCutting"_s},
    {"Maskinstation", 0, 1, Kind::Chosen, u"ContractorID"_s, u"Maskinring"_s, u"ContractorID"_s},
    {"Anteckningar", 0, 1, Kind::Typed, u"AdvisorComment"_s, u"Lagras i silo 3"_s, u"AdvisorComment"_s},
    {"Namn", 1, 0, Kind::Typed, u"Name"_s, u"Blandning X"_s, u"Name"_s},
    {"Anteckningar", 1, 1, Kind::Typed, u"AdvisorComment"_s, u"Blandas i vagnen"_s, u"AdvisorComment"_s},
};

// A test's name: its row and the control's name in letters of the test name's alphabet.
std::string caseName(const ::testing::TestParamInfo<Control> &info)
{
    const QString name = QString::fromUtf8(info.param.name) + (info.param.mode == 1 ? u" blandning"_s : QString());
    std::string id = std::to_string(info.index) + "_";
    for (const QChar ch : name.normalized(QString::NormalizationForm_KD))
        if (ch.unicode() < 128 && ch.isLetterOrNumber())
            id += char(ch.unicode());
        else if (ch == u' ')
            id += '_';
    return id;
}

INSTANTIATE_TEST_SUITE_P(Fodermedelsuppgifter, EachControl, ::testing::ValuesIn(kControls), caseName);

} // namespace editorheld

namespace editorheld {

// "Behandling" on barley (Krossad, 4, stored with its particle size) over a full disk or a
// lock: a choice held after its failed save is tried again by Stäng with the size given for
// it, without asking again; Krossad chosen back asks nothing and leaves nothing to store; and
// Avbryt in the question shows Krossad at once.
TEST_F(EditorHeldValues, ProcessingHeldAfterAFailedSave)
{
    testsupport::FocusTakingMessages boxes;
    const Control processing = kControls[1];
    ASSERT_EQ(QString::fromUtf8(processing.name), u"Behandling"_s);
    const struct {
        const char *what;
        QString chosenBack;   // chosen after the failed save, before the room comes
        QString stored;       // what Stäng stores then
    } cases[] = {{"Malen held, Stäng with room", QString(), u"5 / 1.5"_s},
                 {"Malen, Krossad chosen back, Stäng with room", u"Krossad"_s, QString()}};
    for (Fault fault : {Fault::FullDisk, Fault::Locked})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + faultName(fault));
            registers::THerdFeedStuffEditForm *e = open(processing);
            ASSERT_TRUE(e);
            const QString before = stored(processing);
            ASSERT_TRUE(before.startsWith(u"4 / "_s)) << before.toStdString();
            herd->messages.clear();
            dialogs.clear();
            {
                const HeldFault held(*this, fault, File::NorFor);
                enter(processing);
                ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                EXPECT_EQ(e->dlcProcessing->currentText(), u"Malen"_s);
                if (!c.chosenBack.isEmpty()) {
                    choose(e->dlcProcessing, c.chosenBack);
                    EXPECT_EQ(e->dlcProcessing->currentText(), c.chosenBack);
                }
            }
            EXPECT_EQ(stored(processing), before);
            herd->messages.clear();
            leave(processing, Out::Stang);
            EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_FALSE(editor());
            EXPECT_EQ(stored(processing), c.stored.isEmpty() ? before : c.stored);
            EXPECT_EQ(dialogs, QStringList{u"Behandling"_s}) << "asked once, by the first choice";
            frame().CloseHerdWindows();
            settle();
            EXPECT_EQ(stored(processing), c.stored.isEmpty() ? before : c.stored);
            // barley back on Krossad for the next case
            if (!c.stored.isEmpty()) {
                registers::THerdFeedStuffEditForm *again = open(processing);
                ASSERT_TRUE(again);
                answerParticleSize(2);
                choose(again->dlcProcessing, u"Krossad"_s);
                leave(processing, Out::Stang);
                ASSERT_TRUE(stored(processing).startsWith(u"4 / "_s)) << "barley back on Krossad";
            }
        }
    // Avbryt in the question: the stored method shows again, nothing is stored
    registers::THerdFeedStuffEditForm *e = open(processing);
    ASSERT_TRUE(e);
    const QString before = stored(processing);
    dialogs.clear();
    choose(e->dlcProcessing, u"Malen"_s);
    EXPECT_EQ(dialogs, QStringList{u"Behandling"_s});
    EXPECT_EQ(e->dlcProcessing->currentText(), u"Krossad"_s);
    leave(processing, Out::Stang);
    EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(editor());
    EXPECT_EQ(stored(processing), before);
}

} // namespace editorheld
