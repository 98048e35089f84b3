#pragma once
// TEfkEditDlg ("Endagars utfodringskontroll"): the modal editor of the herd's
// one-day feeding checks. The window holds the list, the six boxes, the
// animal and feed grids and the buttons; every rule is TEfkEditCore's
// (EfkEditCore.h), which the window reaches through its hooks.
//
// Callers: create, set StartCheck and StartCommand (1 New, 2 Delete), show
// with shell::ExecDialog, read CurrentId. The frame opens it through
// RunEfkEditDialog (io "StartCheck", "StartCommand"; out "IdEfk").

#include "EFK/EfkEditCore.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace platform::ds {
class DataGrid;
}

namespace efk {

class TEfkEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TEfkEditDlg(QWidget *parent = nullptr);
    ~TEfkEditDlg() override;

    TEfkEditCore &Core() { return *core_; }
    int &StartCheck() { return core_->StartCheck; }
    int &StartCommand() { return core_->StartCommand; }
    int CurrentId() const { return core_->CurrentId(); }

    // The controls, for tests and screenshots.
    QPushButton *Button(const QString &objectName) const { return buttons_.value(objectName); }
    QWidget *Control(const QString &field) const { return controls_.value(field); }
    platform::ds::DataGrid *AnimalGrid() const { return dbgDjur_; }
    platform::ds::DataGrid *FeedGrid() const { return dbgFoder_; }
    platform::ds::DataGrid *SelectGrid() const { return dbgSelect_; }

    void ArrangeAnimalGrid();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildList(QWidget *panel);
    QGroupBox *buildBasic();
    QGroupBox *buildMilk();
    QGroupBox *buildWork();
    QGroupBox *buildYoung();
    void buildGrids(QGroupBox *animals, QGroupBox *feeds);
    // Whether a cell of the animal grid can be typed in, by the check and the
    // current record's animal type and count.
    bool animalCellEditable(const TField *field) const;
    QWidget *buildButtons();
    void installHooks();
    void applyState();
    void showLiveSlaughter(bool live);
    void run(const std::function<void()> &operation);
    bool askNewCheck(TNewCheckAnswer &answer, bool copyAllowed);
    bool removedFeed(int checkId);

    std::unique_ptr<TEfkEditCore> core_;
    std::unique_ptr<TDataSource> dsEfk_, dsEfkK_, dsEfkF_, dsDjGrp_, dsFGrp_, dsRas_;
    platform::ds::DataGrid *dbgSelect_ = nullptr, *dbgDjur_ = nullptr, *dbgFoder_ = nullptr;
    QGroupBox *gbxBasic_ = nullptr, *gbxMilk_ = nullptr, *gbxWork_ = nullptr, *gbxYoung_ = nullptr,
              *gbxAnimals_ = nullptr, *gbxFeeds_ = nullptr;
    QToolButton *sbnShowArchived_ = nullptr;
    QComboBox *cboDjTyp_ = nullptr;
    QRadioButton *rbnSlakt_ = nullptr, *rbnLiv_ = nullptr;
    QLabel *lblEnd_ = nullptr, *lblPrice_ = nullptr;
    QHash<QString, QWidget *> controls_;
    QHash<QString, QPushButton *> buttons_;
    bool activated_ = false;
    bool closing_ = false;
    bool arranging_ = false;
};

// The frame's entry (io: "StartCheck", "StartCommand"; out "IdEfk").
int RunEfkEditDialog(QWidget *owner, QVariantMap &io);

} // namespace efk
