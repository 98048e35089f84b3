#include "app/SqlSort.h"

#include "app/MessageDlg.h"
#include "app/SqlFind.h"
#include "CommonSql/ExtData.h"
#include "platform/ui/MainWindowRef.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// --- TSqlSorter ----------------------------------------------------------------------------

void TSqlSorter::SetDataSet(TDataSet &dataSet)
{
    dataSet_ = &dataSet;
    savedIndexFields_ = dataSet.IndexFieldNames();
}

void TSqlSorter::SetKeys(const QStringList &fieldLists, const QStringList &captions)
{
    fields_ = fieldLists;
    captions_ = captions;
}

int TSqlSorter::InitialEntry() const
{
    if (current_.isEmpty())
        return -1;
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).compare(current_, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TSqlSorter::Choose(int index)
{
    if (!dataSet_ || index < 0 || index >= fields_.size())
        return;
    if (!dynamic_cast<platform::ds::SqlDataSet *>(dataSet_) && !dynamic_cast<TClientDataSet *>(dataSet_))
        return;
    dataSet_->SetIndexFieldNames(UseSortFields(*dataSet_, fields_.at(index)));
}

void TSqlSorter::Finish(bool ok)
{
    if (ok || !dataSet_ || !dynamic_cast<TUniTable *>(dataSet_))
        return;
    if (dataSet_->IndexFieldNames() != savedIndexFields_)
        dataSet_->SetIndexFieldNames(savedIndexFields_);
}

// --- TSqlSortDlg -----------------------------------------------------------------------------

TSqlSortDlg::TSqlSortDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"SqlSortDlg"_s);
    setWindowTitle(u"Sortering"_s);
    auto *layout = new QVBoxLayout(this);
    AddKeyListAndButtons(*this, *layout, u"&Sorteringsbegrepp"_s, KeyList, OkBtn, CancelBtn);
    // The order follows the list's current item, chosen by mouse or by keys.
    const auto choose = [this] {
        try {
            sorter_.Choose(KeyList->currentRow());
        } catch (const std::exception &e) {
            ShowMessageDlg(ErrorTextInSwedish(e), mtError, mbOKOnly);
        }
    };
    connect(KeyList, &QListWidget::itemClicked, this, choose);
    connect(KeyList, &QListWidget::currentRowChanged, this, choose);
    connect(KeyList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    platform::ui::centreOnMainWindow(this);
}

void TSqlSortDlg::SetKeys(const QStringList &fieldLists, const QStringList &captions)
{
    sorter_.SetKeys(fieldLists, captions);
    // Showing the current order chooses nothing.
    const QSignalBlocker quiet(KeyList);
    KeyList->clear();
    KeyList->addItems(captions);
    KeyList->setCurrentRow(sorter_.InitialEntry());
}

void TSqlSortDlg::SetCurrentFields(const QString &fields)
{
    sorter_.SetCurrentFields(fields);
    const QSignalBlocker quiet(KeyList);
    KeyList->setCurrentRow(sorter_.InitialEntry());
}

void TSqlSortDlg::done(int result)
{
    if (!finished_) {
        finished_ = true;
        sorter_.Finish(result == QDialog::Accepted);
    }
    QDialog::done(result);
}
