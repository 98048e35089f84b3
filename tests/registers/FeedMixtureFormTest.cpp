// The feed-mixture window on the data module wired to our component: a
// mixture composed through the window's operations, batches, deletes, recipe
// edits and reorders stored through the component, the usage filter, and the
// recipe editor's refusals.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/FeedMixtureForm.h"
#include "registers/SelectIngredientDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace registers;
using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace {

class MixtureWindow : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        add({u"001-0001"_s, u"001-0002"_s, u"001-0003"_s, u"001-0004"_s, u"001-0005"_s, u"001-0006"_s,
             u"010-0001"_s});
    }
    TFeedMixtureForm &open()
    {
        if (!form)
            form = new TFeedMixtureForm(frame(), *data);
        return *form;
    }
    // The recipe editor's part of a script: ingredients by stored id and kg dry matter.
    static int compose(QDialog &d, const QList<QPair<QString, double>> &feeds, const QString &total = QString())
    {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        for (const auto &[id, kg] : feeds) {
            EXPECT_TRUE(dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, id)) << id.toStdString();
            dlg.AddIngredient();
            if (kg > 0) {
                ClientDataSet &t = dlg.TempIngredient();
                EXPECT_TRUE(t.Locate(u"FormattedFeedStuffID"_s, id));
                t.Edit();
                t.FieldByName(u"MixtureDMRation"_s).SetValue(kg);
                dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
            }
        }
        if (!total.isEmpty()) {
            dlg.edtGivaTsKo->setText(total);
            dlg.edtGivaTsKoExit();
        }
        dlg.btnOkClick();
        return dlg.result();
    }
    // A new mixture through the window: the add dialog, then the recipe editor.
    void newMixture(const QString &name, const QList<QPair<QString, double>> &feeds, const QString &code = QString())
    {
        steps.push_back([name, code](QDialog &d) {
            auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
            dlg.edtFeedNameNew->setText(name);
            if (!code.isEmpty())
                dlg.edtFeedCode->setText(code);
            dlg.btnOkClick();
            return dlg.result();
        });
        steps.push_back([feeds](QDialog &d) { return compose(d, feeds); });
        EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    }
    QStringList ingredientOrder()
    {
        QStringList ids;
        ClientDataSet rows;
        rows.CloneCursor(data->cdsIngredientFeedStuffs, true);
        rows.SetIndexFieldNames(u"MixOrder"_s);
        for (rows.First(); !rows.Eof(); rows.Next())
            ids << rows.FieldByName(u"FormattedFeedStuffID"_s).AsString().mid(4, 4);
        return ids;
    }
    QVariant offline(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
    qint64 currentMixture() { return data->cdsFeedMixtures.FieldByName(u"FeedStuffID"_s).AsLargeInt(); }

    TFeedMixtureForm *form = nullptr;
};

TEST_F(MixtureWindow, ANewUserComposesAMixtureOfThreeFeedsAndSeesItListed)
{
    TFeedMixtureForm &f = open();
    ASSERT_TRUE(f.Opened()) << messages().join(u'|').toStdString();
    EXPECT_EQ(f.windowTitle(), u"Foderblandningar"_s);
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(f.lblRecordCount->text(), u"0 foder i urval"_s);
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Lägg till foderblandning"_s);
        EXPECT_FALSE(dlg.rbnCopy->isEnabled());
        EXPECT_EQ(dlg.edtFeedCode->text(), u"1"_s);
        dlg.edtFeedNameNew->setText(u"Fullfoder"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    steps.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Ny foderblandning"_s);
        return compose(d, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 3}, {u"010-0001-001"_s, 4}}, u"16"_s);
    });
    EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    EXPECT_EQ(dialogs, (QStringList{u"Lägg till foderblandning"_s, u"Ny foderblandning"_s}));
    EXPECT_EQ(messages(), QStringList());
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    EXPECT_EQ(data->cdsFeedMixtures.State(), DataSetState::Browse);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"Name"_s).AsString(), u"Fullfoder"_s);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"099-0001-001"_s);
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    // 1 + 3 + 4 kg dry matter at 16 kg in all: every amount doubled (shares 12,5 / 37,5 / 50)
    EXPECT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0001"_s}));
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {currentMixture()}).toDouble(),
                16, 1e-9);
    EXPECT_NEAR(offline(u"SELECT Amount FROM Ingredient WHERE FeedMixtureID = ? AND MixOrder = 3"_s,
                        {currentMixture()}).toDouble(),
                8, 1e-9);
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 3);
}

TEST_F(MixtureWindow, ANewBatchShowsEverythingAndIsCurrent)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    // the mixture is used by an alternative: the list shows it under that item
    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0x1; };
    data->UpdateInUse(data->cdsFeedMixtures);
    f.cboFeedStuff->setCurrentIndex(uiInAlternatives);
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    data->HerdServices.FeedStuffUsage = nullptr;
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        EXPECT_EQ(dlg.cboFeedMixture->currentText(), u"99-1-1"_s);
        dlg.rbnCopy->click();
        EXPECT_EQ(dlg.Mode, 1);
        EXPECT_TRUE(dlg.edtFeedCode->text().isEmpty());
        dlg.edtFeedNameCopy->setText(u"Bas parti 2"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    EXPECT_EQ(f.cboFeedStuff->currentIndex(), 0);
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 2);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"099-0001-002"_s);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"Name"_s).AsString(), u"Bas parti 2"_s);
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 2);   // the batch's own recipe
}

TEST_F(MixtureWindow, DeleteIsRefusedWhileUsedAndAskedOtherwise)
{
    open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    const qint64 id = currentMixture();
    // the usage test reads the herd list's word
    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0x4; };
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    data->UpdateInUse(data->cdsFeedMixtures);
    herd->messages.clear();
    EXPECT_THROW(data->cdsFeedMixtures.Delete(), platform::EAbort);
    EXPECT_EQ(messages(), QStringList{u"Fodermedlet ingår i foderstatalternativ 3 och kan inte raderas!"_s});
    EXPECT_EQ(currentMixture(), id);

    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0; };
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    data->UpdateInUse(data->cdsFeedMixtures);
    herd->messages.clear();
    herd->messages.answer(platform::ui::mrYes);
    EXPECT_THROW(data->cdsFeedMixtures.Delete(), platform::EAbort);
    EXPECT_EQ(messages(), QStringList{u"Radera fodermedel?"_s});
    EXPECT_TRUE(data->cdsFeedMixtures.IsEmpty());
    EXPECT_EQ(offline(u"SELECT COUNT(*) FROM Ingredient WHERE FeedMixtureID = ?"_s, {id}).toInt(), 0);
    EXPECT_FALSE(FeedMixtureBusy);
}

TEST_F(MixtureWindow, ARecipeIsEditedAndItsIngredientsReordered)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Sex"_s, {{u"001-0001-001"_s, 0},
                          {u"001-0002-001"_s, 2},
                          {u"001-0003-001"_s, 3},
                          {u"001-0004-001"_s, 4},
                          {u"001-0005-001"_s, 5},
                          {u"001-0006-001"_s, 6}});
    ASSERT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0006"_s}));
    const qint64 id = currentMixture();
    const auto storedOrder = [&] {
        QStringList ids;
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT h.FormattedFeedStuffID FROM Ingredient i JOIN HerdFeedStuff h ON h.FeedStuffID = "
                  u"i.FeedStuffID WHERE i.FeedMixtureID = ? ORDER BY i.MixOrder"_s);
        q.addBindValue(id);
        q.exec();
        while (q.next())
            ids << q.value(0).toString().mid(4, 4);
        return ids;
    };
    // 2 to 5: 3, 4, 5 move up one place
    EXPECT_TRUE(f.MoveIngredient(2, 5));
    EXPECT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0002"_s, u"0006"_s}));
    EXPECT_EQ(storedOrder(), ingredientOrder());
    // 5 to 2 puts it back
    EXPECT_TRUE(f.MoveIngredient(5, 2));
    EXPECT_EQ(storedOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0006"_s}));
    // onto its own place, or from a row that is not there: nothing is saved
    EXPECT_FALSE(f.MoveIngredient(3, 3));
    herd->messages.clear();
    EXPECT_FALSE(f.MoveIngredient(9, 1));
    EXPECT_EQ(messages(), QStringList{u"Hittade ej post"_s});

    // the recipe editor: the third removed, the first given 2 kg
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        EXPECT_EQ(dlg.windowTitle(), u"Foderblandning"_s);
        EXPECT_EQ(dlg.edtNumber->text(), u"99-1-1"_s);
        EXPECT_EQ(dlg.edtGivaTsKo->text(), u"21,00"_s);
        ClientDataSet &t = dlg.TempIngredient();
        EXPECT_EQ(t.RecordCount(), 6);
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 3));
        dlg.RemoveIngredient();
        EXPECT_EQ(t.FieldByName(u"MixOrder"_s).AsInteger(), 3);
        EXPECT_EQ(t.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"001-0004-001"_s);
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 1));
        t.Edit();
        t.FieldByName(u"MixtureDMRation"_s).SetValue(2);
        dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        dlg.btnOkClick();
        return dlg.result();
    });
    f.EditRecipe();
    EXPECT_EQ(storedOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0004"_s, u"0005"_s, u"0006"_s}));
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {id}).toDouble(), 19, 1e-9);
    EXPECT_EQ(ingredientOrder(), storedOrder());
}

TEST_F(MixtureWindow, TheFilterFollowsTheUsageWord)
{
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (202701, 13, 'Sommar'), "
                   u"(202701, 14, 'Vinter')"_s);
    TFeedMixtureForm &f = open();
    const QList<int> usage{0x1000, 0x2000, 16384, 32768, 0};
    for (int i = 0; i < usage.size(); ++i)
        newMixture(u"M%1"_s.arg(i), {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 5);
    data->HerdServices.FeedStuffUsage = [&](const QString &id, bool) { return usage.value(id.mid(4, 4).toInt() - 1); };
    data->UpdateInUse(data->cdsFeedMixtures);
    FillAlternativeCombo(*f.cboFeedStuff, 202701);
    f.FilterClick(nullptr);
    ASSERT_EQ(f.cboFeedStuff->count(), 5);
    const auto names = [&] {
        QStringList n;
        ClientDataSet rows;
        rows.CloneCursor(data->cdsFeedMixtures, false);
        for (rows.First(); !rows.Eof(); rows.Next())
            n << rows.FieldByName(u"Name"_s).AsString();
        n.sort();
        return n;
    };
    const struct {
        int item;
        QStringList shown;
    } cases[] = {
        {uiAll, {u"M0"_s, u"M1"_s, u"M4"_s}},
        {uiInAlternatives, {u"M0"_s, u"M1"_s}},
        {uiRemovable, {u"M3"_s, u"M4"_s}},
        {3, {u"M0"_s}},   // "Foderstatsalt. 13 - Sommar"
        {4, {u"M1"_s}},
    };
    for (const auto &c : cases) {
        f.cboFeedStuff->setCurrentIndex(c.item);
        EXPECT_EQ(names(), c.shown) << c.item;
        EXPECT_EQ(f.lblRecordCount->text(), u"%1 foder i urval"_s.arg(c.shown.size()));
        EXPECT_EQ(f.chkHistorical->isChecked(), c.item == uiRemovable);
        EXPECT_EQ(f.chkHistorical->isEnabled(), c.item == uiAll);
    }
    EXPECT_EQ(f.cboFeedStuff->itemText(4), u"Foderstatsalt. 14 - Vinter"_s);
}

TEST_F(MixtureWindow, ARecipeThatCannotBeReadIsNeitherEditedNorStored)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    const qint64 id = currentMixture();
    data->LoginId = u"not a login"_s;
    herd->messages.clear();
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        EXPECT_TRUE(dlg.LoadFailed());
        EXPECT_FALSE(dlg.btnOk->isEnabled());
        dlg.btnOkClick();
        return dlg.result();
    });
    f.EditRecipe();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(u"Receptet för blandningen kunde inte läsas"_s));
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {id}).toDouble(), 3, 1e-9);
}

TEST_F(MixtureWindow, OkRefusesASingleFeedAndAShareOfNothing)
{
    open();
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        dlg.edtFeedNameNew->setText(u"X"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    steps.push_back([this](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, u"001-0001-001"_s);
        dlg.AddIngredient();
        dlg.AddIngredient();   // already there: nothing
        ClientDataSet &t = dlg.TempIngredient();
        EXPECT_EQ(t.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"MixtureDMRation"_s).AsFloat(), 1);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"MixturePct"_s).AsFloat(), 100);
        dlg.btnOkClick();
        EXPECT_EQ(messages().value(0), u"Minst två fodermedel måste ingå i en blandning!"_s);
        dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, u"001-0002-001"_s);
        dlg.AddIngredient();
        EXPECT_TRUE(t.FieldByName(u"MixtureDMRation"_s).IsNull());
        EXPECT_DOUBLE_EQ(t.FieldByName(u"MixturePct"_s).AsFloat(), 0);
        dlg.btnOkClick();
        EXPECT_EQ(messages().value(1), u"0 är inte ett giltigt värde för fältet 'Andel %'"_s);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        dlg.reject();
        return dlg.result();
    });
    EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    EXPECT_TRUE(data->cdsFeedMixtures.IsEmpty());
}

TEST_F(MixtureWindow, CodesThatAreNoFourDigitNumberCreateNothing)
{
    open();
    for (const QString &code : {u"10000"_s, u"1a"_s, u"0"_s}) {
        herd->messages.clear();
        steps.push_back([code](QDialog &d) {
            auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
            dlg.edtFeedNameNew->setText(u"X"_s);
            dlg.edtFeedCode->setMaxLength(10);
            dlg.edtFeedCode->setText(code);
            dlg.btnOkClick();
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            return dlg.result();
        });
        EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
        ASSERT_EQ(messages().size(), 1) << code.toStdString();
        EXPECT_TRUE(messages().at(0).startsWith(code + u" är inte ett giltigt värde för fältet 'Kod nr'"_s))
            << messages().at(0).toStdString();
        EXPECT_TRUE(data->cdsFeedMixtures.IsEmpty());
    }
    EXPECT_EQ(dialogs.size(), 3);   // the recipe editor never opened
}

TEST_F(MixtureWindow, TheAddDialogProposesTheNextCodeAndNamesTheBatchSource)
{
    open();
    newMixture(u"A"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}}, u"3"_s);
    newMixture(u"B"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}}, u"12"_s);
    TAddFeedMixtureDlg dlg(nullptr, *data);
    EXPECT_EQ(dlg.edtFeedCode->text(), u"13"_s);
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    dlg.edtFeedNameNew->setText(u"N"_s);
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    dlg.edtFeedNameNew->clear();
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    EXPECT_EQ(dlg.GetSourceMixtureId(), u"-1"_s);
    dlg.SetMode(1);
    EXPECT_TRUE(dlg.edtFeedCode->text().isEmpty());
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    dlg.SelectMixture(u"099-0012-001"_s);
    EXPECT_EQ(dlg.cboFeedMixture->currentText(), u"99-12-1"_s);
    EXPECT_EQ(dlg.GetSourceMixtureId(), u"099-0012-001"_s);
    EXPECT_EQ(dlg.GetFeedCode(), 0);
    EXPECT_EQ(dlg.GetFeedTypeId(), 0);
    dlg.SetMode(0);
    EXPECT_EQ(dlg.edtFeedCode->text(), u"13"_s);
    EXPECT_EQ(dlg.GetFeedCode(), 13);
    EXPECT_GT(dlg.GetFeedTypeId(), 0);
}

TEST_F(MixtureWindow, TheColumnListsHaveTheirFixedPartAndParameters)
{
    TFeedMixtureForm &f = open();
    const auto fields = [](const QStringList &lines) {
        QStringList names;
        for (const QString &line : lines)
            names << line.section(u'\t', 0, 0);
        return names;
    };
    const QStringList mix = fields(f.ColumnList()), ing = fields(f.IngredientColumnList());
    EXPECT_EQ(mix.mid(0, 10), (QStringList{u"FeedGroupID"_s, u"FeedCode"_s, u"SequenceNumber"_s, u"Name"_s,
                                          u"FeedTypeID"_s, u"MixturePctTotal"_s, u"MixtureDMRationTotal"_s,
                                          u"MixtureRationTotal"_s, u"ProcessingName"_s, u"PurchaseFeedPct"_s}));
    EXPECT_EQ(ing.mid(5, 3), (QStringList{u"MixturePct"_s, u"Amount"_s, u"MixtureRation"_s}));
    EXPECT_TRUE(mix.contains(u"DM"_s));
    EXPECT_TRUE(ing.contains(u"ME"_s));
    EXPECT_TRUE(f.SortList().contains(u"DM;FeedGroupID;FeedCode;SequenceNumber"_s));
    EXPECT_EQ(f.ColumnList().value(3).section(u'\t', 3, 3), u"F"_s);   // the name can be edited
    EXPECT_EQ(f.IngredientColumnList().value(3).section(u'\t', 3, 3), u"T"_s);
}

TEST_F(MixtureWindow, ASecretMeValueShowsNowhereAndCannotBeEdited)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Hemlig"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    ClientDataSet &mixtures = data->cdsFeedMixtures;
    ClientDataSet &ingredients = data->cdsIngredientFeedStuffs;
    ASSERT_NE(mixtures.FindField(u"SecretAnalysis"_s), nullptr);
    ASSERT_NE(mixtures.FindField(u"ME"_s), nullptr);
    // the mixture and its first ingredient with a secret analysis
    NorForEventsSuspended = true;
    for (ClientDataSet *ds : {&mixtures, &ingredients}) {
        ds->First();
        ds->Edit();
        ds->FieldByName(u"SecretAnalysis"_s).SetAsBoolean(true);
        if (ds->FieldByName(u"ME"_s).IsNull())
            ds->FieldByName(u"ME"_s).SetValue(11.5);
        ds->Post();
    }
    NorForEventsSuspended = false;
    for (TDBGridNew *g : {f.Grid(), f.IngredientGrid()}) {
        DataSetModel *model = g->Model();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->FieldAt(c) && model->FieldAt(c)->FieldName() == u"ME"_s)
                column = c;
        ASSERT_GE(column, 0) << g->objectName().toStdString();
        const QModelIndex cell = model->index(0, column);
        EXPECT_TRUE(model->data(cell, Qt::DisplayRole).toString().isEmpty()) << g->objectName().toStdString();
        EXPECT_TRUE(model->data(cell, Qt::EditRole).toString().isEmpty()) << g->objectName().toStdString();
        EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable) << g->objectName().toStdString();
    }
}

} // namespace
