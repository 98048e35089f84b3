#pragma once
// TRationEditorDlg: the window the editors of type rations and young-stock
// rations share (the modal "Quelmirastat - grund" and "Ungdjursfoderstat").
// It holds the list panel (arrows, archived toggle, the list with its drag),
// the button column with the buttons every editor has, the header controls
// by field, the data sources of the list, the rows, the alternatives and the
// breeds, and the NorFor component the limits come from. Every rule is the
// editor core's (RationEditorCore.h); an operation started here runs through
// `run`, which shows what it throws (a refused check, EAbort, nothing more)
// and repaints the list and the rows.
//
// The concrete window builds its header and its grid of rows, connects "Lägg
// till" and its own buttons, and answers the hooks that only it has. Its
// destructor calls tearDown before its own data sources go.

#include "Qlmst/RationEditorCore.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class TFoderstatNF;

namespace platform::ds {
class DataGrid;
class DBEdit;
class DBLookupComboBox;
} // namespace platform::ds

namespace qlmst {

class TEditorButtonColumn;

class TRationEditorDlg : public QDialog {
    Q_OBJECT
public:
    ~TRationEditorDlg() override;

    bool GetShowArchived() const { return editor_->GetShowArchived(); }
    void SetShowArchived(bool show) { editor_->SetShowArchived(show); }
    bool IsEmpty() const { return editor_->IsEmpty(); }
    int &StartAction() { return editor_->StartAction; }

    // The controls, for the frame's tests.
    QPushButton *Button(const QString &objectName) const { return buttons_.value(objectName); }
    platform::ds::DataGrid *SelectGrid() const { return dbgSelect_; }
    QWidget *HeaderControl(const QString &field) const { return headerControls_.value(field); }

    void done(int result) override;

protected:
    TRationEditorDlg(QWidget *parent, const QString &objectName, const QString &title, int helpContext);

    // The planning period the editors work in: the month after the current one.
    static int PlanPeriod();
    // The NorFor component's animal-parameter limits; empty when it cannot be created.
    TAnimalLimits OpenNorForLimits();
    // After the core's Create: the data sources of its list, rows and lookups.
    void Attach(TRationEditorCore *editor);
    // The hooks every editor answers alike.
    void InstallSharedHooks(TRationEditorHooks &hooks);
    // The list panel: arrows, archived toggle, the list (archived rows grey)
    // and dragging a ration onto another.
    void BuildList(QWidget *panel, const QStringList &columns, int minimumWidth);
    // Lägg till, Radera, Arkivera, Spara and Hämta; `onNew` runs Lägg till.
    void BuildCommonButtons(TEditorButtonColumn &column, const std::function<void()> &onNew);
    // Header controls on the list, kept by their field: an edit of a fixed
    // width, a lookup of `shown` from `list` by `key`, and a label whose
    // mnemonic focuses its buddy.
    platform::ds::DBEdit *HeaderEdit(QWidget *box, const QString &name, const QString &field, int width);
    platform::ds::DBLookupComboBox *HeaderLookup(QWidget *box, const QString &name, const QString &field,
                                                 TDataSource *list, const QString &key, const QString &shown,
                                                 int minimumWidth);
    static QLabel *BuddyLabel(QWidget *box, const QString &text, QWidget *buddy);
    // Leaving the grid of rows posts and chains (unless read-only or closing).
    void WatchGridExit(platform::ds::DataGrid *grid);
    // Runs an operation of the core: what it throws is shown, the grids repaint.
    void run(const std::function<void()> &operation);
    void EnableButton(const QString &name, bool on);
    bool AskTemplateName(QString &name);
    // The controls go before the data sources and data sets they show.
    void tearDown();

    void showEvent(QShowEvent *event) override;

    std::unique_ptr<TFoderstatNF> foderstat_;
    std::unique_ptr<TDataSource> dsList_, dsRows_, dsFGrp_, dsRas_;
    platform::ds::DataGrid *dbgSelect_ = nullptr;
    platform::ds::DataGrid *rowsGrid_ = nullptr;
    QToolButton *sbnMoveUp_ = nullptr, *sbnMoveDown_ = nullptr, *sbnShowArchived_ = nullptr;
    QHash<QString, QWidget *> headerControls_;
    QHash<QString, QPushButton *> buttons_;
    bool activated_ = false;
    bool closing_ = false;

private:
    TRationEditorCore *editor_ = nullptr;
};

// The frame's io of an editor: "ShowArchived", the ration to show under
// `idKey`, "StartAction".
void ApplyRationEditorIo(TRationEditorDlg &dlg, TRationEditorCore &core, const QVariantMap &io, const QString &idKey);

} // namespace qlmst
