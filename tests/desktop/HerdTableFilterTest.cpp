// The herd table showing "Kraftfoder" only, worked on a desktop: the editor opened
// on Korn ekologiskt by a double-click, its "Behandling" changed to "Hackad" (the
// particle size's dialog answered OK), which takes Korn out of the list and leaves
// the list on Komplett kraftfoder, then "77" Tab in "Opt pris": the editor still
// shows Korn everywhere, and the 77 is Korn's price, not Komplett's.
#include "FeedWindows.h"

#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace desktop;
using registers::HerdFeedStuffEditForm;

class HerdTableFilter : public FeedWindows {
protected:
    void SetUp() override
    {
        FeedWindows::SetUp();
        korn = add({u"008-0015"_s});
        komplett = add({u"013-0001"_s});
        // the particle size's dialog is the program's own, under the window manager
        shell::SetDialogExecutor(nullptr);
    }
    QVariant stored(qint64 feed, const QString &sql)
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(sql);
        q.addBindValue(feed);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    QVariant price(qint64 feed)
    {
        return stored(feed, u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = 'Price_Kg'"_s);
    }
    QVariant processing(qint64 feed) { return stored(feed, u"SELECT ProcessingID FROM HerdFeedStuff WHERE FeedStuffID = ?"_s); }

    qint64 korn = 0, komplett = 0;
};

TEST_F(HerdTableFilter, AValueTypedAfterTheFeedLeftTheListIsStoredOnTheFeedTheEditorShows)
{
    shell::TMainForm &f = frame();
    showFrame(QRect(0, 0, 1366, 740));
    f.RegHerdFeedItemClick();
    auto *table = qobject_cast<registers::THerdFeedStuffForm *>(f.FindChild(shell::wnd::HerdFeed));
    ASSERT_TRUE(table);
    ASSERT_TRUE(WaitUntil([&] { return table->Grid()->isVisible() && f.ActiveChild() == table; }));

    // "Grovfoder" unticked: the table shows the two concentrates
    Click(table->chkRoughage);
    ASSERT_TRUE(WaitUntil([&] { return !table->chkRoughage->isChecked(); }));
    platform::ds::ClientDataSet &rows = data->cdsHerdFeedStuffs;
    ASSERT_EQ(rows.RecordCount(), 2);

    // the editor opened on Korn by a double-click on its name
    const testsupport::CellSpot spot = cellOf(*table, rows, korn);
    ASSERT_TRUE(spot.viewport);
    DoubleClick(spot.viewport, spot.center);
    ASSERT_TRUE(WaitUntil([] { return HerdFeedStuffEditForm && HerdFeedStuffEditForm->isVisible(); }));
    const QPointer<registers::THerdFeedStuffEditForm> editor = HerdFeedStuffEditForm.data();
    ASSERT_TRUE(WaitShown(editor));
    const QString kornId = editor->lblId->text();
    const QString kornName = editor->edtName->text();
    ASSERT_EQ(kornId, u"8-15-1"_s);

    // "Behandling" "Hackad", the particle size's dialog answered OK: Korn leaves the list
    boxes->click(u"OK"_s);
    QComboBox *method = editor->dlcProcessing;
    Click(method);
    ASSERT_TRUE(WaitUntil([&] { return method->view()->isVisible(); }));
    QAbstractItemView *list = method->view();
    const QModelIndex hackad = list->model()->index(method->findText(u"Hackad"_s), method->modelColumn());
    ASSERT_TRUE(hackad.isValid());
    list->scrollTo(hackad);
    ASSERT_TRUE(WaitUntil([&] { return list->visualRect(hackad).isValid(); }));
    Click(list->viewport(), list->visualRect(hackad).center());
    ASSERT_TRUE(WaitUntil([&] { return boxes->count() == 1 && !boxes->open(); }));
    EXPECT_EQ(boxes->titles(), QStringList{u"Behandling"_s});
    ASSERT_TRUE(WaitUntil([&] { return processing(korn).toInt() == 10; })) << processing(korn).toInt();
    ASSERT_TRUE(WaitUntil([&] { return rows.RecordCount() == 1; }));
    EXPECT_EQ(rows.FieldByName(u"FeedStuffID"_s).AsLargeInt(), komplett);

    // "77" Tab in "Opt pris"
    QLineEdit *optPris = editor->dbePrice[0];
    Click(optPris);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == optPris; }));
    Key(u"ctrl+a"_s);
    Type(u"77"_s);
    Key(u"Tab"_s);
    ASSERT_TRUE(WaitUntil([&] { return price(korn).isValid() || price(komplett).isValid(); }));

    // the editor still shows Korn everywhere; the price is Korn's, Komplett's stays empty
    EXPECT_DOUBLE_EQ(price(korn).toDouble(), 77);
    EXPECT_FALSE(price(komplett).isValid()) << price(komplett).toString().toStdString();
    EXPECT_EQ(editor->lblId->text(), kornId);
    EXPECT_EQ(editor->edtName->text(), kornName);
    EXPECT_EQ(editor->dlcProcessing->currentText(), u"Hackad"_s);
    EXPECT_EQ(optPris->text(), u"77"_s);
    EXPECT_EQ(boxes->count(), 1) << boxes->titles().join(u", "_s).toStdString();
}

} // namespace
