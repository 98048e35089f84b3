#pragma once
// Type-ration templates in the Common database, seen by every herd: a name
// row (RV_SQNSTHUV), a copy of the header fields (RV_SQNSTDEF) and one copy
// row per column (RV_SQNSTKDEF), all keyed by a slot number 1 to 99.
//
// TQlmstTemplates is the store without a window: the names and free slots,
// choosing the slot of a save, saving one template in one transaction (the
// replaced template and any rows left under the slot go in the same
// transaction, so a failure leaves the old template whole), reading one back,
// and deleting one. Names are always bound values. TQlmstPickDlg ("Välj
// quelmirastat") shows the names for fetching and deleting.

#include "CommonSql/SqlUtils.h"
#include "Qlmst/TemplatePick.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector>

class QComboBox;
class QPushButton;

namespace qlmst {

inline constexpr int kTemplateSlots = 99;


class TQlmstTemplates {
public:
    explicit TQlmstTemplates(TSqlConnection *common);

    // The names ordered by name, and the slots 1..99 no name uses.
    void LoadNames();
    const QVector<TTemplateName> &Names() const { return names_; }
    const QList<int> &FreeSlots() const { return freeSlots_; }
    // The slot of the name (letter case ignored); -1 when there is none.
    int SlotOfName(const QString &name) const;

    // The slot a save under the name goes to: a template of that name (any
    // letter case) is replaced when the user says yes (-1 on no); else the
    // first free slot; 0 when all 99 are taken.
    int AllocateSlot(const QString &name);
    // Saves the ration's header and columns as the template, in one
    // transaction that first removes whatever the slot holds. Errors pass.
    void Save(int slot, const QString &name, const QVariantMap &header, const QVector<QVariantMap> &columns);
    // The template of the slot; false when the slot holds no name.
    bool Read(int slot, QVariantMap &header, QVector<QVariantMap> &columns) const;
    // Deletes the template of the slot (name, header and column rows).
    void DeleteSlot(int slot);
    // Deletes the template with exactly that name; its slot, or -1.
    int DeleteTemplate(const QString &name);

    // The columns of a template table (upper case).
    QStringList TableColumns(const QString &table) const;

private:
    TSqlConnection *common_;
    QVector<TTemplateName> names_;
    QList<int> freeSlots_;
};

class TQlmstPickDlg : public QDialog {
    Q_OBJECT
public:
    TQlmstPickDlg(TQlmstTemplates &store, QWidget *parent = nullptr);

    void LoadNames();
    // The chosen name and its slot (0 when none).
    QString ChosenName() const;
    int ChosenSlot() const;

    QComboBox *NameBox() const { return cboName_; }
    QPushButton *OkButton() const { return ok_; }
    QPushButton *DeleteButton() const { return delete_; }

private:
    void deleteClick();
    void updateButtons();

    TQlmstTemplates &store_;
    QComboBox *cboName_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *delete_ = nullptr;
};

} // namespace qlmst
