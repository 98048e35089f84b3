// The search and sort dialogs: the search rules table-tested on an SQL table
// and a client data set, the order given back on closing, the sort dialog's
// clicks, cancel and sort columns, and the find and sort commands' wiring.
#include "HerdEnv.h"

#include "app/SqlFind.h"
#include "app/SqlSort.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using herdtest::HerdEnv;

namespace {

// Animals by number and name in the herd database.
class FindSort : public ::testing::Test {
protected:
    // The four rows give three different orders. By ANPLATSER it is KVIGOR 10, Sinkor 20, Kor 30,
    // kalvar 40; by number Kor, KVIGOR, Sinkor, kalvar; by name regardless of case kalvar, Kor,
    // KVIGOR, Sinkor. A test can therefore tell from the first record which order is in force. The
    // mixed case of the names is what the case-insensitive searches need.
    void SetUp() override
    {
        // Rows already in the table would change which record is first or matched, so only the
        // four known ones may remain.
        env.herdExec(u"DELETE FROM rv_besdjgrp"_s);
        env.herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, ANPLATSER) VALUES (1, 'Kor', 30), (2, 'KVIGOR', 10), "
                     u"(3, 'Sinkor', 20), (4, 'kalvar', 40)"_s);
        table = std::make_unique<TUniTable>(env.herdDb().database(), u"rv_besdjgrp"_s);
        table->SetIndexFieldNames(u"ANPLATSER"_s);
        table->Open();
    }
    QString current() const { return table->FieldByName(u"BENAMN"_s).AsString(); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only goTo: the calling
    // test is marked as failed but goes on.
    void goTo(const QString &name) { ASSERT_TRUE(table->Locate(u"BENAMN"_s, name)); }

    // Declared before the table, so it is destroyed after it: the table works on a database that
    // env provides.
    HerdEnv env;
    std::unique_ptr<TUniTable> table;
};

class RunnerScope {
public:
    explicit RunnerScope(TSearchDialogRunner r) : previous_(SetSearchDialogRunner(std::move(r))) {}
    ~RunnerScope() { SetSearchDialogRunner(previous_); }

private:
    TSearchDialogRunner previous_;
};

} // namespace

TEST_F(FindSort, SearchRules)
{
    const QStringList fields{u"BENAMN"_s, u"IDDJGRP"_s};
    struct Case {
        const char *name;
        bool incremental;
        // Position in fields: 0 searches BENAMN, 1 searches IDDJGRP.
        int key;
        QStringList typed;     // texts typed in turn
        QString okText;        // the text when OK is pressed
        bool closes;
        QString after;         // current record afterwards
    };
    // An incremental search moves while typing and closes on OK even without a match: "si" reaches
    // Sinkor, "six" finds nothing and stays there, and Accept still answers true. An exact search
    // moves on OK only, and a text without a match keeps the dialog open.
    const Case cases[] = {
        {"incremental: lower-case prefix finds upper case", true, 0, {u"k"_s, u"kv"_s}, u"kv"_s, true, u"KVIGOR"_s},
        {"incremental: a prefix without match leaves the record", true, 0, {u"si"_s, u"six"_s}, u"six"_s, true,
         u"Sinkor"_s},
        {"incremental: blanks only do not move", true, 0, {u"  "_s}, u"  "_s, true, u"Kor"_s},
        {"exact match ignoring case", false, 0, {}, u"sinkor"_s, true, u"Sinkor"_s},
        {"a prefix is no exact match: back to the start", false, 0, {}, u"Sink"_s, false, u"Kor"_s},
        {"a number key", false, 1, {}, u"2"_s, true, u"KVIGOR"_s},
        {"a text that is no number: back to the start", false, 1, {}, u"fyra"_s, false, u"Kor"_s},
        {"empty text closes without moving", false, 0, {}, u" "_s, true, u"Kor"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same order and record. Both must be set before the finder gets
        // the table, since they are what it has to give back.
        table->SetIndexFieldNames(u"ANPLATSER"_s);
        goTo(u"Kor"_s);
        TSqlFinder finder;
        finder.CaseInsensitive = true;
        finder.Incremental = c.incremental;
        finder.SetDataSet(*table);
        finder.SetKeys(fields, {u"Namn"_s, u"Nummer"_s});
        finder.SelectKey(c.key);
        // Selecting a key sorts the table by that key's fields at once, before any text is typed.
        EXPECT_EQ(table->IndexFieldNames(), fields.at(c.key));
        // a record other than the start is current while searching
        if (!c.incremental)
            goTo(u"kalvar"_s);
        for (const QString &t : c.typed)
            finder.TextChanged(t);
        EXPECT_EQ(finder.Accept(c.okText), c.closes);
        finder.Finish();
        // A blank text in an exact search neither moves nor goes back to the start, so the record
        // is still kalvar, where the test put it, and not the Kor given in the table of cases.
        if (c.closes && !c.incremental && c.okText.trimmed().isEmpty())
            EXPECT_EQ(current(), u"kalvar"_s);
        else
            EXPECT_EQ(current(), c.after);
        // the order the dialog found
        EXPECT_EQ(table->IndexFieldNames(), u"ANPLATSER"_s);
    }
}

// The data set is ordered by a named index here, not by a field list. Searching replaces it with
// the field list Name, and Finish has to bring back the index by its name.
TEST_F(FindSort, ClientDataSetGetsItsIndexBackAfterASearchByAnotherKey)
{
    TClientDataSet cds;
    cds.AddField(u"Name"_s, platform::ds::FieldType::String, 30);
    cds.AddField(u"Id"_s, platform::ds::FieldType::Integer);
    cds.CreateDataSet();
    // None of the three orders agree: appended as Hö, Korn, Ensilage, by Id Korn 1, Ensilage 2, Hö
    // 3, by Name with Ensilage first. First() under ById therefore stands on Korn, and the search
    // really has to move to reach Ensilage.
    for (const auto &[name, id] : {std::pair{u"Hö"_s, 3}, std::pair{u"Korn"_s, 1}, std::pair{u"Ensilage"_s, 2}})
        cds.AppendRecord({name, id});
    cds.AddIndex(u"ById"_s, u"Id"_s);
    cds.SetIndexName(u"ById"_s);
    cds.First();
    TSqlFinder finder;
    finder.CaseInsensitive = true;
    finder.Incremental = true;
    finder.SetDataSet(cds);
    finder.SetKeys({u"Name"_s}, {u"Fodermedelsnamn"_s});
    finder.SelectKey(0);
    EXPECT_EQ(cds.IndexFieldNames(), u"Name"_s);
    finder.TextChanged(u"ens"_s);
    EXPECT_TRUE(finder.Accept(u"ens"_s));
    finder.Finish();
    // The order goes back to ById while the record found stays current.
    EXPECT_EQ(cds.IndexName(), u"ById"_s);
    EXPECT_EQ(cds.FieldByName(u"Name"_s).AsString(), u"Ensilage"_s);
}

TEST_F(FindSort, FindDialogStaysOpenWithTheTextSelectedWhenNothingMatches)
{
    // Starts away from Kor, so that both the return after the failed search and the later move to
    // Kor show.
    goTo(u"KVIGOR"_s);
    TSqlFindDlg dlg;
    dlg.SetCaseInsensitive(true);
    dlg.SetDataSet(*table);
    dlg.SetKeys({u"BENAMN"_s}, {u"Namn"_s});
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), u"Sökning"_s);
    EXPECT_EQ(dlg.KeyList->currentRow(), 0);
    // The first key is preselected and already sorts the table, with no click needed.
    EXPECT_EQ(table->IndexFieldNames(), u"BENAMN"_s);
    QTest::keyClicks(dlg.SearchEdit, u"okand"_s);
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    // With the whole text selected, the next key typed replaces it.
    EXPECT_EQ(dlg.SearchEdit->selectedText(), u"okand"_s);
    EXPECT_EQ(current(), u"KVIGOR"_s);
    dlg.SearchEdit->setText(u"kor"_s);
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(current(), u"Kor"_s);
    // Closing gives back the order from SetUp, not the BENAMN order used for the search.
    EXPECT_EQ(table->IndexFieldNames(), u"ANPLATSER"_s);
}

TEST_F(FindSort, SortDialogClicksCancelAndSortColumns)
{
    table->SetIndexFieldNames(u"IDDJGRP"_s);
    const QStringList fields{u"BENAMN"_s, u"ANPLATSER"_s, u"IDDJGRP"_s};
    // Both passes make the same choices, so only the closing button can account for the different
    // order at the end.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        TSqlSortDlg dlg;
        dlg.SetDataSet(*table);
        dlg.SetKeys(fields, {u"Namn"_s, u"Platser"_s, u"Grupp nr"_s});
        dlg.SetCurrentFields(u"IDDJGRP"_s);
        EXPECT_EQ(dlg.windowTitle(), u"Sortering"_s);
        EXPECT_EQ(dlg.KeyList->currentRow(), 2);
        // Choose sorts the table straight away. The choices run 2, 0, 1, ending on ANPLATSER,
        // where KVIGOR with 10 is first. Cancel must go back to the order before the dialog,
        // IDDJGRP, and not merely undo the last choice.
        dlg.Sorter().Choose(2);
        dlg.Sorter().Choose(0);
        EXPECT_EQ(table->IndexFieldNames(), u"BENAMN"_s);
        dlg.Sorter().Choose(1);
        table->First();
        EXPECT_EQ(current(), u"KVIGOR"_s);
        ok ? dlg.accept() : dlg.reject();
        EXPECT_EQ(table->IndexFieldNames(), ok ? u"ANPLATSER"_s : u"IDDJGRP"_s);
        // After OK the table is still sorted by ANPLATSER; without this a further pass would not
        // start from the order it names as current.
        table->SetIndexFieldNames(u"IDDJGRP"_s);
    }

    // A sort column F_SF stands in for F.
    TClientDataSet cds;
    cds.AddField(u"PTSNR"_s, platform::ds::FieldType::String, 10);
    cds.AddField(u"PTSNR_SF"_s, platform::ds::FieldType::String, 10);
    cds.CreateDataSet();
    // As text "10" sorts before "9", but the padded "009" sorts before "010". First() answering 9
    // shows that PTSNR_SF is used for sorting although the key names PTSNR.
    cds.AppendRecord({u"10"_s, u"010"_s});
    cds.AppendRecord({u"9"_s, u"009"_s});
    TSqlSorter sorter;
    sorter.SetDataSet(cds);
    sorter.SetKeys({u"PTSNR"_s}, {u"Plats nr"_s});
    // No order is set on the data set and none was handed over, so no entry is preselected.
    EXPECT_EQ(sorter.InitialEntry(), -1);
    sorter.Choose(0);
    EXPECT_EQ(cds.IndexFieldNames(), u"PTSNR_SF"_s);
    cds.First();
    EXPECT_EQ(cds.FieldByName(u"PTSNR"_s).AsString(), u"9"_s);
    // virtual tables keep the order clicked last
    sorter.Finish(false);
    EXPECT_EQ(cds.IndexFieldNames(), u"PTSNR_SF"_s);
}

TEST_F(FindSort, AKeyChosenWithTheArrowKeysIsTheOneSearchedAndSortedBy)
{
    goTo(u"Kor"_s);
    TSqlFindDlg find;
    find.SetDataSet(*table);
    find.SetKeys({u"BENAMN"_s, u"ANPLATSER"_s}, {u"Namn"_s, u"Platser"_s});
    find.show();
    // A real key press on the list, not a call to the finder, shows that moving the row also
    // changes the key. The order goes from BENAMN to ANPLATSER, and "20" is then looked up as a
    // number of places, which is Sinkor's.
    QTest::keyClick(find.KeyList, Qt::Key_Down);
    EXPECT_EQ(find.KeyList->currentRow(), 1);
    EXPECT_EQ(table->IndexFieldNames(), u"ANPLATSER"_s);
    find.SearchEdit->setText(u"20"_s);
    find.accept();
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(current(), u"Sinkor"_s);

    // The third sort key is made the current order, so that the list starts on row 2 and one step
    // up lands on row 1.
    table->SetIndexFieldNames(u"IDDJGRP"_s);
    TSqlSortDlg sort;
    sort.SetDataSet(*table);
    sort.SetKeys({u"BENAMN"_s, u"ANPLATSER"_s, u"IDDJGRP"_s}, {u"Namn"_s, u"Platser"_s, u"Grupp nr"_s});
    sort.SetCurrentFields(u"IDDJGRP"_s);
    EXPECT_EQ(table->IndexFieldNames(), u"IDDJGRP"_s);   // showing the order changes nothing
    sort.show();
    QTest::keyClick(sort.KeyList, Qt::Key_Up);
    EXPECT_EQ(sort.KeyList->currentRow(), 1);
    sort.accept();
    EXPECT_EQ(table->IndexFieldNames(), u"ANPLATSER"_s);
}

TEST_F(FindSort, FindAndSortCommandsOfferTheTablesKeys)
{
    TUniTable animals(env.herdDb().database(), u"rv_indakt"_s);
    animals.Open();
    QStringList offered;
    bool incremental = true;
    // Called in place of showing the dialog, so nothing waits for a user. It notes what the dialog
    // offers, rejects it and answers Rejected, which the commands pass on. It writes to offered
    // and incremental by reference, so both are declared before the scope and outlive it.
    RunnerScope scope([&](QDialog &d) {
        if (auto *find = dynamic_cast<TSqlFindDlg *>(&d)) {
            // Captions first, then field lists: two keys give four strings, the caption at
            // position 0 belonging to the field list at position 2.
            offered = find->Finder().Captions() + find->Finder().FieldLists();
            incremental = find->Finder().Incremental;
        } else if (auto *sort = dynamic_cast<TSqlSortDlg *>(&d)) {
            offered = sort->Sorter().Captions();
            // The preselected row is added as the last string, so one comparison covers both
            // captions and selection.
            offered << QString::number(sort->KeyList->currentRow());
        }
        d.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(env.g().ShowFindDialog(nullptr, animals, 0, QString()), int(QDialog::Rejected));
    EXPECT_EQ(offered, (QStringList{u"Löpnr"_s, u"Plats nr"_s, u"IDBONR"_s, u"PTSNR"_s}));
    EXPECT_FALSE(incremental);

    TClientDataSet feeds;
    feeds.AddField(u"Name"_s, platform::ds::FieldType::String, 30);
    feeds.AddField(u"FormattedFeedStuffID"_s, platform::ds::FieldType::String, 12);
    feeds.CreateDataSet();
    env.g().ShowFindDialog(nullptr, feeds, 1, u"ignored"_s);
    // One key is offered although the data set has two fields, and the text handed over appears in
    // neither caption nor field list.
    EXPECT_EQ(offered, (QStringList{u"Fodermedelsnamn"_s, u"Name"_s}));
    EXPECT_TRUE(incremental);

    animals.SetIndexFieldNames(u"DAFOED;IDBONR"_s);
    env.g().ShowSortDialog(nullptr, animals, QString(), {u"KO"_s, u"AALDER"_s, u"IDFODID^"_s});
    // Three keys go in and two captions come out: IDFODID^ is not offered. The order DAFOED;IDBONR
    // is recognised as the AALDER key, hence row 1.
    EXPECT_EQ(offered, (QStringList{u"Löpnr"_s, u"Ålder"_s, u"1"_s}));
    // field-list keys of a client data set: the current order is preselected
    feeds.SetIndexFieldNames(u"Name;FormattedFeedStuffID"_s);
    env.g().ShowSortDialog(nullptr, feeds, QString(), {u"FormattedFeedStuffID"_s, u"Name;FormattedFeedStuffID"_s});
    EXPECT_EQ(offered, (QStringList{u"Fodermedelsidentitet"_s, u"Fodermedelsnamn"_s, u"1"_s}));
}
