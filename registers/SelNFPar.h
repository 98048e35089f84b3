#pragma once
// TDlgSelNFPar, the parameter picker (help 900): the user chooses and orders
// the parameters of one selection of rv_rappdefnf (a selection mode 0 to 19
// but 10, 12 and 16, which have their own dialogs). Two trees: the chosen
// parameters ("&Valda:", left) and the offer ("&Att välja:", right), both
// grouped by parameter type under group nodes; a drop-down of types shows one
// type of the offer as a flat list. The offer joins the basic-parameter
// catalogue of the mode (SelNFParCatalogue.h) with NorFor's feedstuff
// parameters or one-day-check measures from the NorFor data module.
//
// Nodes carry their kind (group or parameter), type id and parameter id in
// item data. OK stores the chosen tree's parameters in tree order as 1, 2, 3
// ... in one transaction; stored ids that got no node only because the
// module's NorFor parameter table is not open are kept after them. "Hä&mta..."
// writes a fetched set into the herd at once (Cancel does not undo it).
//
// The operations behind the buttons, double-clicks and drops are public, so
// that tests drive them without a window event loop.

#include "platform/dataset/ClientDataSet.h"
#include "registers/SelNFParCatalogue.h"

#include <QDialog>
#include <QTreeWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDlgSelNFPar;

// A tree of the picker with our own drag and drop (drops go to the dialog).
class TSelParTree : public QTreeWidget {
    Q_OBJECT
public:
    TSelParTree(TDlgSelNFPar &dialog, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TDlgSelNFPar &dialog_;
    QPoint pressPos_;
    bool armed_ = false;
};

class TDlgSelNFPar : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 900;
    // Item data of the tree nodes.
    static constexpr int kKindRole = Qt::UserRole;       // true: group node
    static constexpr int kTypeRole = Qt::UserRole + 1;
    static constexpr int kParamRole = Qt::UserRole + 2;
    enum class TNorForKind { None, FeedStuff, FeedingCheck };

    explicit TDlgSelNFPar(QWidget *parent = nullptr);
    ~TDlgSelNFPar() override;

    int Mode() const { return mode_; }
    int IdGroup() const { return idGroup_; }
    int IdReport() const { return idReport_; }
    void SetIdReport(int report) { idReport_ = report; }
    void SetIdFstGrp(int id) { idFstGrp_ = id; }
    void SetIdObject(int id) { idObject_ = id; }
    void SetMode(int mode);
    // The help context of the dialog (900 unless the caller sets another).
    void SetHelpContext(int context) { setProperty("helpContext", context); }
    void SetShowMemo(bool on);
    bool GetShowMemo() const;
    TBasicParamData ParamData;
    TNorForKind NorForKind() const { return kind_; }

    // Activation: the NorFor cursors and both trees (run by the first show).
    void Activate();
    // Builds the trees; reload: the chosen list from the database; rebuild:
    // the chosen tree and the drop-down too.
    void BuildTrees(bool reload, bool rebuild);
    const QStringList &ChosenList() const { return chosen_; }
    // The parameter ids of the chosen tree in tree order.
    QStringList ChosenIds() const;

    // ---- the user's operations ----
    void TypeChosen(const QString &text);   // the drop-down's close-up
    void IncludeClick();                    // "<" and a double-click on the offer
    void IncludeAllClick();                 // "<<"
    void ExcludeClick();                    // ">" and a double-click on the chosen tree
    void ExcludeAllClick();                 // ">>"
    void SaveClick();                       // "S&para..."
    void GetClick();                        // "Hä&mta..."
    // Drag and drop: whether the target tree takes the origin's selected node
    // over `over` (nullptr: empty space), and the drop itself.
    bool AcceptDrop(QTreeWidget *target, QTreeWidget *origin, QTreeWidgetItem *over) const;
    void Drop(QTreeWidget *target, QTreeWidget *origin, QTreeWidgetItem *over);
    // OK's store; false when the rows could not be written.
    bool StoreSelection();
    void UpdateButtons();

    static bool IsGroup(const QTreeWidgetItem *item);
    static int TypeOf(const QTreeWidgetItem *item);
    static QString ParamOf(const QTreeWidgetItem *item);

    QGroupBox *gbxSelPar = nullptr;
    TSelParTree *tvwDstList = nullptr;
    TSelParTree *tvwSrcList = nullptr;
    QComboBox *cboParameterType = nullptr;
    QToolButton *btnInclude = nullptr;
    QToolButton *btnIncAll = nullptr;
    QToolButton *btnExclude = nullptr;
    QToolButton *btnExAll = nullptr;
    QGroupBox *gbxExtras = nullptr;
    QCheckBox *chkShowMemo = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnGet = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildWidgets();
    bool catalogueOnly() const;
    bool norForOpen() const;
    QString paramCaption(const QString &id) const;
    int paramType(const QString &id) const;
    QString typeCaption(int typeId) const;
    QString norForTypeName(int typeId) const;
    int norForTypeByName(const QString &name) const;
    // The NorFor parameters offered, in type and sort order: (type, id).
    QList<QPair<int, QString>> offeredNorForParams() const;
    void addTypeToCombo(const QString &name);
    QTreeWidgetItem *appendGroup(QTreeWidget *tree, const QString &caption, int typeId);
    QTreeWidgetItem *newParamNode(const QString &id, int typeId) const;
    QTreeWidgetItem *addParamNode(QTreeWidgetItem *group, int index, const QString &id);
    void buildOffer(bool rebuild);
    void finishOffer();
    QTreeWidgetItem *include(QTreeWidgetItem *p, QTreeWidgetItem *target, bool removeEmptyParent, int index);
    QTreeWidgetItem *includeGroup(QTreeWidgetItem *g);
    void exclude(QTreeWidgetItem *d, bool removeEmptyParent);
    void excludeGroup(QTreeWidgetItem *g);
    int shownType() const;
    QTreeWidgetItem *topLevelOfType(QTreeWidget *tree, int typeId) const;
    static void deleteItem(QTreeWidgetItem *item);
    static QList<QTreeWidgetItem *> allNodes(QTreeWidget *tree);

    int mode_ = -1;
    int idGroup_ = -1;
    int idReport_ = -1;
    int idFstGrp_ = -1;
    int idObject_ = -1;
    TNorForKind kind_ = TNorForKind::FeedStuff;
    QString idField_ = QStringLiteral("FSTParameterID");
    QString typeField_ = QStringLiteral("FSTParameterTypeID");
    QStringList chosen_;
    QStringList keptIds_;    // stored ids left out only because the NorFor table is closed
    platform::ds::ClientDataSet paramCursor_;
    platform::ds::ClientDataSet typeCursor_;
    bool activated_ = false;
};

// The frame's and the print centre's entry: io "Mode", "FeedStuffID",
// "ChildClass", "HelpContext" (default 900), optionally "Owner", "IdReport",
// "IdFstGrp", "IdObject" and "ShowMemo" (read back after OK). After OK the
// data module's list of the window named by "ChildClass" and its parameter
// values follow the new selection; the result is the modal result.
int RunSelNFParDialog(QWidget *owner, QVariantMap &io);
