#pragma once
// The picker of saved templates that the ration editors share: a dialog with
// a list of template names, OK, Avbryt, Hjälp and Radera. OK and Radera are
// usable only while a name is chosen. BuildTemplatePick lays the dialog out
// and wires OK, Avbryt and Hjälp; what Radera deletes, and the store the
// names come from, stay with each editor's own picker.

#include <QString>
#include <QVector>

class QComboBox;
class QDialog;
class QPushButton;

namespace qlmst {

struct TTemplateName {
    int Slot = 0;
    QString Name;
};

struct TTemplatePickWidgets {
    QComboBox *Names = nullptr;
    QPushButton *Ok = nullptr;
    QPushButton *Delete = nullptr;
};

// Lays out `dialog` with its object name, title and help context; the name
// group gets `groupName` when it is not empty. OK accepts, Avbryt rejects,
// Hjälp opens the help context. Radera and the name box are left to connect.
TTemplatePickWidgets BuildTemplatePick(QDialog *dialog, const QString &objectName, const QString &title,
                                       int helpContext, const QString &groupName = {});
// Fills the name box (each name with its slot as data) and chooses the first.
void FillTemplateNames(QComboBox *names, const QVector<TTemplateName> &list);
// OK and Radera usable while a name is chosen.
void UpdateTemplatePickButtons(const TTemplatePickWidgets &widgets);

} // namespace qlmst
