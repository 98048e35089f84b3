#pragma once
// The herd feedstuff table as the adviser has it: two feeds of the herd
// (by the table's order the silage "001-0001-001" first, the barley
// "010-0001-001" second), the table a child of the shown, active main window,
// every column shown (the parameters scroll sideways beside the six frozen
// columns).

#include "FeedStuffEnv.h"

#include "registers/HerdFeedStuffForm.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace regtest {

class HerdTableWindow : public FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        silage = add({QStringLiteral("001-0001")});
        barley = add({QStringLiteral("010-0001")});
    }
    void TearDown() override
    {
        // a window the frame never took is the test's own
        if (form && !form->SubWindow())
            delete form.data();
        FeedStuffEnv::TearDown();
    }

    // The table shown with every column; its grid, or nullptr when the frame could not show it.
    platform::ds::DataGrid *showTable()
    {
        form = new registers::THerdFeedStuffForm(frame(), *data);
        frame().AddChild(form);
        frame().resize(1340, 720);
        frame().show();
        frame().activateWindow();
        if (!QTest::qWaitForWindowActive(&frame()))
            return nullptr;
        form->SetShowSelection(false);
        QApplication::processEvents();
        return form->Grid();
    }

    // A feed's cell: its row in the table, a field's column.
    QModelIndex cellOf(qint64 feedStuffId, const QString &field) const
    {
        platform::ds::DataGrid &g = *form->Grid();
        platform::ds::ClientDataSet &l = data->cdsHerdFeedStuffs;
        for (int row = 0; row < l.BufferRowCount(); ++row)
            if (l.BufferValue(row, l.FieldByName(QStringLiteral("FeedStuffID"))).toLongLong() == feedStuffId)
                return g.Model()->index(row, g.Model()->ColumnOfField(field));
        return {};
    }
    // What the table's row of a feed holds in a field.
    QVariant listed(qint64 feedStuffId, const QString &field) const
    {
        const QModelIndex cell = cellOf(feedStuffId, field);
        platform::ds::ClientDataSet &l = data->cdsHerdFeedStuffs;
        return cell.isValid() ? l.BufferValue(cell.row(), l.FieldByName(field)) : QVariant();
    }

    qint64 silage = 0, barley = 0;
    QPointer<registers::THerdFeedStuffForm> form;
};

} // namespace regtest
