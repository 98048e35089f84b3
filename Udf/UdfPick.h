#pragma once
// Young-stock templates in the Common database, seen by every herd and kept
// per calculation basis: a name row (RV_SUDFHUV), a copy of the header
// (RV_SUDFDEF) and one row per interval (RV_SUDFKDEF), keyed by a slot number;
// basis b owns the slots b × 50 + 1 to b × 50 + 49.
//
// TUdfTemplates is the store without a window. Names are bound values and are
// matched without regard to letter case, as the picker's list matches them. A
// save (with the removal of the template it replaces and of any rows left
// under its slot) and a delete each run as one transaction on the Common
// connection, so a failure leaves the old template whole. TUdFstPickDlg
// ("Välj ungdjursfoderstat") lists the names of one basis for fetching and
// deleting.

#include "CommonSql/SqlUtils.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector>

class QComboBox;
class QPushButton;

namespace udf {

inline constexpr int kSlotsPerBasis = 50;

struct TUdfTemplateName {
    int Slot = 0;
    QString Name;
};

class TUdfTemplates {
public:
    explicit TUdfTemplates(TSqlConnection *common);

    // The basis's slot range and its names (LoadNames).
    void SetBasis(int basis);
    int Basis() const { return basis_; }
    int LowestSlot() const { return basis_ * kSlotsPerBasis + 1; }
    int HighestSlot() const { return basis_ * kSlotsPerBasis + kSlotsPerBasis - 1; }
    void LoadNames();
    const QVector<TUdfTemplateName> &Names() const { return names_; }
    const QList<int> &FreeSlots() const { return freeSlots_; }
    // The slot of the name in this basis (letter case ignored); -1 when none.
    int SlotOfName(const QString &name) const;

    // The slot a save under the name goes to: the name's own slot when the
    // user agrees to replace it (-1 on no), else the first free slot, 0 when
    // the basis is full.
    int AllocateSlot(const QString &name);
    // Saves header and intervals under the slot in one transaction that first
    // removes whatever the slot holds. Errors pass.
    void Save(int slot, const QString &name, const QVariantMap &header, const QVector<QVariantMap> &intervals);
    // The template of the name in this basis; false when there is none.
    bool Read(const QString &name, QVariantMap &header, QVector<QVariantMap> &intervals) const;
    // Deletes the template of the name in this basis in one transaction; its slot, or -1.
    int DeleteTemplate(const QString &name);

private:
    TSqlConnection *common_;
    int basis_ = 0;
    QVector<TUdfTemplateName> names_;
    QList<int> freeSlots_;
};

class TUdFstPickDlg : public QDialog {
    Q_OBJECT
public:
    TUdFstPickDlg(TUdfTemplates &store, QWidget *parent = nullptr);

    void LoadNames();
    QString ChosenName() const;

    QComboBox *NameBox() const { return cboName_; }
    QPushButton *OkButton() const { return ok_; }
    QPushButton *DeleteButton() const { return delete_; }

private:
    void deleteClick();
    void updateButtons();

    TUdfTemplates &store_;
    QComboBox *cboName_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *delete_ = nullptr;
};

} // namespace udf
