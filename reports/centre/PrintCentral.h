#pragma once
// The print centre "Utskriftscentral": report groups as tabs, the reports of
// a group, the object a report needs (mixture, type ration, young-stock
// ration, one-day check, feed budget), selection bounds, sort order, feed
// filters and the per-report options, and "Skriv &ut", which runs one job.
//
// Per-report options live in the herd's RV_RAPPINS (bound check boxes and
// combos), recipe options in RV_RAPPINSFB, the remembered objects and the two
// extra boxes in RV_BESVAR. The remembered object is stored as the object's
// id (choose that item, else the first). A job gathers the dialog's choices
// into a TReportJobChoices, creates the report form registered for the group
// and report (app/shell's registry), lets it print, and turns its output into
// a preview, a PDF or nothing more; the frame's floating-point check is off
// only while the output phase runs.

#include "reports/ReportForm.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class TGlobals;
namespace shell {
class TMainForm;
}
namespace platform::sql {
class Connection;
}
namespace platform::ds {
class ClientDataSet;
class DataSource;
class SqlTable;
class DBCheckBox;
class DBComboBox;
}

class TPrintCentralDlg : public QDialog {
    Q_OBJECT
public:
    // frame may be null (tests); mixtures is the data module's cdsFeedMixtures (may be null).
    TPrintCentralDlg(TGlobals &globals, platform::sql::Connection &herd, platform::ds::ClientDataSet *mixtures,
                     shell::TMainForm *frame, QWidget *parent = nullptr);
    ~TPrintCentralDlg() override;

    static constexpr int kGroupCount = 6;
    static const std::array<int, kGroupCount> GroupIds;       // 0, 8, 2, 7, 9, 10
    static const std::array<int, kGroupCount> ReportCounts;   // 6, 4, 1, 3, 1, 1
    static const std::array<int, kGroupCount> HelpContexts;

    // --- Called by the frame before showing ---
    int PresetObjectId = 0;
    void SelectGroup(int groupId);
    void SelectReport(int index);
    void SelectObject(int id);

    // --- What the job reads ---
    int GroupId() const;
    int ReportId() const;
    int SelectedObjectId() const;                 // -1 when none
    QString SelectedMixtureFormattedId() const;   // empty when none
    QString FeedFilter;
    std::array<TUrvalRow, 5> Urval{};
    // The choices of a job on the current report (after CompleteUrval).
    TReportJobChoices JobChoices();

    // --- Handlers ---
    void FillReportList();
    void TabSetGroupClick(int tab);
    void ListBoxReportClick();
    void cboUrvalCloseUp();
    void chkUrvalClick();
    void EditLowExit(int row);
    void EditHighExit(int row);
    void edtUrvalLowExit();
    void edtUrvalHighExit();
    void FilterClick();
    void ListBoxSortClick();
    void FodTabSelect();
    void OKBtnClick();
    void CompleteUrval();
    void ColBtnClick();
    void RowBtnClick();
    void PrintDef();
    void VillkDefBtnClick();
    void GrundAltClick();
    void DBCheckBoxPrePageClick();
    void bbnPrePageInstClick();
    void bbnPrePageMemoClick();
    void ShowRecipeOptions();
    void StoreRecipeOptions();
    int QlmstFeedAlternative() const;
    int UdFstFeedAlternative() const;

    // --- Seams the tests script ---
    QString ReportFile;                       // the data folder's "RPFIL.RPT"
    TReportOutputUi OutputUi;                 // save dialog, viewer, messages, preview
    std::function<bool()> PrinterValid;       // a valid default printer exists
    std::function<int(TReportForm &)> ExecReportForm;   // shows the form modally
    std::function<void(bool)> SetFpuCheck;    // the frame's FpuCheckOn
    // Runs a dialog of another folder by name (the frame's registry); returns the modal result.
    std::function<int(const QString &, QVariantMap &)> RunNamedDialog;
    int LastJobResult = 0;                    // the report form's result of the last job (0: none ran)

    // --- Controls (public for the tests and the report forms' captions) ---
    QTabBar *TabSetGroup = nullptr;
    QListWidget *ListBoxReport = nullptr;
    platform::ds::DBCheckBox *DBCheckBoxPrev = nullptr, *DBCheckBoxPdf = nullptr, *DBCheckBoxExcel = nullptr,
                             *DBCheckBoxLigg = nullptr, *DBCheckBoxSkugg = nullptr, *DBCheckBoxPrePage = nullptr;
    platform::ds::DBComboBox *cboTypsn = nullptr, *cboKolMarg = nullptr;
    QLabel *lblTypsn = nullptr, *lblKolMarg = nullptr;
    QGroupBox *GroupBoxUrval = nullptr, *gbxUrvalComboBox = nullptr, *gbxSort = nullptr, *gbxSortFiller = nullptr,
              *gbxFodermedel = nullptr, *gbxGrundAlt = nullptr, *gbxSkrivUt = nullptr;
    std::array<QLabel *, 5> LabelSel{};
    std::array<QLineEdit *, 5> EditLow{}, EditHigh{};
    QLabel *lblUrvalComboBox = nullptr, *lblUrvalEdit = nullptr, *lblFran = nullptr, *lblTill = nullptr;
    QComboBox *cboUrval = nullptr;
    QCheckBox *chkUrval = nullptr;
    QLineEdit *edtUrvalLow = nullptr, *edtUrvalHigh = nullptr;
    QListWidget *ListBoxSort = nullptr;
    QCheckBox *chkConcentrate = nullptr, *chkForage = nullptr;
    QLabel *lblFeedAlternative = nullptr;
    QComboBox *cboFeedAlternative = nullptr;
    QRadioButton *rbAntalKor = nullptr, *rbKgTotalt = nullptr;
    QLineEdit *edtAnkorg = nullptr, *edtVikgtotg = nullptr, *edtPcBlandg = nullptr;
    QCheckBox *chkBlandPr = nullptr, *chkPrOnlyG = nullptr, *chkNewPpAlt = nullptr;
    QPushButton *OKBtn = nullptr, *CloseBtn = nullptr, *HelpBtn = nullptr, *ColBtn = nullptr, *RowBtn = nullptr,
                *VillkBtn = nullptr, *bbnPrePageInst = nullptr, *bbnPrePageMemo = nullptr;

    platform::ds::SqlTable &RappIns() { return *rappIns_; }
    platform::ds::SqlTable &BesVar() { return *besVar_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void buildControls();
    bool tabKey(QKeyEvent *event);
    void SetupUrvalRow(int row, const QString &caption, int maxLength, quint8 kind);
    void clearUrvalEdits();
    void FillMixtureList();
    void FillObjectList(const QString &sql, const std::function<QString(const class QSqlQuery &)> &text);
    void chooseRemembered(const QString &key);
    void FillFeedAlternatives();
    void showBoxes(bool urval, bool object, bool sort, bool filler, bool feeds, bool recipe);
    QString besVarKey() const;
    void postPending();
    void runJob();
    int runForm(TReportForm &form);
    QVariantMap besVarValues() const;

    TGlobals &globals_;
    platform::sql::Connection &herd_;
    shell::TMainForm *frame_;
    std::unique_ptr<platform::ds::ClientDataSet> mixtures_;
    std::unique_ptr<platform::ds::SqlTable> besVar_, rappIns_;
    std::unique_ptr<platform::ds::DataSource> rappInsSource_;
    std::array<int, 5> urvalMaxLength_{};
    std::array<QString, 5> urvalCaption_{};
    QList<int> sortKeyIndexes_;
    QList<int> feedAlternativeIds_;
    QStringList columnCatalogue_;
    QList<int> selectedColumns_;
    bool recipeFound_ = false;
    bool filling_ = false;
};
