/*
 * Sets up the dialog for choosing a saved template by name, in three steps that the caller runs in
 * order: build the widgets, fill the names, refresh the buttons. No step starts the next, so the
 * refresh has to follow each change of the list or the choice. The steps share only the returned
 * widget pointers; the widgets themselves belong to the dialog.
 */
#include "Qlmst/TemplatePick.h"

#include "platform/ui/MessageSeam.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

TTemplatePickWidgets BuildTemplatePick(QDialog *dialog, const QString &objectName, const QString &title,
                                       int helpContext, const QString &groupName)
{
    TTemplatePickWidgets w;
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setProperty("helpContext", helpContext);
    auto *layout = new QVBoxLayout(dialog);
    auto *group = new QGroupBox(dialog);
    if (!groupName.isEmpty())
        group->setObjectName(groupName);
    auto *groupLayout = new QVBoxLayout(group);
    w.Names = new QComboBox(group);
    w.Names->setObjectName(u"cboName"_s);
    w.Names->setEditable(false);
    w.Names->setMinimumWidth(260);
    groupLayout->addWidget(w.Names);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    w.Ok = new QPushButton(u"OK"_s, dialog);
    w.Ok->setDefault(true);
    auto *cancel = new QPushButton(u"Avbryt"_s, dialog);
    auto *help = new QPushButton(u"&Hjälp"_s, dialog);
    w.Delete = new QPushButton(u"&Radera"_s, dialog);
    w.Delete->setObjectName(u"btnDelete"_s);
    for (QPushButton *b : {w.Ok, cancel, help, w.Delete})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    QObject::connect(w.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The help context is captured by value, because the click comes after this function has
    // returned.
    QObject::connect(help, &QPushButton::clicked, dialog,
                     [helpContext] { platform::ui::showHelpContext(helpContext); });
    return w;
}

void FillTemplateNames(QComboBox *names, const QVector<TTemplateName> &list)
{
    names->clear();
    // The slot travels as item data, so a chosen row leads back to its template whatever its
    // position in the list.
    for (const TTemplateName &n : list)
        names->addItem(n.Name, n.Slot);
    // Index -1 for an empty list is what UpdateTemplatePickButtons reads as nothing chosen.
    names->setCurrentIndex(names->count() > 0 ? 0 : -1);
}

void UpdateTemplatePickButtons(const TTemplatePickWidgets &widgets)
{
    const bool chosen = widgets.Names->currentIndex() >= 0;
    widgets.Ok->setEnabled(chosen);
    widgets.Delete->setEnabled(chosen);
}

} // namespace qlmst
