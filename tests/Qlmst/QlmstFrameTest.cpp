// The editor as a new user meets it, offscreen through the frame: a herd with
// a group, an alternative with feeds and breed settings; a ration made from
// nothing and saved as a template, then a second session cancelled. With
// QUELMIRA_SCREENSHOTS set to a folder the editor and the picker are saved
// there as pictures.
#include "../app/shell/ShellTestEnv.h"
#include "../app/QStringPrint.h"

#include "CommonSql/ExtDates.h"
#include "Qlmst/AddQlmst.h"
#include "Qlmst/Install.h"
#include "Qlmst/QlmstEdit.h"
#include "Qlmst/QlmstEntry.h"
#include "Qlmst/QlmstPick.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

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

// Types a value into a cell of the column grid the way the grid writes it.
void typeCell(qlmst::TQlmstEditDlg &dlg, int column, const QString &field, const QVariant &value)
{
    TDataSet &ds = dlg.Core().BesTypK;
    ASSERT_TRUE(ds.Locate(u"IDQLMSTK"_s, column));
    ds.Edit();
    TField &f = ds.FieldByName(field);
    try {
        f.SetValue(value);
    } catch (const platform::EAbort &) {
        ds.Cancel();
        return;
    }
    platform::ds::DataGrid *grid = dlg.ColumnGrid();
    grid->OnFieldChanged(*grid, &f);
    ds.CheckBrowseMode();
}

// The calculation object's sources as the NorFor data module lends them: the
// animal parameters of the shipped reference data and a component that is
// never asked for a calculation here.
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
        params.AppendRecord({u"DIM"_s, 1, true, QString(), true, 0, 999});
        params.AppendRecord({u"milk"_s, 1, true, QString(), true, 0, 80});
        params.AppendRecord({u"f_milk"_s, 1, true, QString(), true, 0, 90});
        params.AppendRecord({u"p_milk"_s, 1, true, QString(), true, 0, 60});
        params.AppendRecord({u"gest_day"_s, 1, true, QString(), true, 0, 300});
        TFoderstatNFSources s;
        s.AnimalParameters = &params;
        s.NewComponent = [] { return std::make_unique<Component>(); };
        SetFoderstatNFSources(s);
    }
    ~TSources() { SetFoderstatNFSources({}); }
    TClientDataSet params;
};

} // namespace

TEST(QlmstFrame, ANewUserMakesATypeRation)
{
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    TSources sources;
    ClearWindowRegistry();
    InstallQlmst();

    TMainForm frame;
    frame.SplashMilliseconds = 0;
    frame.show();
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
    ASSERT_TRUE(frame.Action(TCmd::InstQlmst)->isEnabled());
    EXPECT_EQ(CmdInfo(TCmd::InstQlmst).caption, u"Q&uelmirastat - grund..."_s);

    TSqlConnection &herd = *env.db.CurBesConnection;
    const int plan = PeriodAddMonths(Globals->IdPnr, 1);
    herd.exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (1, 'Lösdrift')"_s);
    herd.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (?, 1, 'Alt 1', 2)"_s, {plan});
    for (int i = 1; i <= 3; ++i)
        herd.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
                  u"VALUES (?, 1, ?, ?, 1, 1, 1)"_s,
                  {plan, i, u"001-000%1-001"_s.arg(i)});
    for (int k = 1; k <= 3; ++k) {
        QString sql = u"INSERT INTO rv_beslaktk (KDDJUR, KDBER"_s, values = u") VALUES (?, 1"_s;
        QVariantList bound = {k};
        for (int n = 1; n <= 15; ++n) {
            sql += u", KGMLKMAN%1, PCFETT%1, PCPROT%1, ANTDJUR%1"_s.arg(n);
            values += u", ?, ?, ?, ?"_s;
            bound << 36 - n << 4.1 << 3.4 << 10;
        }
        herd.exec(sql + values + u')', bound);
    }
    const int adult = herd.scalar(u"SELECT VIFVUXVIKT FROM rv_besrasins WHERE KDRAS = 1 AND KDKOEN = 2"_s).toInt();
    ASSERT_GT(adult, 0);

    // first session
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<qlmst::TQlmstEditDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Quelmirastat - grund"_s);
        EXPECT_TRUE(dlg.IsEmpty());
        EXPECT_FALSE(dlg.Button(u"btnSave"_s)->isEnabled());
        EXPECT_TRUE(dlg.Button(u"btnNew"_s)->isEnabled());
        EXPECT_FALSE(dlg.Button(u"btnAnimals"_s)->isVisible());
        script.then([](QDialog &n) {
            auto &add = static_cast<qlmst::TAddQlmstDlg &>(n);
            EXPECT_EQ(add.windowTitle(), u"Ny quelmirastat"_s);
            EXPECT_EQ(add.CopyList()->count(), 1);   // the empty entry only
            add.NameEdit()->setText(u"Sommar"_s);
            return Accept(n);
        });
        dlg.Button(u"btnNew"_s)->click();
        EXPECT_FALSE(dlg.IsEmpty());
        EXPECT_TRUE(dlg.Button(u"btnSave"_s)->isEnabled());
        Choose(dlg.HeaderControl(u"IDDJGRP"_s), 1);
        Choose(dlg.HeaderControl(u"IDFSTGRP"_s), 1);
        Choose(dlg.HeaderControl(u"KDRAS"_s), 1);
        EXPECT_EQ(dlg.Core().BesTyp.FieldByName(u"KDUFSYSKRF"_s).AsInteger(), 2);
        EXPECT_EQ(dlg.Core().BesTyp.FieldByName(u"VILVIKTSKO"_s).AsInteger(), adult);

        messages.clear();
        typeCell(dlg, 1, u"ANDAGEKLVF"_s, 5);
        EXPECT_EQ(messages.texts().join(u'|'),
                  u"5 är inte ett giltigt värde för fältet 'Dagar efter kalvning'. Tillåtna värden är mellan 1 och 1"_s);
        typeCell(dlg, 1, u"ANDAGEKLVF"_s, 1);
        typeCell(dlg, 1, u"ANDAGEKLVT"_s, 60);
        typeCell(dlg, 2, u"ANDAGEKLVT"_s, 120);
        EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(dlg.Core().BesTypK.FieldByName(u"ANDAGEKLVF"_s).AsInteger(), 61);

        // levels from the pop-up in column 1
        EXPECT_TRUE(dlg.Core().BesTypK.Locate(u"IDQLMSTK"_s, 1));
        dlg.ColumnGrid()->SetSelectedField(u"VIAVK1"_s);
        script.then([](QDialog &p) {
            auto &entry = static_cast<qlmst::TQlmstEntryDlg &>(p);
            EXPECT_EQ(entry.Levels(), (TYieldLevels{20, 2, 30}));
            return Accept(p);
        });
        dlg.OpenYieldEntry(QPoint(100, 100));
        EXPECT_EQ(dlg.Core().BesTypK.FieldByName(u"VIAVK6"_s).AsInteger(), 30);

        messages.answer(platform::ui::mrYes);
        dlg.Button(u"btnAverageYield"_s)->click();
        EXPECT_FALSE(dlg.Core().BesTypK.FieldByName(u"VIAVK21"_s).IsNull());
        snapshot(&dlg, u"qlmst-editor-filled"_s);

        script.then([](QDialog &t) {
            auto &text = static_cast<TEditTextDlg &>(t);
            EXPECT_EQ(text.windowTitle(), u"Ange namn"_s);
            text.TextEdit->setText(u"Sommarmall"_s);
            return Accept(t);
        });
        dlg.Button(u"btnSave"_s)->click();
        script.then([&](QDialog &p) {
            EXPECT_EQ(p.windowTitle(), u"Välj quelmirastat"_s);
            snapshot(&p, u"qlmst-picker"_s);
            return Reject(p);
        });
        dlg.Button(u"btnGet"_s)->click();

        // a second ration under the same name is refused, then named anew
        script.then([&](QDialog &n) {
            auto &add = static_cast<qlmst::TAddQlmstDlg &>(n);
            add.NameEdit()->setText(u"Sommar"_s);
            add.accept();
            EXPECT_TRUE(add.isVisible());
            EXPECT_EQ(messages.last().text, u"Quelmirastaten måste ha ett unikt namn!"_s);
            add.NameEdit()->setText(u"Vinter"_s);
            return Accept(n);
        });
        dlg.Button(u"btnNew"_s)->click();
        EXPECT_EQ(dlg.CurrentIdQlmst(), 2);
        Choose(dlg.HeaderControl(u"IDFSTGRP"_s), 1);
        Choose(dlg.HeaderControl(u"KDRAS"_s), 1);
        snapshot(&dlg, u"qlmst-editor"_s);
        dlg.Button(u"btnOK"_s)->click();
        return d.result();
    });
    frame.RunCommand(TCmd::InstQlmst);
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_EQ(herd.scalar(u"SELECT BENAMN FROM rv_bestyp WHERE IDQLMST = 1"_s).toString(), u"Sommar"_s);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besqlm WHERE IDQLMST = 1"_s).toInt(), 33);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besqlmk"_s).toInt(), 0);
    EXPECT_EQ(herd.scalar(u"SELECT ANDAGEKLV FROM rv_bestypk WHERE IDQLMST = 1 AND IDQLMSTK = 2"_s).toInt(), 91);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_bestyp"_s).toInt(), 2);
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_sqnstkdef"_s).toInt(), 11);

    // second session: everything typed is cancelled
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<qlmst::TQlmstEditDlg &>(d);
        dlg.Core().BesTyp.Edit();
        dlg.Core().BesTyp.FieldByName(u"BENAMN"_s).SetValue(u"Höst"_s);
        dlg.Core().BesTyp.Post();
        messages.answer(platform::ui::mrYes);
        dlg.Button(u"btnDelete"_s)->click();
        dlg.Button(u"btnCancel"_s)->click();
        return d.result();
    });
    frame.RunCommand(TCmd::InstQlmst);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_bestyp"_s).toInt(), 2);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_bestyp WHERE BENAMN = 'Höst'"_s).toInt(), 0);
    EXPECT_EQ(herd.scalar(u"SELECT COUNT(*) FROM rv_besqlm"_s).toInt(), 66);
    EXPECT_EQ(script.unscripted, 0);
    ClearWindowRegistry();
}

TEST(QlmstFrame, DeletingOnAnEmptyEditorReturnsCancelUnseen)
{
    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    ASSERT_TRUE(env.AddHerd(7, 123, u"Solbacka gård"_s));
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    QVariantMap io{{u"StartAction"_s, 2}};
    EXPECT_EQ(qlmst::RunQlmstEditDialog(nullptr, io), int(QDialog::Rejected));
    EXPECT_TRUE(script.shown.isEmpty());
    EXPECT_EQ(messages.count(), 0);
    // the unnamed ration it showed went with Avbryt
    EXPECT_EQ(env.HerdScalar(u"SELECT COUNT(*) FROM rv_bestyp"_s).toInt(), 0);

    // with a ration the start action asks at once; No keeps it
    env.db.CurBesConnection->exec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, KDFKIKO, IDDJGRP) VALUES (1, 'Ett', 0, 0)"_s);
    script.then([&](QDialog &d) {
        EXPECT_EQ(messages.texts().join(u'|'), u"Radera quelmirastat 'Ett' ?"_s);
        return Reject(d);
    });
    messages.answer(platform::ui::mrNo);
    io = {{u"StartAction"_s, 2}, {u"IdQlmst"_s, 1}};
    EXPECT_EQ(qlmst::RunQlmstEditDialog(nullptr, io), int(QDialog::Rejected));
    EXPECT_EQ(io.value(u"IdQlmst"_s).toInt(), 1);
    EXPECT_EQ(env.HerdScalar(u"SELECT COUNT(*) FROM rv_bestyp"_s).toInt(), 1);
}
