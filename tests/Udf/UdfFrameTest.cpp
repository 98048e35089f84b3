// The young-stock editor and window as a new user meets them, offscreen
// through the frame: a herd is made, the window opens the editor on its empty
// list, a heifer ration by weight gets five intervals, a template is saved
// and fetched, the growth calculator is used, and the window then shows the
// five intervals with their removal menus. With QUELMIRA_SCREENSHOTS set to a
// folder the editor, the calculator and the window are saved there.
#include "../app/shell/ShellTestEnv.h"
#include "../platform/dataset/CellTyping.h"

#include "CommonSql/ExtDates.h"
#include "Udf/Install.h"
#include "Udf/UdfDialogs.h"
#include "Udf/UdfEdit.h"
#include "Udf/UdfForm.h"
#include "Udf/UdfPick.h"
#include "app/DBGridNew.h"
#include "app/EditText.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/MainWindow.h"
#include "norfor/FoderstatNF.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

namespace {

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

void choose(QWidget *control, const QString &text)
{
    auto *combo = qobject_cast<QComboBox *>(control);
    ASSERT_TRUE(combo);
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

void typeHeader(udf::TUdFstEditDlg &dlg, const QString &field, const QVariant &value)
{
    TDataSet &ds = dlg.Core().BesUdf;
    ds.Edit();
    ds.FieldByName(field).SetValue(value);
    ds.Post();
}

// Types a value into the interval grid the way the grid writes it.
void typeInterval(udf::TUdFstEditDlg &dlg, int k, const QString &field, const QVariant &value)
{
    TDataSet &ds = dlg.Core().BesUdfK;
    ASSERT_TRUE(ds.Locate(u"IDUDFSTK"_s, k));
    ds.Edit();
    TField &f = ds.FieldByName(field);
    f.SetValue(value);
    platform::ds::DataGrid *grid = dlg.IntervalGrid();
    grid->OnFieldChanged(*grid, &f);
    ds.CheckBrowseMode();
}

// The animal parameters the editor's limits read, and a component never asked here.
struct TSources {
    struct Component : TFoderstatComponent {
        QString GetEmptyDataSet(const QString &) override { return {}; }
        QString CalculateRation(const QString &, qint64, const QString &, const QString &, const QStringList &) override
        {
            return {};
        }
        QString GetRecommendations(const QString &, const QString &, const QStringList &) override { return {}; }
        QString OptimizeRation(const QString &, qint64, const QString &, const QString &, const QString &, bool) override
        {
            return {};
        }
        QString CalculateFeedingCheck(const QString &, qint64, const QString &, const QString &, const QStringList &,
                                      const QDateTime &) override
        {
            return {};
        }
    };
    TSources()
    {
        using platform::ds::FieldType;
        params.AddField(u"AnimalParameterID"_s, FieldType::String, 30);
        params.AddField(u"AnimalTypeID"_s, FieldType::Integer);
        params.AddField(u"Mandatory"_s, FieldType::Boolean);
        params.AddField(u"ValidStringValues"_s, FieldType::String, 100);
        params.AddField(u"IsDecimal"_s, FieldType::Boolean);
        params.AddField(u"ValidateMin"_s, FieldType::Float);
        params.AddField(u"ValidateMax"_s, FieldType::Float);
        params.CreateDataSet();
        params.AppendRecord({u"BW_start_H"_s, 2, true, QString(), true, 30, 700});
        params.AppendRecord({u"Carcass_H"_s, 2, true, QString(), true, 100, 450});
        TFoderstatNFSources s;
        s.AnimalParameters = &params;
        s.NewComponent = [] { return std::make_unique<Component>(); };
        SetFoderstatNFSources(s);
    }
    ~TSources() { SetFoderstatNFSources({}); }
    TClientDataSet params;
};

} // namespace

TEST(UdfFrame, ANewUserMakesAHeiferRation)
{
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    TSources sources;
    ClearWindowRegistry();
    InstallUdf();

    TMainForm frame;
    frame.SplashMilliseconds = 0;
    frame.show();
    frame.resize(1400, 820);
    script.then([](QDialog &d) {
              static_cast<TKlientDlg &>(d).NewClick();
              return Accept(d);
          })
        .then([](QDialog &d) {
            auto &dlg = static_cast<THerdNumberDlg &>(d);
            dlg.NumberEdit()->setText(u"7-123"_s);
            dlg.NameEdit()->setText(u"Solbacka gård"_s);
            return Accept(d);
        });
    frame.FirstActivation();
    ASSERT_TRUE(frame.FirstActivationDone());
    frame.UpdateMenuItems();
    ASSERT_TRUE(frame.Action(TCmd::InstUdFst)->isEnabled());

    TSqlConnection &herd = *env.db.CurBesConnection;
    const int plan = PeriodAddMonths(Globals->IdPnr, 1);
    herd.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, 1, 'Kvigfoder', 1)"_s, {plan});
    for (int i = 1; i <= 3; ++i)
        herd.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
                  u"VALUES (?, 1, ?, ?, 1, 1, 1)"_s,
                  {plan, i, u"001-000%1-001"_s.arg(i)});

    // the window opens the editor on its empty list
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<udf::TUdFstEditDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Ungdjursfoderstat"_s);
        EXPECT_TRUE(dlg.IsEmpty());
        EXPECT_FALSE(dlg.Button(u"btnDelete"_s)->isEnabled());
        EXPECT_FALSE(dlg.Button(u"btnSave"_s)->isEnabled());
        script.then([](QDialog &n) {
            auto &add = static_cast<udf::TAddUdFstDlg &>(n);
            EXPECT_EQ(add.windowTitle(), u"Ny ungdjursfoderstat"_s);
            add.FillCopyList();
            EXPECT_EQ(add.CopyList()->count(), 1);
            add.NameEdit()->setText(u"Rekryteringskvigor"_s);
            return Accept(n);
        });
        dlg.Button(u"btnNew"_s)->click();
        EXPECT_FALSE(dlg.IsEmpty());
        EXPECT_EQ(dlg.IntervalGrid()->ColumnCount(), 7);   // the weight basis's columns
        choose(dlg.HeaderControl(u"KDDJTYP"_s), u"Kviga"_s);
        choose(dlg.HeaderControl(u"KDRAS"_s), dlg.Core().RasIns.FieldByName(u"BERASK"_s).AsString());
        choose(dlg.HeaderControl(u"IDFSTGRP"_s), u"Kvigfoder"_s);
        choose(dlg.HeaderControl(u"KDSTALLTYP"_s), u"Lösdrift - varm"_s);
        EXPECT_EQ(dlg.Core().BesUdf.FieldByName(u"KDUFSYSKRF"_s).AsInteger(), 1);
        dlg.LiveButton()->click();
        EXPECT_EQ(dlg.Core().HeaderLabel(u"lblViSlVikt"_s), u"Slut: (levande)"_s);
        typeHeader(dlg, u"VISTVIKT"_s, 100);
        typeHeader(dlg, u"ANDAGST"_s, 60);
        typeHeader(dlg, u"ANMANSL"_s, 24);

        // a refused check shows its message and keeps the ration
        messages.clear();
        dlg.Button(u"btnSave"_s)->click();
        EXPECT_EQ(messages.texts().value(0), u"Slutvikt (levande) måste anges!"_s);
        typeHeader(dlg, u"VISLVIKT"_s, 540);

        typeInterval(dlg, 1, u"DASTART"_s, QDate(2027, 3, 1));
        for (int k = 1; k <= 5; ++k) {
            if (k == 1)
                typeInterval(dlg, 1, u"FOM"_s, 100);
            typeInterval(dlg, k, u"TOM"_s, 100 + k * 80 - 1);
            typeInterval(dlg, k, u"VITILLVXTD"_s, 800);
            typeInterval(dlg, k, u"ANDJUR"_s, 12);
        }
        dlg.Core().GridExit();
        EXPECT_EQ(dlg.Core().BesUdfK.RecordCount(), 12);
        TDataSet &k = dlg.Core().BesUdfK;
        EXPECT_TRUE(k.Locate(u"IDUDFSTK"_s, 2));
        EXPECT_EQ(k.FieldByName(u"FOM"_s).AsInteger(), 180);
        EXPECT_EQ(k.FieldByName(u"ANSTAALDER"_s).AsInteger(), 160);
        EXPECT_TRUE(k.FieldByName(u"KDAKTIV"_s).AsBoolean());
        EXPECT_TRUE(k.Locate(u"IDUDFSTK"_s, 1));
        EXPECT_EQ(k.FieldByName(u"ANSLAALDER"_s).AsInteger(), 159);
        snapshot(&dlg, u"udf-editor"_s);

        // saved as a template, then fetched back
        script.then([](QDialog &t) {
            static_cast<TEditTextDlg &>(t).TextEdit->setText(u"Kvigor 24 mån"_s);
            return Accept(t);
        });
        messages.clear();
        dlg.Button(u"btnSave"_s)->click();
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
        script.then([&](QDialog &p) {
            auto &pick = static_cast<udf::TUdFstPickDlg &>(p);
            EXPECT_EQ(pick.windowTitle(), u"Välj ungdjursfoderstat"_s);
            EXPECT_EQ(pick.ChosenName(), u"Kvigor 24 mån"_s);
            snapshot(&p, u"udf-picker"_s);
            return Accept(p);
        });
        dlg.Button(u"btnGet"_s)->click();
        EXPECT_EQ(dlg.Core().BesUdf.FieldByName(u"BENAMN"_s).AsString(), u"Rekryteringskvigor"_s);

        // the growth calculator from interval 1
        script.then([&](QDialog &c) {
            auto &calc = static_cast<udf::TUdfTillvBerDlg &>(c);
            EXPECT_EQ(calc.windowTitle(), u"Tillväxtberäkning"_s);
            EXPECT_EQ(calc.edtStartVikt->text(), u"100"_s);
            EXPECT_EQ(calc.dtpStartDatum->date(), QDate(2027, 3, 1));
            calc.edtTillvPerDag->setText(u"800"_s);
            calc.FieldLeft(1);
            calc.edtSlutVikt->setText(u"300"_s);
            calc.FieldLeft(2);
            EXPECT_EQ(calc.dtpSlutDatum->date(), QDate(2027, 3, 1).addDays(250));
            calc.edtSlutVikt->setText(u"3x0"_s);
            messages.clear();
            calc.FieldLeft(2);
            EXPECT_TRUE(messages.texts().value(0).contains(u"Slutvikt kg"_s));
            snapshot(&c, u"udf-calculator"_s);
            return Reject(c);
        });
        dlg.Button(u"btnCalc"_s)->click();
        dlg.Button(u"btnOK"_s)->click();
        return d.result();
    });
    frame.RunCommand(TCmd::FuncUdFst);
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudff WHERE IDUDFST = 1"_s).toInt(), 3);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudfk WHERE IDUDFST = 1 AND KDAKTIV = 1"_s).toInt(), 5);
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_sudfkdef"_s).toInt(), 12);

    auto *window = qobject_cast<udf::TUdFstForm *>(frame.FindChild(wnd::UdFst));
    ASSERT_TRUE(window);
    udf::TUdFstFormCore &core = window->Core();
    EXPECT_EQ(core.IntervalTitles().mid(0, 5),
              (QStringList{u"100 - 179 kg"_s, u"180 - 259 kg"_s, u"260 - 339 kg"_s, u"340 - 419 kg"_s,
                           u"420 - 499 kg"_s}));
    EXPECT_EQ(window->PropertyText(u"Djurtyp"_s), u"Kviga"_s);
    EXPECT_EQ(window->PropertyCaption(u"Slaktkroppsvikt kg"_s), u"Slutvikt (levande) kg"_s);
    EXPECT_EQ(window->PropertyCaption(u"Vikt kg/Tillväxt g/dag"_s), u"Tillväxt g/dag"_s);
    EXPECT_EQ(window->PropertyText(u"Antal dagar"_s), u"100"_s);
    EXPECT_TRUE(window->PropertyEnabled(u"Dräktighetsdag"_s));
    EXPECT_EQ(window->CurrentValue(u"IDUDFST"_s).toInt(), 1);
    window->EnterColumn(true, u"KDLAASGI3"_s);
    EXPECT_EQ(core.IdUdFstK(), 3);
    EXPECT_EQ(window->TitleMenuItems(true, u"KDLAASGI3"_s),
              (QStringList{u"Ta bort lås för aktuellt tillväxtintervall"_s,
                           u"Ta bort lås för alla tillväxtintervall"_s}));
    EXPECT_EQ(window->TitleMenuItems(false, u"MINVARDE3"_s).mid(2),
              (QStringList{u"-"_s, u"Kopiera inställningar"_s, u"Klistra in inställningar"_s}));
    herd.exec(u"UPDATE rv_besudff SET KDLAASGI3 = 1, KDLAASGI4 = 1"_s);
    window->RunTitleMenuItem(true, u"KDLAASGI3"_s, 0);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudff WHERE KDLAASGI3 = 1"_s).toInt(), 0);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudff WHERE KDLAASGI4 = 1"_s).toInt(), 3);
    messages.answer(platform::ui::mrOk);
    window->RunTitleMenuItem(true, u"KDLAASGI3"_s, 1);
    EXPECT_EQ(messages.last().text, u"Ta bort lås för alla tillväxtintervall?"_s);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besudff WHERE KDLAASGI4 = 1"_s).toInt(), 0);
    frame.resize(1400, 820);
    window->EnterColumn(true, u"VIGIVA1"_s);
    snapshot(&frame, u"udf-window"_s);

    // amounts typed as an adviser types them, committed by Enter; then three steps of the spin editor
    {
        platform::ds::DataGrid *grid = window->FeedGrid();
        window->EnterColumn(true, u"VIGIVA2"_s);
        core.BesUdfF.First();
        const int row = core.BesUdfF.FieldByName(u"IDRADNR"_s).AsInteger();
        auto stored = [&] {
            return herd.scalar(u"SELECT VIGIVA2 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = ?"_s, {row}).toDouble();
        };
        // every write of the amount into the ration's feed row is logged
        herd.exec(u"CREATE TABLE write_log (amount REAL)"_s);
        herd.exec(u"CREATE TRIGGER write_log2 AFTER UPDATE OF VIGIVA2 ON rv_besudff "
                  u"BEGIN INSERT INTO write_log VALUES (NEW.VIGIVA2); END"_s);
        auto writes = [&] { return herd.scalar(u"SELECT COUNT(*) FROM write_log"_s).toInt(); };
        const std::pair<QString, double> typed[] = {{u"2,5"_s, 2.5}, {u"0,2"_s, 0.2}, {u"0.25"_s, 0.25}, {u"1,5"_s, 1.5}};
        for (const auto &[text, value] : typed) {
            const int before = writes();
            QWidget *editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
            ASSERT_TRUE(editor) << text.toStdString();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_DOUBLE_EQ(stored(), value) << text.toStdString();
            EXPECT_EQ(writes(), before + 1) << text.toStdString();   // one write, none per keystroke
        }
        QPointer<QWidget> editor = celltyping::OpenCellEditor(grid, 0, u"VIGIVA2"_s);
        auto *spin = qobject_cast<QDoubleSpinBox *>(editor.data());
        ASSERT_TRUE(spin);
        EXPECT_EQ(spin->objectName(), u"dbsFoder"_s);
        const double step = spin->singleStep();
        const int before = writes();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(editor);
            QTest::keyClick(editor, Qt::Key_Up);
            EXPECT_NEAR(stored(), 1.5 + (i + 1) * step, 1e-9);   // each step an edit of its own
        }
        EXPECT_EQ(writes(), before + 3);
        QTest::keyClick(editor, Qt::Key_Escape);
        messages.clear();
    }

    // a second session is cancelled: nothing typed stays
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<udf::TUdFstEditDlg &>(d);
        typeHeader(dlg, u"BENAMN"_s, u"Höst"_s);
        messages.answer(platform::ui::mrYes);
        dlg.Button(u"btnDelete"_s)->click();
        dlg.Button(u"btnCancel"_s)->click();
        return d.result();
    });
    window->UdFstEdit(window);
    EXPECT_EQ(herd.scalar(u"SELECT BENAMN FROM rv_besudf WHERE IDUDFST = 1"_s).toString(), u"Rekryteringskvigor"_s);
    EXPECT_EQ(script.unscripted, 0);
    frame.CloseChild(window);
    ClearWindowRegistry();
}
