/*
 * Lets the user choose, for each ration list, between amounts per meal and per day, and stores the
 * choices in rv_besvar. The base dialog builds one pair of radio buttons per column name it is
 * given; Groups and columns_ run in the same order, and the saving loop pairs them by index.
 * Values are read once, at construction, and written by OKBtnClick, which accept calls before
 * closing. The derived dialogs supply just the title, help number, columns and captions.
 */
#include "reports/centre/ListDlgs.h"

#include "platform/sql/Connection.h"
#include "platform/ui/MessageSeam.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPrintListCondDlg::TPrintListCondDlg(platform::sql::Connection &herd, const QString &caption, int helpContext,
                                     const QStringList &columns, const QStringList &captions, QWidget *parent)
    : QDialog(parent), herd_(herd), columns_(columns)
{
    setWindowTitle(caption);
    setProperty("helpContext", helpContext);
    auto *main = new QVBoxLayout(this);
    auto *box = new QGroupBox(u"Utskriftskriterier"_s, this);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(u"Fodergivor (per/i):"_s, box), 0, 0, 1, 2);
    // The column names go into the SQL as text, so they must be fixed identifiers, not input.
    // captions needs an entry for each of them, since it is read by the same index.
    QSqlQuery q = herd.query(u"SELECT "_s + columns.join(u", "_s) + u" FROM rv_besvar"_s);
    const bool row = q.next();
    for (int i = 0; i < columns.size(); ++i) {
        auto *g = new QGroupBox(captions.at(i), box);
        auto *gl = new QVBoxLayout(g);
        auto *group = new QButtonGroup(g);
        const QStringList items = {u"Mål"_s, u"Dag"_s};
        for (int k = 0; k < 2; ++k) {
            auto *rb = new QRadioButton(items[k], g);
            gl->addWidget(rb);
            group->addButton(rb, k);
        }
        // No row or a null gives 1, "Dag". A stored code other than 0 or 1 finds no button, so the
        // group stays unchecked and OKBtnClick, getting -1 from checkedId(), leaves that column as
        // it was.
        const int code = row && !q.value(i).isNull() ? q.value(i).toInt() : 1;
        if (QAbstractButton *b = group->button(code))
            b->setChecked(true);
        Groups << group;
        // Two boxes to a row under the label: i = 3 lands in row 2, column 1.
        grid->addWidget(g, 1 + i / 2, i % 2);
    }
    main->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [helpContext] { platform::ui::showHelpContext(helpContext); });
}

void TPrintListCondDlg::OKBtnClick()
{
    for (int i = 0; i < columns_.size(); ++i) {
        const int choice = Groups.at(i)->checkedId();
        if (choice >= 0)
            herd_.exec(u"UPDATE rv_besvar SET "_s + columns_.at(i) + u" = ?"_s, {choice});
    }
}

void TPrintListCondDlg::accept()
{
    OKBtnClick();
    QDialog::accept();
}

TQlmListDlg::TQlmListDlg(platform::sql::Connection &herd, QWidget *parent)
    : TPrintListCondDlg(herd, u"Villkor för utskrift av Quelmiralistor"_s, 2450,
                        {u"TUTPERMAL1"_s, u"TUTPERMAL2"_s, u"TUTPERMAL3"_s, u"TUTPERMAL4"_s},
                        {u"Foderlista 1"_s, u"Foderlista 2"_s, u"Foderlista 3"_s, u"Foderstatskontroll"_s}, parent)
{
}

TUdfListDlg::TUdfListDlg(platform::sql::Connection &herd, QWidget *parent)
    : TPrintListCondDlg(herd, u"Villkor för utskrift av Ungdjursfoderlistor"_s, 2460, {u"UUTPERMAL5"_s, u"UUTPERMAL6"_s},
                        {u"Foderlista"_s, u"Gruppfoderlista"_s}, parent)
{
}
