// A new user's way through the curve window, the groups and the breeds,
// offscreen in the real frame: the basis dialog on a herd without curves, a
// month edit, a switch away and back, F11 raising the curves, closing; a new
// group; saving and loading a breed set. With QUELMIRA_SCREENSHOTS set to a
// folder the windows are saved there as pictures.
#include "registers/GrpEdit.h"
#include "registers/Install.h"
#include "registers/Laktk.h"
#include "registers/MedLakt.h"
#include "registers/RasEdit.h"

#include "../app/shell/ShellTestEnv.h"

#include "app/EditText.h"
#include "app/NewCtrls.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/ui/ScriptedMessages.h"
#include "platform/sql/Faults.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QValueAxis>

#include <array>
#include <functional>
#include <optional>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCurveQuitHeld = u"\r\rQuelmira avslutas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
const QString kCurvesNotSaved = u"Medellaktationskurvorna kunde inte sparas.\r"_s;

// The ways out of the curve window: its closes, the program's end, a herd
// switch, and a command of the menu that opens another window (Ctrl+Y); with
// what the box of a held way says of it.
enum class CurveWay { Stang, CtrlF4, HerdSwitch, Menu, Quit };
struct CurveWayCase {
    CurveWay way;
    const char *name;
    QString held;
};
const CurveWayCase kCurveWays[] = {
    {CurveWay::Stang, "Arkiv > Stäng", u"Fönstret stängs inte"_s},
    {CurveWay::CtrlF4, "Ctrl+F4", u"Fönstret stängs inte"_s},
    {CurveWay::HerdSwitch, "a herd switch", u"Besättningen byts inte"_s},
    {CurveWay::Menu, "Ctrl+Y", u"Fönstret lämnas inte"_s},
    {CurveWay::Quit, "Arkiv > Avsluta", u"Quelmira avslutas inte"_s},
};
const QString kHeldEnd = u" förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

void snapshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

class CurveUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.AddHerd(7, 123, u"Testgården"_s));
        ASSERT_TRUE(Globals->OpenHerd(7, 123, false));
        ClearWindowRegistry();
        InstallRegisters();
        frame = std::make_unique<TMainForm>();
        frame->resize(1000, 700);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        ClearWindowRegistry();
    }
    TMedLaktForm *curveWindow() const { return qobject_cast<TMedLaktForm *>(frame->FindChild(wnd::MedLakt)); }
    // The window opened on standard curves in the active frame; nullptr when it did not open.
    TMedLaktForm *shownCurveWindow()
    {
        if (!Globals->HasLactationCurves())
            script.then(Accept);
        frame->FuncMedLaktItemClick();
        frame->activateWindow();
        return QTest::qWaitForWindowActive(frame.get()) ? curveWindow() : nullptr;
    }
    // The window on standard curves, 33,3 kg typed into month 2 of the first
    // calvers, and a save on leaving it that the database refuses ("disk full").
    TMedLaktForm *typedMonthAndAFailedSave()
    {
        script.then(Accept);
        frame->FuncMedLaktItemClick();
        TMedLaktForm *w = curveWindow();
        if (!w)
            return nullptr;
        w->EditLaktEnter(TLaktRow::Milk, 2);
        w->Edit[0][2]->setText(u"33,3"_s);
        w->EditLaktExit(TLaktRow::Milk, 2);
        env.db.CurBesConnection->exec(u"CREATE TRIGGER fail_lakt BEFORE UPDATE ON rv_beslaktk "
                                      u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
        w->FormDeactivate(w);
        return w;
    }

    // F11's dialog answered: back to the basis (choice 1), or every whole curve
    // (2) or the fat content (4) raised by `percent`.
    void scriptRecalculation(int choice, double percent)
    {
        script.then([choice, percent](QDialog &d) {
            auto &dlg = static_cast<TOmBerLaktDlg &>(d);
            dlg.RadioButton[size_t(choice)]->setChecked(true);
            dlg.RadioButtonClick();
            dlg.Settings().Edit();
            if (choice != 1)
                dlg.Settings().FieldByName(choice == 4 ? u"HSANKFETT"_s : u"HSANKHEL"_s).SetAsFloat(percent);
            return Accept(d);
        });
    }

    // A stand-in for the type-ration window, which Ctrl+Y and Funktioner > Quelmirastat open.
    void registerOtherWindow()
    {
        RegisterChildWindow(wnd::Qlmst, [](TMainForm &f) {
            auto *other = new TShellChild(f, wnd::Qlmst, 1);
            other->setWindowTitle(u"Quelmirastat"_s);
            return other;
        });
    }
    // One way out of the curve window (the quit answered `quitAnswer`).
    void leave(CurveWay way, int quitAnswer = platform::ui::mrNo)
    {
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        switch (way) {
        case CurveWay::Stang: frame->RunCommand(TCmd::FileClose); break;
        case CurveWay::CtrlF4: QTest::keyClick(keys, Qt::Key_F4, Qt::ControlModifier); break;
        case CurveWay::HerdSwitch:
            frame->HerdSwitching = true;
            frame->CloseHerdWindows();
            frame->HerdSwitching = false;
            break;
        case CurveWay::Menu: QTest::keyClick(keys, Qt::Key_Y, Qt::ControlModifier); break;
        case CurveWay::Quit:
            messages.answer(quitAnswer);
            frame->RunCommand(TCmd::FileExit);
            break;
        }
        ProcessPendingMessages();
    }
    void closeAllWindows()
    {
        for (TShellChild *child : frame->Children())
            frame->CloseChild(child);
        ProcessPendingMessages();
    }
    double storedMilk(int month)
    {
        return env.HerdScalar(u"SELECT KGMLKMAN"_s + QString::number(month) +
                              u" FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s)
            .toDouble();
    }

    // A month typed over the edit's whole text, with no message told before it.
    void typeMonth(TMaskEditNew *edit, const QString &typed)
    {
        messages.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }

    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    std::unique_ptr<TMainForm> frame;
};

} // namespace

TEST_F(CurveUser, CurvesFromTheBasisEditSwitchRaiseAndClose)
{
    ASSERT_FALSE(Globals->HasLactationCurves());
    // the basis: breed SLB, 9000 kg
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TBesLaktDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Beräkna laktationskurvor"_s);
        EXPECT_TRUE(dlg.BreedItems().contains(u"2 SLB"_s));
        EXPECT_FALSE(dlg.BreedItems().contains(u"99 ÖVR"_s));   // no NorFor breed
        dlg.dbcKdRas->setCurrentIndex(dlg.BreedItems().indexOf(u"2 SLB"_s));
        emit dlg.dbcKdRas->activated(dlg.dbcKdRas->currentIndex());
        dlg.Settings().Edit();
        dlg.Settings().FieldByName(u"VISTDAVK"_s).SetAsInteger(9000);
        snapshot(&dlg, u"besLakt"_s);
        return Accept(d);
    });
    frame->RunCommand(TCmd::FuncMedLakt);   // "Medel&laktationskurvor"
    TMedLaktForm *w = curveWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_TRUE(Globals->HasLactationCurves());
    EXPECT_EQ(env.HerdScalar(u"SELECT COUNT(*) FROM rv_beslaktk"_s).toInt(), 6);
    EXPECT_TRUE(frame->CalcAllowed);
    EXPECT_EQ(w->PrMjUppPanel[1]->text(), u"SLB Standardlaktationskurvor"_s);
    EXPECT_EQ(w->GroupBox1->title(), u"1:a kalvare"_s);
    const qint64 sum = w->Curves.BerAvkPar(1);
    EXPECT_EQ(w->MaskEditNew1->text(), QString::number(sum));
    EXPECT_EQ(w->Edit[0][11]->text(), u"0,0"_s);
    // the chart: three named series, the current group red, milk from 10 to 70
    EXPECT_EQ(w->ChartFX1->Series(0)->name(), u"Kalvn nr 1"_s);
    EXPECT_EQ(w->ChartFX1->Series(0)->count(), 15);
    EXPECT_EQ(w->ChartFX1->Series(0)->color(), QColor(255, 0, 0));
    EXPECT_EQ(w->ChartFX1->Series(1)->color(), QColor(128, 128, 128));
    EXPECT_EQ(w->ChartFX1->AxisY()->max(), 70);
    EXPECT_EQ(w->ChartFX1->AxisY()->titleText(), u"Mjölk kg"_s);

    // a month edit: 35,5 kg in month 3 of the first parity, typed with the keypad's point
    w->EditLaktEnter(TLaktRow::Milk, 3);
    w->Edit[0][3]->selectAll();
    QTest::keyClicks(w->Edit[0][3], u"35"_s);
    QTest::keyClick(w->Edit[0][3], Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(w->Edit[0][3], u"5"_s);
    EXPECT_EQ(w->Edit[0][3]->text(), u"35,5"_s);
    w->EditLaktExit(TLaktRow::Milk, 3);
    EXPECT_TRUE(w->Curves.KdGrayed[1]);
    EXPECT_NE(w->MaskEditNew1->text(), QString::number(sum));
    EXPECT_EQ(w->ChartFX1->Series(0)->at(2).y(), 35.5);
    snapshot(frame.get(), u"medLakt"_s);

    // an application switch saves nothing; a change of window saves and the return reloads
    w->FormDeactivate(frame.get());
    EXPECT_NE(env.HerdScalar(u"SELECT KGMLKMAN3 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s).toDouble(), 35.5);
    w->FormDeactivate(w);
    EXPECT_EQ(env.HerdScalar(u"SELECT KGMLKMAN3 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s).toDouble(), 35.5);
    EXPECT_EQ(env.HerdScalar(u"SELECT KDGRAYED FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s).toInt(), 1);
    w->Curves.KgMjk[1][3] = 0;
    w->FormActivate(w);
    EXPECT_EQ(w->Edit[0][3]->text(), u"35,5"_s);

    // the parity choice repaints the colours
    w->RadioGroup1[1]->setChecked(true);
    w->RadioGroup1Click(1);
    EXPECT_EQ(w->GroupBox1->title(), u"2:a kalvare"_s);
    EXPECT_EQ(w->ChartFX1->Series(1)->color(), QColor(255, 0, 0));
    EXPECT_EQ(w->ChartFX1->Series(0)->color(), QColor(128, 128, 128));

    // F11: raise the whole curve of every group by 5 %
    const double month1 = w->Curves.KgMjk[2][1];
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TOmBerLaktDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Omräkning medellaktationskurvor"_s);
        dlg.RadioButton[2]->setChecked(true);
        dlg.RadioButtonClick();
        EXPECT_TRUE(dlg.CheckBox[1]->isEnabled());
        dlg.Settings().Edit();
        dlg.Settings().FieldByName(u"HSANKHEL"_s).SetAsFloat(5);
        snapshot(&dlg, u"omBerLakt"_s);
        return Accept(d);
    });
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_NEAR(w->Curves.KgMjk[2][1], month1 * 1.05, 1e-9);
    EXPECT_EQ(w->SankHelPanel[2]->text(), u"+5% hela laktationen"_s);
    EXPECT_EQ(env.HerdScalar(u"SELECT HSANKHEL FROM rv_mjkprvar"_s).toDouble(), 5.0);

    // F11 with "Underlag...": new standard curves replace the window's
    script
        .then([&](QDialog &d) {
            static_cast<TOmBerLaktDlg &>(d).BtnUnderlagClick();   // the basis dialog comes next
            return d.result();
        })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<TBesLaktDlg &>(d);
            dlg.Settings().Edit();
            dlg.Settings().FieldByName(u"VISTDAVK"_s).SetAsInteger(10000);
            return Accept(d);
        });
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_EQ(w->Curves.PcSankHel[2], 100);
    EXPECT_EQ(w->SankHelPanel[2]->text(), QString());
    EXPECT_GT(w->Curves.KgMjk[2][1], month1);   // 10000 kg now
    EXPECT_FALSE(w->Curves.KdGrayed[1]);
    const double raised = w->Curves.KgMjk[2][1];
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TOmBerLaktDlg &>(d);
        dlg.RadioButton[2]->setChecked(true);
        return Accept(d);
    });
    frame->RunCommand(TCmd::EditCalc);
    EXPECT_NEAR(w->Curves.KgMjk[2][1], raised * 1.05, 1e-9);

    // the chart settings: fat % only for the second parity
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TInstLaktDlg &>(d);
        dlg.CheckBox[1]->setChecked(false);
        dlg.CheckBox[3]->setChecked(false);
        dlg.Radiobox1[2]->setChecked(true);
        snapshot(&dlg, u"instLakt"_s);
        return Accept(d);
    });
    w->ShowChartSettings();
    EXPECT_EQ(w->ChartFX1->Series(0)->count(), 0);
    EXPECT_EQ(w->ChartFX1->Series(0)->name(), u"Kalvn nr 1"_s);   // the title stays
    EXPECT_EQ(w->ChartFX1->Series(1)->count(), 15);
    EXPECT_EQ(w->ChartFX1->AxisY()->min(), 1);
    EXPECT_EQ(w->ChartFX1->AxisY()->titleText(), u"Fetthalt %"_s);

    // closing saves
    frame->CloseChild(w);
    QApplication::processEvents();
    EXPECT_NEAR(env.HerdScalar(u"SELECT KGMLKMAN1 FROM rv_beslaktk WHERE KDDJUR = 2 AND KDBER = 1"_s).toDouble(),
                raised * 1.05, 1e-9);
    EXPECT_EQ(env.HerdScalar(u"SELECT PCSANKHEL FROM rv_beslaktk WHERE KDDJUR = 2 AND KDBER = 1"_s).toInt(), 105);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CurveUser, AMonthValueOutsideItsRangeIsRefusedAndNeverStored)
{
    script.then(Accept);
    frame->FuncMedLaktItemClick();
    TMedLaktForm *w = curveWindow();
    ASSERT_TRUE(w);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    auto stored = [&](const char *column) {
        return env.HerdScalar(u"SELECT "_s + QLatin1String(column) + u" FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s)
            .toDouble();
    };
    const double milk4 = stored("KGMLKMAN4"), fat4 = stored("PCFETT4"), protein4 = stored("PCPROT4");
    const QString yearSum = w->MaskEditNew1->text();
    struct Case {
        TLaktRow row;
        QString typed;
        QString refusal;
    };
    const Case cases[] = {
        {TLaktRow::Milk, u"-5"_s,
         u"-5 är inte ett giltigt värde för fältet 'Mjölk kg'. Giltigt område är 0,0 till 99,9"_s},
        {TLaktRow::Milk, u"100"_s,
         u"100 är inte ett giltigt värde för fältet 'Mjölk kg'. Giltigt område är 0,0 till 99,9"_s},
        {TLaktRow::Milk, u"-"_s,
         u"- är inte ett giltigt värde för fältet 'Mjölk kg'. Giltigt område är 0,0 till 99,9"_s},
        {TLaktRow::Fat, u"20"_s,
         u"20 är inte ett giltigt värde för fältet 'Fett %'. Giltigt område är 0,00 till 19,99"_s},
        {TLaktRow::Protein, u"-0,5"_s,
         u"-0,5 är inte ett giltigt värde för fältet 'Protein %'. Giltigt område är 0,00 till 9,99"_s},
    };
    // the refusal's box takes the focus from the edit, as the real box does
    testsupport::FocusTakingMessages box;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TMaskEditNew *edit = w->Edit[size_t(c.row)][4];
        const QString before = edit->text();
        typeMonth(edit, c.typed);
        EXPECT_EQ(edit->text(), c.typed) << "nothing typed is dropped";
        QTest::keyClick(edit, Qt::Key_Tab);
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), QStringList{c.refusal});
        EXPECT_EQ(messages.at(0).kind, platform::ui::mtError) << "a refusal shows the error icon";
        // the text stays, selected, with the focus: the Tab moved nowhere
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(edit->selectedText(), c.typed);
        EXPECT_TRUE(edit->alignment() & Qt::AlignLeft) << "as a text being edited";
        EXPECT_FALSE(w->Curves.KdGrayed[1]);
        // Escape gives it up unchecked: the month's value shows again
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(messages.count(), 1);
    }
    // the month's own value typed over a refused text changes nothing: the focus
    // coming back to the refused text was no new entry
    TMaskEditNew *edit = w->Edit[0][5];
    const QString month5 = edit->text();
    typeMonth(edit, u"-5"_s);
    QTest::keyClick(edit, Qt::Key_Tab);
    ProcessPendingMessages();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, month5);
    messages.clear();
    QTest::keyClick(edit, Qt::Key_Tab);
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), month5);
    EXPECT_FALSE(w->Curves.KdGrayed[1]);
    EXPECT_DOUBLE_EQ(w->Curves.KgMjk[1][4], milk4);
    EXPECT_EQ(w->MaskEditNew1->text(), yearSum);
    // saved on leaving the window: the months hold what they held
    w->FormDeactivate(w);
    EXPECT_DOUBLE_EQ(stored("KGMLKMAN4"), milk4);
    EXPECT_DOUBLE_EQ(stored("PCFETT4"), fat4);
    EXPECT_DOUBLE_EQ(stored("PCPROT4"), protein4);
}

// A month typed and not left as the window is closed: the window's close takes
// it as leaving the edit takes it, before the curves are saved. A value the
// month refuses is told once, by the close, which keeps the window; nothing is
// checked or told as the window hides.
TEST_F(CurveUser, AMonthTypedAsTheWindowClosesIsSavedOrToldOnceByTheClose)
{
    const QPointer<TMedLaktForm> w = shownCurveWindow();
    ASSERT_TRUE(w);
    // the message takes the focus from the edit, as the real box does
    testsupport::FocusTakingMessages box;
    TMaskEditNew *edit = w->Edit[0][3];
    const QString stored = u"SELECT KGMLKMAN3 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s;
    const double before = env.HerdScalar(stored).toDouble();
    const QString shown = edit->text();
    const auto typeAndClose = [&](const QString &typed) {
        typeMonth(edit, typed);
        frame->CloseChild(w);
        ProcessPendingMessages();
    };
    typeAndClose(u"120"_s);
    EXPECT_EQ(messages.texts(),
              QStringList{u"120 är inte ett giltigt värde för fältet 'Mjölk kg'. Giltigt område är 0,0 till 99,9\r\r"
                          u"Fönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s});
    ASSERT_TRUE(w);
    EXPECT_EQ(curveWindow(), w);
    EXPECT_EQ(edit->text(), u"120"_s) << "the refused text stays for the user";
    EXPECT_DOUBLE_EQ(env.HerdScalar(stored).toDouble(), before);
    typeAndClose(u"35,5"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(w);
    EXPECT_DOUBLE_EQ(env.HerdScalar(stored).toDouble(), 35.5);
}

// A month typed (no Tab) and then Arkiv > Avsluta: the month is taken into the
// curves before the question comes, so that the question asks about what the
// window shows; answered Nej, the window stays with it. A refused month is told
// once, in the box that says the program stays, and no question comes.
TEST_F(CurveUser, TheQuitTakesTheMonthBeingTypedBeforeItsQuestion)
{
    const QPointer<TMedLaktForm> w = shownCurveWindow();
    ASSERT_TRUE(w);
    testsupport::FocusTakingMessages box;
    TMaskEditNew *edit = w->Edit[0][3];
    const auto typeAndQuit = [&](const QString &typed) {
        typeMonth(edit, typed);
        messages.answer(platform::ui::mrNo);
        frame->Action(TCmd::FileExit)->trigger();
        ProcessPendingMessages();
    };
    typeAndQuit(u"35,5"_s);
    EXPECT_EQ(messages.texts(), QStringList{u" Avsluta Quelmira ? "_s});
    EXPECT_DOUBLE_EQ(w->Curves.Value(TLaktRow::Milk, w->CurKalvNr, 3), 35.5);
    EXPECT_TRUE(frame->isVisible());

    typeAndQuit(u"120"_s);
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.at(0).text.startsWith(u"120 är inte ett giltigt värde för fältet 'Mjölk kg'."_s));
    EXPECT_TRUE(messages.at(0).text.contains(u"Quelmira avslutas inte förrän värdet är sparat."_s)) << messages.at(0).text.toStdString();
    messages.clear();
    EXPECT_DOUBLE_EQ(w->Curves.Value(TLaktRow::Milk, w->CurKalvNr, 3), 35.5);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->ActiveChild(), w.data());
}

// A refused month over the program's end, by Alt+F4 and by Arkiv > Avsluta with
// the mouse: one box that says the program stays, the text kept selected with
// the focus, so that a key typed replaces it and Escape gives it up.
TEST_F(CurveUser, ARefusedMonthHoldsTheQuitSelectedInItsEdit)
{
    const QPointer<TMedLaktForm> w = shownCurveWindow();
    ASSERT_TRUE(w);
    testsupport::FocusTakingMessages box;
    TMaskEditNew *edit = w->Edit[0][1];
    const QString value = edit->text();
    const QString refusal = u"-5 är inte ett giltigt värde för fältet 'Mjölk kg'. Giltigt område är 0,0 till 99,9"_s;
    const auto heldWithMinusFive = [&] {
        EXPECT_EQ(messages.texts(), QStringList{refusal + kCurveQuitHeld});
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->text(), u"-5"_s);
        EXPECT_EQ(edit->selectedText(), u"-5"_s);
        EXPECT_TRUE(edit->alignment() & Qt::AlignLeft) << "as a text being edited";
    };

    typeMonth(edit, u"-5"_s);
    QTest::keyClick(edit, Qt::Key_F4, Qt::AltModifier);
    ProcessPendingMessages();
    heldWithMinusFive();
    QTest::keyClicks(edit, u"9"_s);
    EXPECT_EQ(edit->text(), u"9"_s);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), value);

    // Arkiv > Avsluta by the mouse: opening the menu is no leave of the edit
    typeMonth(edit, u"-5"_s);
    QMenuBar *bar = frame->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(frame->Menu(TMenu::Arkiv)->menuAction()).center());
    ProcessPendingMessages();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(frame->Action(TCmd::FileExit)).center());
    ProcessPendingMessages();
    heldWithMinusFive();

    // given up: the question alone, about the month as stored
    QTest::keyClick(edit, Qt::Key_Escape);
    messages.clear();
    messages.answer(platform::ui::mrNo);
    QTest::keyClick(edit, Qt::Key_F4, Qt::AltModifier);
    ProcessPendingMessages();
    EXPECT_EQ(messages.texts(), QStringList{u" Avsluta Quelmira ? "_s});
    EXPECT_EQ(edit->text(), value);
}

// A month typed where the curves cannot be written (a full disk, a herd file
// that may not be written): the program's end tells it once, in Swedish, in the
// box that says the program stays, before any question; the month stays in the
// window and is written by the first end after the fault is gone.
TEST_F(CurveUser, AMonthTheHerdCannotTakeHoldsTheQuitUntilItIsStored)
{
    ASSERT_TRUE(ComputeStandardCurves(env.db.CurBesConnection.get(), env.db.CommonConnection.get()));
    const QString stored = u"SELECT KGMLKMAN1 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s;
    const double before = env.HerdScalar(stored).toDouble();
    ASSERT_NE(before, 33.0);
    struct Cause {
        const char *name;
        QStringList told;   // the Swedish text of the fault (a file that may not grow tells an I/O error)
    };
    const Cause causes[] = {
        {"full disk", {u"Disken är full."_s, u"Fel vid läsning från eller skrivning till disken."_s}},
        {"read-only herd", {u"Databasen är skrivskyddad."_s}},
    };
    for (const Cause &cause : causes) {
        SCOPED_TRACE(cause.name);
        TSqlConnection &herd = *env.db.CurBesConnection;
        const QString file = herd.filePath();
        std::unique_ptr<testsupport::ReadOnlyFile> readOnly;
        std::unique_ptr<testsupport::FileSizeLimit> full;
        if (cause.name == std::string("read-only herd")) {
            readOnly = std::make_unique<testsupport::ReadOnlyFile>(file);
            if (!readOnly->held())
                GTEST_SKIP() << "no file here refuses writing to this process";
            // opened as the program opens the chosen herd
            herd.open(file, herd.databaseName());
        }
        frame->FuncMedLaktItemClick();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        const QPointer<TMedLaktForm> w = curveWindow();
        ASSERT_TRUE(w);
        testsupport::FocusTakingMessages box;
        TMaskEditNew *edit = w->Edit[0][1];
        typeMonth(edit, u"33"_s);
        for (int time = 1; time <= 2; ++time) {
            messages.clear();
            if (!readOnly)
                full = std::make_unique<testsupport::FileSizeLimit>(0);
            QTest::keyClick(edit, Qt::Key_F4, Qt::AltModifier);
            ProcessPendingMessages();
            full.reset();
            ASSERT_EQ(messages.count(), 1) << time << messages.texts().join(u'|').toStdString();
            const QString text = messages.at(0).text;
            const QString heading = u"Medellaktationskurvorna kunde inte sparas.\r"_s;
            EXPECT_TRUE(std::any_of(cause.told.begin(), cause.told.end(),
                                    [&](const QString &told) { return text.startsWith(heading + told); }))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith(kCurveQuitHeld)) << text.toStdString();
            EXPECT_EQ(platform::sql::faultOfText(text), platform::sql::StorageFault::None)
                << "no English left: " << text.toStdString();
            EXPECT_TRUE(frame->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->text(), u"33,0"_s);
            EXPECT_DOUBLE_EQ(env.HerdScalar(stored).toDouble(), before);
        }
        // the fault gone: the next end writes the month before its question
        if (readOnly)
            readOnly->makeWritable();
        messages.clear();
        messages.answer(platform::ui::mrNo);
        QTest::keyClick(edit, Qt::Key_F4, Qt::AltModifier);
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), QStringList{u" Avsluta Quelmira ? "_s});
        EXPECT_DOUBLE_EQ(env.HerdScalar(stored).toDouble(), 33.0);
        // back as before for the next cause
        frame->CloseChild(w);
        ProcessPendingMessages();
        ASSERT_FALSE(w);
        env.db.CurBesConnection->exec(u"UPDATE rv_beslaktk SET KGMLKMAN1 = ?"_s, {before});
    }
}

// The herd's first standard curves on a herd file that may not be written: the
// failure told in Swedish, and no window on curves that are not there.
TEST_F(CurveUser, TheFirstBasisOnAReadOnlyHerdIsToldInSwedishAndOpensNoWindow)
{
    TSqlConnection &herd = *env.db.CurBesConnection;
    const QString file = herd.filePath();
    testsupport::ReadOnlyFile readOnly(file);
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    herd.open(file, herd.databaseName());
    ASSERT_FALSE(Globals->HasLactationCurves());
    script.then(Accept);
    frame->FuncMedLaktItemClick();
    ProcessPendingMessages();
    EXPECT_EQ(script.shown, QStringList{u"Beräkna laktationskurvor"_s});
    EXPECT_EQ(script.unscripted, 0);
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.at(0).text.startsWith(u"Databasen är skrivskyddad."_s)) << messages.at(0).text.toStdString();
    EXPECT_EQ(curveWindow(), nullptr);
}

// Closing the windows at the program's end brings the curve window in front
// again; that asks for no standard basis, also when the herd's curves are gone
// meanwhile.
TEST_F(CurveUser, TheQuitAsksForNoBasis)
{
    const QPointer<TMedLaktForm> w = shownCurveWindow();
    ASSERT_TRUE(w);
    RegisterChildWindow(wnd::Qlmst, [](TMainForm &f) {
        auto *other = new TShellChild(f, wnd::Qlmst, 1);
        other->setWindowTitle(u"Quelmirastat"_s);
        return other;
    });
    ASSERT_TRUE(frame->OpenChildWindow(wnd::Qlmst));
    ProcessPendingMessages();
    ASSERT_NE(frame->ActiveChild(), w.data());
    // another program empties the curves
    env.db.CurBesConnection->exec(u"DELETE FROM rv_beslaktk"_s);
    script.shown.clear();
    messages.answer(platform::ui::mrYes);
    frame->close();
    ProcessPendingMessages();
    EXPECT_EQ(messages.texts(), QStringList{u" Avsluta Quelmira ? "_s});
    EXPECT_TRUE(script.shown.isEmpty()) << script.shown.join(u'|').toStdString();
    EXPECT_FALSE(w);
}

// The recalculation (F11) over a month being typed: the month counts first; a
// refused one is told once and stops it, the text kept.
TEST_F(CurveUser, TheRecalculationTakesTheMonthBeingTyped)
{
    const QPointer<TMedLaktForm> w = shownCurveWindow();
    ASSERT_TRUE(w);
    script.shown.clear();
    testsupport::FocusTakingMessages box;
    TMaskEditNew *edit = w->Edit[0][3];
    const auto typeAndRecalculate = [&](const QString &typed) {
        typeMonth(edit, typed);
        QTest::keyClick(edit, Qt::Key_F11);
        ProcessPendingMessages();
    };
    typeAndRecalculate(u"-5"_s);
    EXPECT_EQ(messages.texts(),
              QStringList{u"-5 är inte ett giltigt värde för fältet 'Mjölk kg'. Giltigt område är 0,0 till 99,9"_s});
    EXPECT_TRUE(script.shown.isEmpty()) << script.shown.join(u'|').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), u"-5"_s);

    // the whole curve of the first calvers raised by 10 % from the month typed
    scriptRecalculation(2, 10);
    typeAndRecalculate(u"30"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_DOUBLE_EQ(w->Curves.KgMjk[1][3], 33.0);
    EXPECT_EQ(edit->text(), u"33,0"_s);
}

TEST_F(CurveUser, AddAGroupAndSaveAndLoadABreedSet)
{
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TGrpEditDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Grupper"_s);
        EXPECT_FALSE(dlg.btnDelete->isEnabled());
        dlg.btnNew->click();
        dlg.Editor().Groups().FieldByName(u"BENAMN"_s).SetAsString(u"Kvigor"_s);
        dlg.Editor().Groups().Post();
        dlg.UpdateButtons();
        EXPECT_TRUE(dlg.btnDelete->isEnabled());
        snapshot(&dlg, u"grpEdit"_s);
        return Accept(d);
    });
    frame->RunCommand(TCmd::InstGrp);   // "&Grupper..."
    EXPECT_EQ(env.HerdScalar(u"SELECT BENAMN FROM rv_besdjgrp WHERE IDDJGRP = 1"_s).toString(), u"Kvigor"_s);

    QVariantMap io;
    io[u"KoenTab"_s] = 1;
    script
        .then([&](QDialog &d) {
            auto &dlg = static_cast<TRasEditDlg &>(d);
            EXPECT_EQ(dlg.tbsKoen->currentIndex(), 1);
            EXPECT_EQ(dlg.Editor().CurrentKoen(), 1);
            dlg.tbsKoen->setCurrentIndex(0);
            EXPECT_EQ(dlg.Editor().CurrentKoen(), 2);
            snapshot(&dlg, u"rasEdit"_s);
            dlg.btnSaveClick();   // the name dialog comes next
            TUniTable &t = dlg.Editor().BreedSettings();
            EXPECT_TRUE(t.Locate(u"KDRAS"_s, 1));
            t.Edit();
            t.FieldByName(u"VIFOEDVIKT"_s).SetAsInteger(47);
            t.Post();
            dlg.btnGetClick();   // the picker comes next
            EXPECT_NE(t.FieldByName(u"VIFOEDVIKT"_s).AsInteger(), 47);
            return Accept(d);
        })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<TEditTextDlg &>(d);
            EXPECT_EQ(dlg.windowTitle(), u"Ange unikt namn"_s);
            dlg.TextEdit->setText(u"Min gård"_s);
            return Accept(d);
        })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<TRasInsPickDlg &>(d);
            EXPECT_EQ(dlg.windowTitle(), u"Välj inställning"_s);
            dlg.cboName->setCurrentIndex(dlg.cboName->findText(u"Min gård"_s));
            snapshot(&dlg, u"rasInsPick"_s);
            return Accept(d);
        });
    EXPECT_EQ(frame->RunDialog(wnd::RasEdit, io), srOk);
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_srasinshuv WHERE BENAMN = 'Min gård'"_s).toInt(), 1);
    EXPECT_NE(env.HerdScalar(u"SELECT VIFOEDVIKT FROM rv_besrasins WHERE KDRAS = 1 AND KDKOEN = 2"_s).toInt(), 47);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CurveUser, AFailedSaveIsShownAndTheCurvesStayInMemory)
{
    TMedLaktForm *w = typedMonthAndAFailedSave();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(u"Medellaktationskurvorna kunde inte sparas."_s));
    EXPECT_NE(env.HerdScalar(u"SELECT KGMLKMAN2 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s).toDouble(), 33.3);
    EXPECT_EQ(w->Curves.KgMjk[1][2], 33.3);
    EXPECT_TRUE(frame->CalcAllowed);
    env.db.CurBesConnection->exec(u"DROP TRIGGER fail_lakt"_s);
    frame->CloseChild(w);
    QApplication::processEvents();
    EXPECT_EQ(env.HerdScalar(u"SELECT KGMLKMAN2 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s).toDouble(), 33.3);
}

TEST_F(CurveUser, AfterAFailedSaveTheCurvesOutliveActivationAndTheWindowStaysOpen)
{
    TMedLaktForm *w = typedMonthAndAFailedSave();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(messages.count(), 1);
    // back in the window: the typed month is still there, not the stored one
    w->FormActivate(w);
    EXPECT_EQ(w->Curves.KgMjk[1][2], 33.3);
    EXPECT_EQ(w->Edit[0][2]->text(), u"33,3"_s);
    // closing while the save still fails: the message, and the window stays
    frame->CloseChild(w);
    QApplication::processEvents();
    ASSERT_EQ(curveWindow(), w);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.last().text.startsWith(u"Medellaktationskurvorna kunde inte sparas."_s));
    EXPECT_EQ(w->Curves.KgMjk[1][2], 33.3);
    // once the save goes through, the window closes with the curves stored
    env.db.CurBesConnection->exec(u"DROP TRIGGER fail_lakt"_s);
    frame->CloseChild(w);
    QApplication::processEvents();
    EXPECT_EQ(curveWindow(), nullptr);
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(env.HerdScalar(u"SELECT KGMLKMAN2 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s).toDouble(), 33.3);
}

// Escape in a month edit gives up the curves a failed save left: the stored
// curves show again, and the window closes without writing the month.
TEST_F(CurveUser, EscapeAfterAFailedSaveGivesTheCurvesUp)
{
    TMedLaktForm *w = typedMonthAndAFailedSave();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(messages.count(), 1);
    const QString stored = u"SELECT KGMLKMAN2 FROM rv_beslaktk WHERE KDDJUR = 1 AND KDBER = 1"_s;
    const double before = env.HerdScalar(stored).toDouble();
    TMaskEditNew *edit = w->Edit[0][2];
    edit->setFocus();
    EXPECT_EQ(edit->text(), u"33,3"_s);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(w->Curves.KgMjk[1][2], before);
    EXPECT_EQ(edit->text(), TLaktCurves::FormatValue(TLaktRow::Milk, before));
    EXPECT_FALSE(w->Curves.KdGrayed[1]);
    env.db.CurBesConnection->exec(u"DROP TRIGGER fail_lakt"_s);
    frame->CloseChild(w);
    ProcessPendingMessages();
    EXPECT_EQ(curveWindow(), nullptr);
    EXPECT_EQ(messages.count(), 1);
    EXPECT_DOUBLE_EQ(env.HerdScalar(stored).toDouble(), before);
}

// Ctrl+A in a month selects its text, so that what is typed next replaces it:
// a key with Ctrl is a command, not a character the month refuses.
TEST_F(CurveUser, CtrlASelectsTheMonthsText)
{
    const QPointer<TMedLaktForm> w = shownCurveWindow();
    ASSERT_TRUE(w);
    TMaskEditNew *edit = w->Edit[0][2];
    typeMonth(edit, u"35"_s);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, u"4"_s);
    EXPECT_EQ(edit->text(), u"4"_s);
}

// On a herd whose file may not be written, the curve window with nothing typed
// in it is left by every way at the first try, without a word: nothing changed
// is nothing to write. Avsluta answered Ja ends the program.
TEST_F(CurveUser, NothingTypedLeavesAHerdThatCannotBeWrittenByEveryWay)
{
    ASSERT_TRUE(ComputeStandardCurves(env.db.CurBesConnection.get(), env.db.CommonConnection.get()));
    registerOtherWindow();
    TSqlConnection &herd = *env.db.CurBesConnection;
    const QString file = herd.filePath();
    testsupport::ReadOnlyFile readOnly(file);
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    herd.open(file, herd.databaseName());   // as the program opens the chosen herd
    testsupport::FocusTakingMessages box;
    for (const auto &[way, name, held] : kCurveWays) {
        SCOPED_TRACE(name);
        const QPointer<TMedLaktForm> w = shownCurveWindow();
        ASSERT_TRUE(w);
        // the user looks: another parity group, a month entered and left by Tab
        w->RadioGroup1[1]->click();
        w->Edit[0][3]->setFocus();
        QTest::keyClick(w->Edit[0][3], Qt::Key_Tab);
        messages.clear();
        leave(way, platform::ui::mrYes);
        EXPECT_EQ(messages.texts(), way == CurveWay::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList())
            << messages.texts().join(u'|').toStdString();
        if (way == CurveWay::Quit) {
            EXPECT_FALSE(frame->isVisible()) << "the program ends";
            break;
        }
        if (way == CurveWay::Menu)
            EXPECT_EQ(frame->ActiveChild(), frame->FindChild(wnd::Qlmst));
        else
            EXPECT_FALSE(w) << "the window is closed";
        closeAllWindows();
        ASSERT_TRUE(frame->Children().isEmpty());
    }
}

// A month typed where the curves cannot be written, months 4 and 5 typed and
// left by Tab before it, each way out tried: the way is held, told once with
// its sentence (the menu's command opens no other window), with every month
// kept. Escape in the month gives up that month alone, its stored value back
// at once; once the fault is gone the next try goes through and writes the
// other months.
TEST_F(CurveUser, EscapeGivesUpOnlyTheMonthItIsInAndTheOthersAreStoredLater)
{
    ASSERT_TRUE(ComputeStandardCurves(env.db.CurBesConnection.get(), env.db.CommonConnection.get()));
    registerOtherWindow();
    TSqlConnection &herd = *env.db.CurBesConnection;
    const QString file = herd.filePath();
    std::array<double, 7> before{};
    for (int m = 4; m <= 6; ++m) {
        before[size_t(m)] = storedMilk(m);
        ASSERT_NE(before[size_t(m)], 27.0 + m);
    }
    struct Case {
        const char *name;
        bool readOnly;        // else a full disk
        QList<int> tabbed;    // months typed and left by Tab before month 6
    };
    const Case cases[] = {
        {"one month on a read-only herd", true, {}},
        {"months 4 and 5 kept, month 6 on a full disk", false, {4, 5}},
    };
    testsupport::FocusTakingMessages box;
    for (const Case &c : cases) {
        for (const auto &[way, name, held] : kCurveWays) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            const QPointer<TMedLaktForm> w = shownCurveWindow();
            ASSERT_TRUE(w);
            const auto month = [&](int m) { return w->Edit[0][size_t(m)]; };
            for (int m : c.tabbed) {
                typeMonth(month(m), QString::number(27 + m));
                QTest::keyClick(month(m), Qt::Key_Tab);
            }
            std::unique_ptr<testsupport::ReadOnlyFile> readOnly;
            if (c.readOnly) {
                readOnly = std::make_unique<testsupport::ReadOnlyFile>(file);
                if (!readOnly->held())
                    GTEST_SKIP() << "no file here refuses writing to this process";
                herd.open(file, herd.databaseName());
            }
            typeMonth(month(6), u"33"_s);
            {
                std::optional<testsupport::FileSizeLimit> full;
                if (!c.readOnly) {
                    herd.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
                    full.emplace(0);
                }
                messages.clear();
                leave(way);
                ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
                EXPECT_TRUE(messages.at(0).text.startsWith(kCurvesNotSaved)) << messages.at(0).text.toStdString();
                EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);
                ASSERT_TRUE(w) << "the window stays with the months";
                EXPECT_TRUE(messages.at(0).text.endsWith(u"\r\r"_s + held + kHeldEnd)) << messages.at(0).text.toStdString();
                EXPECT_EQ(frame->ActiveChild(), w.data());
                EXPECT_EQ(frame->FindChild(wnd::Qlmst), nullptr) << "no other window opened";
                EXPECT_EQ(QApplication::focusWidget(), month(6)) << "the month typed holds the way";
                for (int m : c.tabbed)
                    EXPECT_EQ(month(m)->text(), QString::number(27 + m) + u",0"_s) << m;
                EXPECT_EQ(month(6)->text(), u"33,0"_s);
                QTest::keyClick(month(6), Qt::Key_Escape);
                EXPECT_EQ(month(6)->text(), TLaktCurves::FormatValue(TLaktRow::Milk, before[6]));
                for (int m : c.tabbed)
                    EXPECT_EQ(month(m)->text(), QString::number(27 + m) + u",0"_s) << m;
            }
            if (readOnly)
                readOnly->makeWritable();
            // the fault gone: the try goes through and writes the months kept
            messages.clear();
            leave(way);
            EXPECT_EQ(messages.texts(), way == CurveWay::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList())
                << messages.texts().join(u'|').toStdString();
            if (way != CurveWay::Quit && way != CurveWay::Menu)
                EXPECT_FALSE(w) << "the window is closed";
            closeAllWindows();
            ASSERT_TRUE(frame->Children().isEmpty());
            for (int m = 4; m <= 5; ++m)
                EXPECT_DOUBLE_EQ(storedMilk(m), c.tabbed.contains(m) ? 27.0 + m : before[size_t(m)]) << m;
            EXPECT_DOUBLE_EQ(storedMilk(6), before[6]);
            // back as before for the next way
            for (int m = 4; m <= 6; ++m)
                herd.exec(u"UPDATE rv_beslaktk SET KGMLKMAN"_s + QString::number(m) + u" = ?"_s, {before[size_t(m)]});
            herd.exec(u"UPDATE rv_beslaktk SET KDGRAYED = 0"_s);
        }
    }
}

// A month typed (no Tab) and another window opened by the menu, by its item or
// its key: the month is taken as leaving it takes it, written as the curve
// window is left, and shown when the window is chosen again.
TEST_F(CurveUser, TheMenusCommandsTakeTheMonthBeingTyped)
{
    ASSERT_TRUE(ComputeStandardCurves(env.db.CurBesConnection.get(), env.db.CommonConnection.get()));
    registerOtherWindow();
    const double before = storedMilk(1);
    ASSERT_NE(before, 33.0);
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"Ctrl+Y", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier); }},
        {"Funktioner > Quelmirastat", [&] { frame->Action(TCmd::FuncQlmst)->trigger(); }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        const QPointer<TMedLaktForm> w = shownCurveWindow();
        ASSERT_TRUE(w);
        typeMonth(w->Edit[0][1], u"33"_s);
        command();
        ProcessPendingMessages();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(frame->ActiveChild(), frame->FindChild(wnd::Qlmst));
        EXPECT_DOUBLE_EQ(storedMilk(1), 33.0);
        frame->FuncMedLaktItemClick();
        ProcessPendingMessages();
        ASSERT_EQ(frame->ActiveChild(), w.data());
        EXPECT_EQ(w->Edit[0][1]->text(), u"33,0"_s);
        closeAllWindows();
        env.db.CurBesConnection->exec(u"UPDATE rv_beslaktk SET KGMLKMAN1 = ?, KDGRAYED = 0"_s, {before});
    }
}

// What the curves hold unwritten where the window does not show it, each way
// out tried where the herd cannot take it: a recalculation (F11), and a month
// of the second calvers typed and left by Tab with the first calvers shown.
// The way is held in one box; the month that holds comes with its group shown
// and the focus, from wherever the way was taken; Escape there gives up what it
// holds (the whole recalculation: every curve as stored, by Escape anywhere in
// the window) and the same way then goes through with nothing stored. F11
// where the herd cannot take its percentages (a full disk, a read-only herd)
// is told in one box and changes nothing; neither it, a recalculation that
// changed nothing nor one already written is held by a month typed after it.
TEST_F(CurveUser, WhatTheWindowDoesNotShowIsHeldWhereEscapeGivesItUp)
{
    ASSERT_TRUE(ComputeStandardCurves(env.db.CurBesConnection.get(), env.db.CommonConnection.get()));
    registerOtherWindow();
    TSqlConnection &herd = *env.db.CurBesConnection;
    const QString file = herd.filePath();
    const auto stored = [&](const char *column, int p) {
        return env.HerdScalar(u"SELECT "_s + QString::fromLatin1(column) + u" FROM rv_beslaktk WHERE KDDJUR = ? AND KDBER = 1"_s,
                              {p});
    };
    // the curves as computed and the recalculation's percentages, put back after each try
    herd.exec(u"CREATE TABLE kept_beslaktk AS SELECT * FROM rv_beslaktk"_s);
    herd.exec(u"CREATE TABLE kept_mjkprvar AS SELECT * FROM rv_mjkprvar"_s);
    enum class Fault { FullAtF11, ReadOnlyAtF11, FullAfter, ReadOnlyAfter };
    // F11: every whole curve or the fat content by a percentage, or back to the
    // basis curves where the curves are the basis raised by 10 % in level alone
    enum class Recalc { None, Whole10, Whole0, Fat10, Basis };
    enum class From { Month, GroupButton, OtherMonth };  // where the focus is as the way is taken
    struct Case {
        const char *name;
        Fault fault;
        Recalc recalc;
        bool written;         // the recalculation written (another window chosen and this one again) before the fault
        bool month;           // month 3 of the second calvers typed, the first calvers shown
        From from;            // a month: month 4, where F11 was given; another: month 5 of the first calvers
        bool escapeOnGroup;   // Escape with the focus moved to the group's button
    };
    const Case cases[] = {
        {"F11 on a full disk", Fault::FullAtF11, Recalc::Whole10, false, false, From::Month, false},
        {"F11 on a read-only herd", Fault::ReadOnlyAtF11, Recalc::Whole10, false, false, From::Month, false},
        {"F11, then the disk full", Fault::FullAfter, Recalc::Whole10, false, false, From::Month, false},
        {"F11, then the herd read-only", Fault::ReadOnlyAfter, Recalc::Whole10, false, false, From::Month, false},
        {"F11, then the herd read-only, Escape on the group's button", Fault::ReadOnlyAfter, Recalc::Whole10, false, false,
         From::Month, true},
        {"F11, then the herd read-only, the way from the group's button", Fault::ReadOnlyAfter, Recalc::Whole10, false,
         false, From::GroupButton, false},
        {"F11 on the fat content, then the herd read-only", Fault::ReadOnlyAfter, Recalc::Fat10, false, false, From::Month,
         false},
        {"F11 back to the basis changing the levels alone, then the herd read-only, the way from the group's button",
         Fault::ReadOnlyAfter, Recalc::Basis, false, false, From::GroupButton, false},
        {"a month of the second calvers on a read-only herd", Fault::ReadOnlyAfter, Recalc::None, false, true,
         From::GroupButton, false},
        {"a month of the second calvers on a read-only herd, the way from a month of the first", Fault::ReadOnlyAfter,
         Recalc::None, false, true, From::OtherMonth, false},
        {"a month of the second calvers on a full disk", Fault::FullAfter, Recalc::None, false, true, From::GroupButton,
         false},
        {"F11 refused on a read-only herd, then a month of the second calvers", Fault::ReadOnlyAtF11, Recalc::Whole10, false,
         true, From::GroupButton, false},
        {"F11 by 0 %, then a month of the second calvers on a read-only herd", Fault::ReadOnlyAfter, Recalc::Whole0, false,
         true, From::GroupButton, false},
        {"F11 written, then a month of the second calvers on a read-only herd", Fault::ReadOnlyAfter, Recalc::Whole10, true,
         true, From::GroupButton, false},
    };
    // the settings file as it is, so that a full disk leaves it alone
    ASSERT_TRUE(Globals->WriteSettings());
    testsupport::FocusTakingMessages box;
    for (const Case &c : cases) {
        for (const auto &[way, name, held] : kCurveWays) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            if (c.recalc == Recalc::Basis)
                herd.exec(u"UPDATE rv_beslaktk SET PCSANKHEL = 110 WHERE KDBER = 1"_s);
            const QPointer<TMedLaktForm> w = shownCurveWindow();
            ASSERT_TRUE(w);
            std::unique_ptr<testsupport::ReadOnlyFile> readOnly;
            std::optional<testsupport::FileSizeLimit> full;
            const auto fault = [&] {
                if (c.fault == Fault::ReadOnlyAtF11 || c.fault == Fault::ReadOnlyAfter) {
                    readOnly = std::make_unique<testsupport::ReadOnlyFile>(file);
                    herd.open(file, herd.databaseName());
                    return readOnly->held();
                }
                herd.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
                full.emplace(0);
                return true;
            };
            const bool atF11 = c.fault == Fault::FullAtF11 || c.fault == Fault::ReadOnlyAtF11;
            if (atF11 && !fault())
                GTEST_SKIP() << "no file here refuses writing to this process";
            messages.clear();
            if (c.recalc != Recalc::None) {
                const int choice = c.recalc == Recalc::Basis ? 1 : c.recalc == Recalc::Fat10 ? 4 : 2;
                scriptRecalculation(choice, c.recalc == Recalc::Whole0 ? 0 : 10);
                w->Edit[0][4]->setFocus();
                QTest::keyClick(w->Edit[0][4], Qt::Key_F11);
                ProcessPendingMessages();
                // the scripted dialog leaves no window active
                frame->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
                w->Edit[0][4]->setFocus();
                if (atF11) {
                    // told once, as the disk's refusal of the frame's commit is, and nothing changed
                    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
                    const QString text = messages.at(0).text;
                    EXPECT_EQ(messages.at(0).kind, platform::ui::mtError);
                    EXPECT_TRUE(c.fault == Fault::ReadOnlyAtF11
                                    ? text.startsWith(u"Databasen är skrivskyddad."_s)
                                    : text.startsWith(u"Disken är full."_s) ||
                                          text.startsWith(u"Fel vid läsning från eller skrivning till disken."_s))
                        << text.toStdString();
                    EXPECT_EQ(w->Curves.PcSankHel[2], 100);
                    EXPECT_EQ(w->SankHelPanel[2]->text(), QString());
                    EXPECT_FALSE(w->Curves.Changed());
                    messages.clear();
                } else {
                    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
                    if (c.recalc == Recalc::Whole10)
                        EXPECT_EQ(w->SankHelPanel[2]->text(), u"+10% hela laktationen"_s);
                }
                if (c.written) {
                    leave(CurveWay::Menu);
                    ASSERT_EQ(frame->ActiveChild(), frame->FindChild(wnd::Qlmst));
                    frame->CloseChild(frame->ActiveChild());
                    ProcessPendingMessages();
                    ASSERT_EQ(frame->ActiveChild(), w.data());
                    ASSERT_EQ(stored("PCSANKHEL", 2).toInt(), 110) << "the recalculation written";
                }
            }
            if (c.month) {
                QTest::mouseClick(w->RadioGroup1[1], Qt::LeftButton);
                typeMonth(w->Edit[0][3], u"40"_s);
                QTest::keyClick(w->Edit[0][3], Qt::Key_Tab);
                QTest::mouseClick(w->RadioGroup1[0], Qt::LeftButton);
                ASSERT_EQ(w->CurKalvNr, 1);
            }
            if (c.from == From::GroupButton)
                QTest::mouseClick(w->RadioGroup1[0], Qt::LeftButton);
            else if (c.from == From::OtherMonth)
                w->Edit[0][5]->setFocus();
            // what the herd holds as the way is taken: what is given up comes back to it
            const double month3 = stored("KGMLKMAN3", 2).toDouble();
            const int level = stored("PCSANKHEL", 2).toInt();
            const QString levelText = level == 100 ? QString() : u"+10% hela laktationen"_s;
            if (c.month || (!atF11 && c.recalc != Recalc::None)) {
                if (!atF11 && !fault())
                    GTEST_SKIP() << "no file here refuses writing to this process";
                messages.clear();
                leave(way);
                ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
                const QString text = messages.texts().at(0);
                EXPECT_TRUE(text.startsWith(kCurvesNotSaved)) << text.toStdString();
                EXPECT_TRUE(text.endsWith(u"\r\r"_s + held + kHeldEnd)) << text.toStdString();
                ASSERT_TRUE(w) << "the window stays";
                EXPECT_EQ(frame->ActiveChild(), w.data());
                EXPECT_EQ(frame->FindChild(wnd::Qlmst), nullptr);
                auto *month = qobject_cast<TLaktMonthEdit *>(QApplication::focusWidget());
                ASSERT_TRUE(month) << "the focus in a month that holds";
                EXPECT_TRUE(w->isAncestorOf(month));
                EXPECT_TRUE(month->HoldsEditInProgress()) << "the month holds what was not written";
                if (c.month) {
                    EXPECT_EQ(w->CurKalvNr, 2) << "the month's group shown";
                    EXPECT_EQ(w->GroupBox1->title(), u"2:a kalvare"_s);
                    EXPECT_TRUE(w->RadioGroup1[1]->isChecked());
                    EXPECT_EQ(month, w->Edit[0][3]);
                    EXPECT_EQ(month->text(), u"40,0"_s);
                } else {
                    EXPECT_EQ(month, w->Edit[0][4]) << "the month last in";
                }
                if (c.escapeOnGroup) {
                    QTest::mouseClick(w->RadioGroup1[1], Qt::LeftButton);
                    QTest::keyClick(w->RadioGroup1[1], Qt::Key_Escape);
                } else {
                    QTest::keyClick(month, Qt::Key_Escape);
                    // the month left as it shows: nothing to write
                    QTest::keyClick(month, Qt::Key_Tab);
                }
                EXPECT_FALSE(w->Curves.Changed()) << "the curves as stored";
                EXPECT_EQ(w->Curves.PcSankHel[2], level);
                EXPECT_EQ(w->SankHelPanel[2]->text(), levelText);
                if (w->CurKalvNr == 2)
                    EXPECT_EQ(w->Edit[0][3]->text(), TLaktCurves::FormatValue(TLaktRow::Milk, month3));
                messages.clear();
            }
            // nothing held: the way goes through, the fault still there
            leave(way);
            EXPECT_TRUE(messages.texts() == (way == CurveWay::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList()))
                << messages.texts().join(u'|').toStdString();
            if (way == CurveWay::Menu)
                EXPECT_EQ(frame->ActiveChild(), frame->FindChild(wnd::Qlmst));
            else if (way != CurveWay::Quit)
                EXPECT_FALSE(w) << "the window is closed";
            full.reset();
            if (readOnly)
                readOnly->makeWritable();
            closeAllWindows();
            ASSERT_TRUE(frame->Children().isEmpty());
            EXPECT_DOUBLE_EQ(stored("KGMLKMAN3", 2).toDouble(), month3) << "nothing given up is stored";
            EXPECT_EQ(stored("PCSANKHEL", 2).toInt(), level);
            EXPECT_EQ(stored("KDGRAYED", 2).toInt(), 0);
            herd.exec(u"DELETE FROM rv_beslaktk"_s);
            herd.exec(u"INSERT INTO rv_beslaktk SELECT * FROM kept_beslaktk"_s);
            herd.exec(u"DELETE FROM rv_mjkprvar"_s);
            herd.exec(u"INSERT INTO rv_mjkprvar SELECT * FROM kept_mjkprvar"_s);
        }
    }
}
