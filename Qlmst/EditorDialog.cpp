#include "Qlmst/EditorDialog.h"

#include "platform/ui/MessageSeam.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

TEditorButtonColumn::TEditorButtonColumn(QDialog *dialog, QWidget *panel, QHash<QString, QPushButton *> &buttons,
                                         int helpContext)
    : panel_(panel), layout_(new QVBoxLayout(panel)), buttons_(buttons)
{
    auto *ok = Add(u"btnOK"_s, u"OK"_s);
    ok->setDefault(true);
    auto *cancel = Add(u"btnCancel"_s, u"Avbryt"_s);
    auto *help = Add(u"btnHelp"_s, u"&Hjälp"_s);
    layout_->addSpacing(12);
    New = Add(u"btnNew"_s, u"&Lägg till"_s);
    Delete = Add(u"btnDelete"_s, u"&Radera"_s);
    Archive = Add(u"btnArchive"_s, u"Ar&kivera"_s);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, dialog,
                     [helpContext] { platform::ui::showHelpContext(helpContext); });
}

QPushButton *TEditorButtonColumn::Add(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, panel_);
    b->setObjectName(name);
    b->setAutoDefault(false);
    layout_->addWidget(b);
    buttons_.insert(name, b);
    return b;
}

void TEditorButtonColumn::Finish() { layout_->addStretch(1); }

QVariantMap BufferRowValues(TDataSet &ds, int row)
{
    QVariantMap map;
    if (row < 0 || row >= ds.BufferRowCount())
        return map;
    for (TField *f : ds.Fields())
        map.insert(f->FieldName().toUpper(), ds.BufferValue(row, *f));
    return map;
}

} // namespace qlmst
