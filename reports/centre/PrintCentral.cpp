/*
 * Runs the print centre dialog: the user picks a report group on the bottom tabs, a report in the
 * list and a selection, and the job is built and printed from there. A tab change empties the
 * dialog to a state with no report, and a click on a report moves the settings table to that
 * report's row and sets up the boxes it uses. The bound controls, the sort list and the job all
 * read that current row, so a report has to be chosen before they mean anything. Pressing print
 * settles pending edits, completes the selection bounds, gathers everything into one choices
 * object, runs the report form made from it and hands the result to the output step.
 */
#include "reports/centre/PrintCentral.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/FormatSettings.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/report/PreviewForm.h"
#include "platform/sql/Connection.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/WaitCursor.h"
#include "registers/SelNFPar.h"
#include "reports/PReport.h"
#include "reports/ReportSettings.h"
#include "reports/centre/AnvInst.h"
#include "reports/centre/ListDlgs.h"
#include "reports/centre/Memo.h"
#include "reports/centre/PrintDef.h"
#include "reports/centre/PrintJob.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

using namespace platform::ds;
using namespace Qt::StringLiterals;
using namespace platform::ui;

// These three arrays and the tab captions are parallel and indexed by tab position, not by group
// number. Tab 1, for example, is group 8 with 4 reports and help context 960, and tab 3 is group 7
// with 3 reports and help context 510. A new tab needs an entry at the same place in each of them.
const std::array<int, TPrintCentralDlg::kGroupCount> TPrintCentralDlg::GroupIds = {0, 8, 2, 7, 9, 10};
const std::array<int, TPrintCentralDlg::kGroupCount> TPrintCentralDlg::ReportCounts = {6, 4, 1, 3, 1, 1};
const std::array<int, TPrintCentralDlg::kGroupCount> TPrintCentralDlg::HelpContexts = {147, 960, 153, 510, 1300, 2530};

namespace {

// One tab is made for each caption, so the list must keep the length and order of GroupIds. A
// caption too many would give a tab index beyond the ends of the arrays above.
const QStringList kTabCaptions = {u"Fodermedel"_s, u"Quelmiralistor"_s, u"Besättningsuppgifter"_s, u"Ungdjur"_s,
                                  u"Endagars utfodringskontroll"_s, u"Foderbudget"_s};

// Takes either a real date or a text of the form yyyy-MM-dd. A null or unreadable value gives an
// empty string, so the list lines built from it simply lack that date.
QString ShortDate(const QVariant &v)
{
    const QDate d = v.toDate().isValid() ? v.toDate() : QDate::fromString(v.toString(), u"yyyy-MM-dd"_s);
    return d.isValid() ? FormatDateTime(FormatSettings().ShortDateFormat, d) : QString();
}

// Both ends are included: Items(10, 20) gives eleven entries, "10" to "20". A start above the end
// gives an empty list.
QStringList Items(int from, int to)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << QString::number(i);
    return items;
}

// The bound boxes and combos follow their data link's editing state, so
// they are switched through their read-only flag.
void SetControlEnabled(QWidget *w, bool on)
{
    // The callers pass mixed lists of bound controls and plain labels. A label is no FieldControl,
    // so the cast gives null and it is enabled or greyed in the ordinary way.
    if (auto *bound = dynamic_cast<FieldControl *>(w))
        bound->SetReadOnly(!on);
    else
        w->setEnabled(on);
}

// Tells which reports print one chosen object: groups 7, 8, 9 and 10 whole, and in group 0 just
// reports 4 and 5. Group 2 and the feedstuff lists 0 to 3 run without one.
bool NeedsObject(int group, int report)
{
    return group == 7 || group == 8 || group == 9 || group == 10 || (group == 0 && (report == 4 || report == 5));
}

} // namespace

// The order of the steps matters: the controls exist before the event filter and the field
// bindings are put on them, and the tables are open before their fields are looked up. Both
// mixtures and frame may be null; the dialog then works with an empty mixture list and without the
// calls to the frame.
TPrintCentralDlg::TPrintCentralDlg(TGlobals &globals, platform::sql::Connection &herd, ClientDataSet *mixtures,
                                   shell::TMainForm *frame, QWidget *parent)
    : QDialog(parent), globals_(globals), herd_(herd), frame_(frame)
{
    setWindowTitle(u"Utskriftscentral"_s);
    setProperty("helpContext", 11);
    platform::ui::WaitCursor wait;
    // One file name serves the whole dialog: runJob passes it to the output step and the preview
    // window opens the same file.
    ReportFile = globals.DataPath() + u"/RPFIL.RPT"_s;
    PrinterValid = [] { return !QPrinterInfo::defaultPrinter().isNull(); };
    ExecReportForm = [](TReportForm &f) { return shell::ExecDialog(f); };
    SetFpuCheck = [this](bool on) {
        if (frame_)
            frame_->FpuCheckOn = on;
    };
    // The result is 0 when there is no frame or when no window is registered under the name, and
    // the dialog is then not run. The map is passed by reference, so the called dialog works on
    // the caller's own values.
    RunNamedDialog = [this](const QString &name, QVariantMap &io) {
        if (!frame_ || !shell::IsWindowRegistered(name))
            return 0;
        return frame_->RunDialog(name, io);
    };
    OutputUi.askPdfFileName = [this] {
        QFileDialog dlg(this, u"Spara PDF-fil som"_s);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(u"pdf"_s);
        dlg.setNameFilter(u"Adobe Acrobat (PDF) (*.pdf)"_s);
        // An empty string means that no file name was given, whether the user cancelled or
        // accepted without a file.
        return shell::ExecDialog(dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
    OutputUi.openFile = [](const QString &file) {
        // without a viewer for it the user is still told where the PDF is
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            platform::ui::MessageDlg(u"Acrobat reader fil skapad med namnet: "_s + file, mtInformation, msgButton(mbOK));
    };
    OutputUi.showInfo = [](const QString &text) { platform::ui::MessageDlg(text, mtInformation, msgButton(mbOK)); };
    OutputUi.showPreview = [this] {
        TGlobalsReportSettings settings(globals_);
        platform::report::TPreviewForm preview(ReportFile, settings, this);
        shell::ExecDialog(preview);
    };

    buildControls();
    // The filter is put on the child widgets that exist at this moment, at any depth. It therefore
    // has to come after buildControls, and a widget made later would not pass Ctrl+Tab on to
    // tabKey.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    besVar_ = std::make_unique<SqlTable>(herd.database(), u"rv_besvar"_s);
    besVar_->Open();
    rappIns_ = std::make_unique<SqlTable>(herd.database(), u"rv_rappins"_s);
    // A report's settings row is found by the pair of group and report number. ListBoxReportClick
    // locates on the same two fields, and the data source carries the row it finds to the bound
    // controls.
    rappIns_->SetIndexFieldNames(u"IDGROUP;IDREPORT"_s);
    rappIns_->Open();
    rappInsSource_ = std::make_unique<DataSource>(rappIns_.get());
    const std::array<std::pair<FieldControl *, QString>, 8> bound = {{{DBCheckBoxPrev, u"LGRANSKA"_s},
                                                                      {DBCheckBoxPdf, u"LPDF"_s},
                                                                      {DBCheckBoxExcel, u"LEXCEL"_s},
                                                                      {DBCheckBoxLigg, u"LLIGGANDE"_s},
                                                                      {DBCheckBoxSkugg, u"LSKUGGA"_s},
                                                                      {DBCheckBoxPrePage, u"LPREPAGE"_s},
                                                                      {cboTypsn, u"KDTYPSN"_s},
                                                                      {cboKolMarg, u"KDKOLMARG"_s}}};
    for (const auto &[control, field] : bound) {
        control->SetDataSource(rappInsSource_.get());
        control->SetDataField(field);
    }
    // The limits match the entries that buildControls puts in the two combos, 10 to 20 for the
    // font size and 1 to 20 for the column spacing. Change a range in both places together.
    rappIns_->FieldByName(u"KDTYPSN"_s).SetMinValue(10);
    rappIns_->FieldByName(u"KDTYPSN"_s).SetMaxValue(20);
    rappIns_->FieldByName(u"KDKOLMARG"_s).SetMinValue(1);
    rappIns_->FieldByName(u"KDKOLMARG"_s).SetMaxValue(20);

    // The dialog walks and re-sorts the mixtures through an object of its own, not through the one
    // the caller passed. With a null or closed data set mixtures_ stays null, which
    // FillMixtureList and SelectedMixtureFormattedId both test for.
    if (mixtures && mixtures->Active()) {
        mixtures_ = std::make_unique<ClientDataSet>();
        mixtures_->CloneCursor(*mixtures, false, false);
        mixtures_->SetIndexFieldNames(u"FeedStuffID"_s);
    }
    // The tab bar already made its first tab current when the tabs were added, so this call sends
    // no change signal. The list is therefore filled by hand on the next line.
    TabSetGroup->setCurrentIndex(0);
    FillReportList();
}

// The table and its data source are members and are destroyed before the base class deletes the
// child widgets. Without this loop the bound controls would for a while point at a data source
// that is gone.
TPrintCentralDlg::~TPrintCentralDlg()
{
    // The controls let go of the table before it goes.
    for (FieldControl *c : std::initializer_list<FieldControl *>{DBCheckBoxPrev, DBCheckBoxPdf, DBCheckBoxExcel, DBCheckBoxLigg,
                                                                 DBCheckBoxSkugg, DBCheckBoxPrePage, cboTypsn, cboKolMarg})
        c->SetDataSource(nullptr);
}

// Creates the boxes for all the report groups once; showBoxes later decides which are visible.
// Nothing is bound to a field here, since the tables are not open yet; the constructor does that
// afterwards.
void TPrintCentralDlg::buildControls()
{
    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    main->addLayout(top, 1);

    // "Rapport": the list and the options
    auto *gbxReport = new QGroupBox(u"Rapport"_s, this);
    auto *rl = new QVBoxLayout(gbxReport);
    ListBoxReport = new QListWidget(gbxReport);
    ListBoxReport->setMinimumWidth(280);
    rl->addWidget(ListBoxReport, 1);
    auto makeBox = [&](const QString &caption) {
        auto *b = new DBCheckBox(gbxReport);
        b->setText(caption);
        rl->addWidget(b);
        return b;
    };
    DBCheckBoxPrev = makeBox(u"&Förhandsgranska"_s);
    DBCheckBoxPdf = makeBox(u"Skapa &PDF-fil"_s);
    DBCheckBoxExcel = makeBox(u"Skapa E&xcelfil"_s);
    DBCheckBoxLigg = makeBox(u"&Liggande utskrift"_s);
    DBCheckBoxSkugg = makeBox(u"Skugg&ning varannan rad"_s);
    DBCheckBoxPrePage = makeBox(u"Skriv f&örsättsblad"_s);
    auto *sizes = new QGridLayout;
    lblTypsn = new QLabel(u"&Teckenstorlek:"_s, gbxReport);
    cboTypsn = new DBComboBox(gbxReport);
    cboTypsn->addItems(Items(10, 20));
    lblTypsn->setBuddy(cboTypsn);
    lblKolMarg = new QLabel(u"K&olumnavstånd:"_s, gbxReport);
    cboKolMarg = new DBComboBox(gbxReport);
    cboKolMarg->addItems(Items(1, 20));
    lblKolMarg->setBuddy(cboKolMarg);
    sizes->addWidget(lblTypsn, 0, 0);
    sizes->addWidget(cboTypsn, 0, 1);
    sizes->addWidget(lblKolMarg, 1, 0);
    sizes->addWidget(cboKolMarg, 1, 1);
    rl->addLayout(sizes);
    auto *cover = new QHBoxLayout;
    bbnPrePageInst = new QPushButton(u"Inst&ällningar..."_s, gbxReport);
    bbnPrePageMemo = new QPushButton(u"Ante&ckning..."_s, gbxReport);
    cover->addWidget(bbnPrePageInst);
    cover->addWidget(bbnPrePageMemo);
    rl->addLayout(cover);
    top->addWidget(gbxReport);

    auto *right = new QVBoxLayout;
    top->addLayout(right, 1);

    // "Urval" with five rows
    GroupBoxUrval = new QGroupBox(u"Urval"_s, this);
    auto *ul = new QGridLayout(GroupBoxUrval);
    ul->addWidget(new QLabel(u"Från:"_s, GroupBoxUrval), 0, 1);
    ul->addWidget(new QLabel(u"Till:"_s, GroupBoxUrval), 0, 2);
    for (int i = 0; i < 5; ++i) {
        LabelSel[i] = new QLabel(GroupBoxUrval);
        EditLow[i] = new QLineEdit(GroupBoxUrval);
        EditHigh[i] = new QLineEdit(GroupBoxUrval);
        ul->addWidget(LabelSel[i], i + 1, 0);
        ul->addWidget(EditLow[i], i + 1, 1);
        ul->addWidget(EditHigh[i], i + 1, 2);
        // Index 2 is the name row, which keeps the case as typed; the other rows turn to capitals.
        // The signal comes from typing and not from setText, so the handler does not call itself.
        // setText moves the cursor to the end, hence the saved position: a "b" typed between "A"
        // and "C" leaves "ABC" with the cursor still at 2.
        if (i != 2) {
            for (QLineEdit *e : {EditLow[i], EditHigh[i]})
                connect(e, &QLineEdit::textEdited, e, [e] {
                    const int pos = e->cursorPosition();
                    e->setText(e->text().toUpper());
                    e->setCursorPosition(pos);
                });
        }
        // The arrays count rows from 0 and the exit methods from 1, so row index 0 becomes
        // EditLowExit(1). The signal comes when the box loses the focus or Enter is pressed.
        connect(EditLow[i], &QLineEdit::editingFinished, this, [this, i] { EditLowExit(i + 1); });
        connect(EditHigh[i], &QLineEdit::editingFinished, this, [this, i] { EditHighExit(i + 1); });
    }
    right->addWidget(GroupBoxUrval);

    // The object box
    gbxUrvalComboBox = new QGroupBox(u"Urval"_s, this);
    auto *ol = new QGridLayout(gbxUrvalComboBox);
    lblUrvalComboBox = new QLabel(gbxUrvalComboBox);
    cboUrval = new QComboBox(gbxUrvalComboBox);
    cboUrval->setMinimumWidth(260);
    lblUrvalComboBox->setBuddy(cboUrval);
    chkUrval = new QCheckBox(gbxUrvalComboBox);
    lblUrvalEdit = new QLabel(gbxUrvalComboBox);
    lblFran = new QLabel(u"Från:"_s, gbxUrvalComboBox);
    lblTill = new QLabel(u"Till:"_s, gbxUrvalComboBox);
    edtUrvalLow = new QLineEdit(gbxUrvalComboBox);
    edtUrvalHigh = new QLineEdit(gbxUrvalComboBox);
    ol->addWidget(lblUrvalComboBox, 0, 0, 1, 3);
    ol->addWidget(cboUrval, 1, 0, 1, 3);
    ol->addWidget(chkUrval, 2, 0, 1, 3);
    ol->addWidget(lblFran, 3, 1);
    ol->addWidget(lblTill, 3, 2);
    ol->addWidget(lblUrvalEdit, 4, 0);
    ol->addWidget(edtUrvalLow, 4, 1);
    ol->addWidget(edtUrvalHigh, 4, 2);
    // This signal comes when the user picks an entry, not when the code sets the index. Filling
    // the list or restoring the remembered object therefore writes nothing to the database, and
    // SelectObject has to call the handler itself.
    connect(cboUrval, &QComboBox::activated, this, [this] { cboUrvalCloseUp(); });
    connect(chkUrval, &QCheckBox::clicked, this, [this] { chkUrvalClick(); });
    connect(edtUrvalLow, &QLineEdit::editingFinished, this, [this] { edtUrvalLowExit(); });
    connect(edtUrvalHigh, &QLineEdit::editingFinished, this, [this] { edtUrvalHighExit(); });
    right->addWidget(gbxUrvalComboBox);

    // Recipe boxes
    gbxGrundAlt = new QGroupBox(u"Grundalternativ"_s, this);
    auto *gl = new QGridLayout(gbxGrundAlt);
    gl->addWidget(new QLabel(u"Blandning för:"_s, gbxGrundAlt), 0, 0, 1, 2);
    rbAntalKor = new QRadioButton(u"Antal kor:"_s, gbxGrundAlt);
    rbKgTotalt = new QRadioButton(u"Kg totalt:"_s, gbxGrundAlt);
    chkBlandPr = new QCheckBox(u"Blandningsprocent:"_s, gbxGrundAlt);
    edtAnkorg = new QLineEdit(gbxGrundAlt);
    // The validators limit what can be typed: up to 9999 cows, 99999 kg and 200 percent. A box may
    // still be left empty, and StoreRecipeOptions then stores null for it.
    edtAnkorg->setValidator(new QIntValidator(0, 9999, edtAnkorg));
    edtVikgtotg = new QLineEdit(gbxGrundAlt);
    edtVikgtotg->setValidator(new QIntValidator(0, 99999, edtVikgtotg));
    edtPcBlandg = new QLineEdit(gbxGrundAlt);
    edtPcBlandg->setValidator(new QIntValidator(0, 200, edtPcBlandg));
    gl->addWidget(rbAntalKor, 1, 0);
    gl->addWidget(edtAnkorg, 1, 1);
    gl->addWidget(rbKgTotalt, 2, 0);
    gl->addWidget(edtVikgtotg, 2, 1);
    gl->addWidget(chkBlandPr, 3, 0);
    gl->addWidget(edtPcBlandg, 3, 1);
    // These signals come from the user's clicks. When ShowRecipeOptions sets the buttons from
    // stored values it calls GrundAltClick at its end to bring the number boxes into step.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{rbAntalKor, rbKgTotalt, chkBlandPr})
        connect(b, &QAbstractButton::clicked, this, [this] { GrundAltClick(); });
    right->addWidget(gbxGrundAlt);
    gbxSkrivUt = new QGroupBox(u"Skriv ut"_s, this);
    auto *sl = new QVBoxLayout(gbxSkrivUt);
    chkPrOnlyG = new QCheckBox(u"Endast &grundalternativ"_s, gbxSkrivUt);
    chkNewPpAlt = new QCheckBox(u"N&y sida per utskriftsalternativ (Villkor...)"_s, gbxSkrivUt);
    sl->addWidget(chkPrOnlyG);
    sl->addWidget(chkNewPpAlt);
    right->addWidget(gbxSkrivUt);

    // "Sortering" and its filler
    gbxSort = new QGroupBox(u"Sortering"_s, this);
    auto *sortl = new QVBoxLayout(gbxSort);
    ListBoxSort = new QListWidget(gbxSort);
    ListBoxSort->setMaximumHeight(90);
    sortl->addWidget(ListBoxSort);
    connect(ListBoxSort, &QListWidget::itemClicked, this, [this] { ListBoxSortClick(); });
    right->addWidget(gbxSort);
    gbxSortFiller = new QGroupBox(this);
    gbxSortFiller->setFlat(true);
    right->addWidget(gbxSortFiller);

    // "Fodermedel"
    gbxFodermedel = new QGroupBox(u"Fodermedel"_s, this);
    auto *fl = new QGridLayout(gbxFodermedel);
    chkConcentrate = new QCheckBox(u"K&raftfoder"_s, gbxFodermedel);
    chkForage = new QCheckBox(u"&Grovfoder"_s, gbxFodermedel);
    chkConcentrate->setChecked(true);
    chkForage->setChecked(true);
    lblFeedAlternative = new QLabel(u"Fode&rstatsalternativ:"_s, gbxFodermedel);
    cboFeedAlternative = new QComboBox(gbxFodermedel);
    lblFeedAlternative->setBuddy(cboFeedAlternative);
    fl->addWidget(chkConcentrate, 0, 0);
    fl->addWidget(chkForage, 0, 1);
    fl->addWidget(lblFeedAlternative, 1, 0);
    fl->addWidget(cboFeedAlternative, 1, 1);
    connect(chkConcentrate, &QCheckBox::clicked, this, [this] { FilterClick(); });
    connect(chkForage, &QCheckBox::clicked, this, [this] { FilterClick(); });
    connect(cboFeedAlternative, &QComboBox::activated, this, [this] { FilterClick(); });
    right->addWidget(gbxFodermedel);
    right->addStretch(1);

    // Buttons
    auto *buttons = new QHBoxLayout;
    OKBtn = new QPushButton(u"Skriv &ut"_s, this);
    OKBtn->setDefault(true);
    OKBtn->setEnabled(false);
    CloseBtn = new QPushButton(u"&Stäng"_s, this);
    HelpBtn = new QPushButton(u"&Hjälp"_s, this);
    ColBtn = new QPushButton(u"&Kolumner..."_s, this);
    RowBtn = new QPushButton(u"Ra&der.."_s, this);
    VillkBtn = new QPushButton(u"&Villkor..."_s, this);
    for (QPushButton *b : {ColBtn, RowBtn, VillkBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton *b : {OKBtn, CloseBtn, HelpBtn})
        buttons->addWidget(b);
    main->addLayout(buttons);

    TabSetGroup = new QTabBar(this);
    TabSetGroup->setShape(QTabBar::RoundedSouth);
    TabSetGroup->setUsesScrollButtons(false);
    TabSetGroup->setElideMode(Qt::ElideNone);
    TabSetGroup->setExpanding(false);
    for (const QString &c : kTabCaptions)
        TabSetGroup->addTab(c);
    main->addWidget(TabSetGroup);
    resize(820, 560);

    // Connected after the tabs are added, so making the first tab current does not run
    // FillReportList in the middle of the building.
    connect(TabSetGroup, &QTabBar::currentChanged, this, [this](int tab) { TabSetGroupClick(tab); });
    connect(ListBoxReport, &QListWidget::itemClicked, this, [this] { ListBoxReportClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Goes through reject and so through done, where edits not yet written are posted.
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { platform::ui::showHelpContext(property("helpContext").toInt()); });
    connect(ColBtn, &QPushButton::clicked, this, [this] { ColBtnClick(); });
    connect(RowBtn, &QPushButton::clicked, this, [this] { RowBtnClick(); });
    connect(VillkBtn, &QPushButton::clicked, this, [this] { VillkDefBtnClick(); });
    // The toggled signal is used instead of clicked because the box also changes when the settings
    // table moves to another report's row, and the two cover page buttons must follow then too.
    connect(DBCheckBoxPrePage, &QCheckBox::toggled, this, [this] { DBCheckBoxPrePageClick(); });
    connect(bbnPrePageInst, &QPushButton::clicked, this, [this] { bbnPrePageInstClick(); });
    connect(bbnPrePageMemo, &QPushButton::clicked, this, [this] { bbnPrePageMemoClick(); });
}

// --- Preselection ------------------------------------------------------------

void TPrintCentralDlg::SelectGroup(int groupId)
{
    for (int t = 0; t < kGroupCount; ++t)
        if (GroupIds[t] == groupId) {
            if (TabSetGroup->currentIndex() == t)
                FillReportList();
            else
                TabSetGroup->setCurrentIndex(t);
            return;
        }
}

// Setting the row from code sends no click signal, so the click handler is called by hand. With -1
// no report is current and the handler returns at once.
void TPrintCentralDlg::SelectReport(int index)
{
    ListBoxReport->setCurrentRow(index);
    ListBoxReportClick();
}

// Works on the list that ListBoxReportClick filled, so a report must be selected first. The
// close-up handler is called as for a user's choice, which also makes the object the remembered
// one for groups 7 to 10. An id that is not in the list changes nothing.
void TPrintCentralDlg::SelectObject(int id)
{
    for (int i = 0; i < cboUrval->count(); ++i)
        if (cboUrval->itemData(i).toInt() == id) {
            cboUrval->setCurrentIndex(i);
            cboUrvalCloseUp();
            return;
        }
}

// The tab index is -1 when no tab is current; it is raised to 0 here so that the array is not read
// before its start.
int TPrintCentralDlg::GroupId() const { return GroupIds[std::max(0, TabSetGroup->currentIndex())]; }

// The row in the list is the report number itself, because FillReportList adds the titles in
// number order. It is -1 while no report is chosen.
int TPrintCentralDlg::ReportId() const { return ListBoxReport->currentRow(); }

int TPrintCentralDlg::SelectedObjectId() const
{
    return cboUrval->currentIndex() >= 0 ? cboUrval->currentData().toInt() : -1;
}

// The combo carries the numeric id, while the recipe table and the job use the formatted one; the
// lookup goes from the first to the second. An empty string comes back when nothing is chosen,
// when there are no mixtures or when the field is null, and the callers treat it as no mixture.
QString TPrintCentralDlg::SelectedMixtureFormattedId() const
{
    const int id = SelectedObjectId();
    if (id < 0 || !mixtures_)
        return QString();
    const QVariant v = mixtures_->Lookup(u"FeedStuffID"_s, id, u"FormattedFeedStuffID"_s);
    return v.isNull() ? QString() : v.toString();
}

// --- Tabs and reports ------------------------------------------------------

void TPrintCentralDlg::TabSetGroupClick(int) { FillReportList(); }

void TPrintCentralDlg::showBoxes(bool urval, bool object, bool sort, bool filler, bool feeds, bool recipe)
{
    GroupBoxUrval->setVisible(urval);
    gbxUrvalComboBox->setVisible(object);
    gbxSort->setVisible(sort);
    gbxSortFiller->setVisible(filler);
    gbxFodermedel->setVisible(feeds);
    gbxGrundAlt->setVisible(recipe);
    gbxSkrivUt->setVisible(recipe);
}

// Rows count from 1. An empty caption marks an unused row and greys its two boxes. A maxLength of
// 0 means no limit and becomes 32767 in the edit, which CompleteUrval turns back into 0. Row 1
// also sets the limit on the pair of boxes in the object group, because that pair fills the same
// bound.
void TPrintCentralDlg::SetupUrvalRow(int row, const QString &caption, int maxLength, quint8 kind)
{
    TUrvalRow &r = Urval[row - 1];
    r.Kind = kind;
    r.Low.Kind = r.High.Kind = kind;
    urvalMaxLength_[row - 1] = maxLength;
    urvalCaption_[row - 1] = caption;
    EditLow[row - 1]->setMaxLength(maxLength > 0 ? maxLength : 32767);
    EditHigh[row - 1]->setMaxLength(maxLength > 0 ? maxLength : 32767);
    LabelSel[row - 1]->setText(caption);
    EditLow[row - 1]->setEnabled(!caption.isEmpty());
    EditHigh[row - 1]->setEnabled(!caption.isEmpty());
    if (row == 1) {
        edtUrvalLow->setMaxLength(maxLength > 0 ? maxLength : 32767);
        edtUrvalHigh->setMaxLength(maxLength > 0 ? maxLength : 32767);
    }
}

void TPrintCentralDlg::clearUrvalEdits()
{
    for (int i = 0; i < 5; ++i) {
        EditLow[i]->clear();
        EditHigh[i]->clear();
    }
    edtUrvalLow->clear();
    edtUrvalHigh->clear();
}

// Puts the dialog into its state without a report: titles for the current tab, no visible
// selection boxes, cleared bounds and locked options. It does not move the settings table;
// ListBoxReportClick settles and moves that when a report is clicked.
void TPrintCentralDlg::FillReportList()
{
    filling_ = true;
    ListBoxReport->clear();
    showBoxes(false, false, false, false, false, false);
    ColBtn->setEnabled(false);
    RowBtn->setEnabled(false);
    VillkBtn->setEnabled(false);
    const int tab = std::max(0, TabSetGroup->currentIndex());
    setProperty("helpContext", HelpContexts[tab]);
    for (int i = 0; i < ReportCounts[tab]; ++i) {
        QString title;
        ReportTitle(GroupIds[tab], i, title);
        ListBoxReport->addItem(title);
    }
    ListBoxReport->setCurrentRow(-1);
    for (int row = 1; row <= 5; ++row)
        SetupUrvalRow(row, QString(), 0, ukNumber);
    clearUrvalEdits();
    ListBoxSort->clear();
    OKBtn->setEnabled(false);
    // The bound controls become read-only, while the two labels are greyed. Locking the cover page
    // box need not change its tick, so no toggled signal can be relied on and its two buttons are
    // switched off separately below.
    for (QWidget *w : std::initializer_list<QWidget *>{DBCheckBoxPrev, DBCheckBoxPdf, DBCheckBoxExcel, DBCheckBoxLigg,
                                                       DBCheckBoxSkugg, DBCheckBoxPrePage, cboTypsn, cboKolMarg, lblTypsn,
                                                       lblKolMarg})
        SetControlEnabled(w, false);
    bbnPrePageInst->setEnabled(false);
    bbnPrePageMemo->setEnabled(false);
    filling_ = false;
}

// Sets the dialog up for the clicked report. The settings row comes first, because the options and
// the sort list read it; then the common parts are hidden and each group shows what it needs; last
// come the conditions that can forbid printing.
void TPrintCentralDlg::ListBoxReportClick()
{
    const int group = GroupId();
    const int report = ReportId();
    if (report < 0)
        return;
    // Enabled provisionally. From here on the method and the fill methods it calls only switch the
    // button off, so the order of those checks does not matter.
    OKBtn->setEnabled(true);
    ColBtn->setEnabled(true);
    // A pending edit belongs to the report chosen before, so it is settled before the table moves
    // to another row. If the new report has no row yet, one is added with just its two key fields
    // set; JobChoices reads a null option as false or 0.
    rappIns_->CheckBrowseMode();
    if (!rappIns_->Locate(u"IDGROUP;IDREPORT"_s, QVariantList{group, report})) {
        rappIns_->Append();
        rappIns_->FieldByName(u"IDGROUP"_s).SetAsInteger(group);
        rappIns_->FieldByName(u"IDREPORT"_s).SetAsInteger(report);
        rappIns_->Post();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{DBCheckBoxPrev, DBCheckBoxPdf, DBCheckBoxSkugg, DBCheckBoxPrePage,
                                                       DBCheckBoxLigg, lblTypsn, cboTypsn})
        SetControlEnabled(w, true);
    // The Excel box is locked for each report, whatever its stored value, and JobChoices does not
    // read that field.
    SetControlEnabled(DBCheckBoxExcel, false);
    const bool margin = !(group == 2 && report == 0);
    lblKolMarg->setEnabled(margin);
    SetControlEnabled(cboKolMarg, margin);
    // Called directly because the box may have the same tick on the new row as on the old one. No
    // toggled signal comes then, though the box has just been unlocked and its buttons must
    // follow.
    DBCheckBoxPrePageClick();

    chkUrval->hide();
    lblUrvalEdit->hide();
    lblFran->hide();
    lblTill->hide();
    edtUrvalLow->hide();
    edtUrvalHigh->hide();
    clearUrvalEdits();

    switch (group) {
    case 0:
        // Reports 0 to 3 select by the rows of low and high bounds. The feed alternative is hidden
        // before FodTabSelect runs, since that method shows it again for reports 2 and 3; in the
        // other order it would stay hidden for them.
        if (report <= 3) {
            cboFeedAlternative->hide();
            lblFeedAlternative->hide();
            showBoxes(true, false, true, false, true, false);
            FodTabSelect();
        } else if (report == 4) {
            SetControlEnabled(DBCheckBoxSkugg, false);
            FillMixtureList();
            lblUrvalComboBox->setText(u"Fod&ermedel:"_s);
            showBoxes(false, true, true, false, false, false);
            FodTabSelect();
        } else {
            SetControlEnabled(DBCheckBoxSkugg, false);
            FillMixtureList();
            // The options shown are those of the chosen mixture, so the list has to be filled
            // first. The check box for a new page per alternative is greyed at the end and is
            // enabled when the user picks a mixture in the combo.
            ShowRecipeOptions();
            lblUrvalComboBox->setText(u"Fod&ermedel:"_s);
            showBoxes(false, true, false, true, false, true);
            chkNewPpAlt->setEnabled(false);
        }
        // Overrides the general enabling above. The column button serves reports 1, 3, 4 and 5,
        // the same four that ColBtnClick has a mode for, and the row button serves reports 0 and
        // 2.
        ColBtn->setEnabled(report == 1 || report == 3 || report == 4 || report == 5);
        RowBtn->setEnabled(report == 0 || report == 2);
        VillkBtn->setEnabled(report == 5 && SelectedObjectId() >= 0);
        break;
    case 8:
        SetControlEnabled(DBCheckBoxSkugg, true);
        // The first column of the query must be the integer id, which FillObjectList keeps with
        // the line. The remembered object is looked up afterwards, because it is searched for
        // among the lines just added.
        FillObjectList(u"SELECT IDQLMST, BENAMN FROM rv_bestyp ORDER BY IDQLMST"_s,
                       [](const QSqlQuery &q) { return q.value(0).toString() + u' ' + q.value(1).toString(); });
        chooseRemembered(u"REPQLMNR"_s);
        chkUrval->setChecked(besVar_->FieldByName(u"REPQLMIP"_s).AsBoolean());
        chkUrval->setText(u"&Visa avkastningsnivåer med interpolerade givor"_s);
        chkUrval->show();
        VillkBtn->setEnabled(true);
        ColBtn->setEnabled(true);
        RowBtn->setEnabled(true);
        lblUrvalComboBox->setText(u"Fod&erstat:"_s);
        showBoxes(false, true, false, false, false, false);
        break;
    case 2:
        for (int row = 1; row <= 5; ++row)
            SetupUrvalRow(row, QString(), 0, ukNumber);
        showBoxes(false, false, false, false, false, false);
        ColBtn->setEnabled(false);
        VillkBtn->setEnabled(false);
        SetControlEnabled(DBCheckBoxSkugg, false);
        break;
    case 7:
        SetControlEnabled(DBCheckBoxSkugg, true);
        FillObjectList(u"SELECT IDUDFST, BENAMN FROM rv_besudf ORDER BY IDUDFST"_s,
                       [](const QSqlQuery &q) { return q.value(0).toString() + u' ' + q.value(1).toString(); });
        chooseRemembered(u"REPUDFNR"_s);
        VillkBtn->setEnabled(report != 2);
        ColBtn->setEnabled(true);
        lblUrvalComboBox->setText(u"Fod&erstat:"_s);
        showBoxes(false, true, false, false, false, false);
        // The growth interval is typed in the object group's own two boxes but stored as selection
        // row 1. SetupUrvalRow gives that row its number kind and a limit of 4 characters, and
        // runJob reads the same two boxes for this report.
        if (report == 2) {
            lblUrvalEdit->setText(u"Tillväxtintervall:"_s);
            for (QWidget *w : std::initializer_list<QWidget *>{lblUrvalEdit, lblFran, lblTill, edtUrvalLow, edtUrvalHigh})
                w->show();
            SetupUrvalRow(1, u"Tillväxtintervall:"_s, 4, ukNumber);
        }
        break;
    case 9:
        SetControlEnabled(DBCheckBoxSkugg, true);
        // The highest id comes first, so with no remembered object the check with the highest
        // number is chosen. The line reads "from - to name", or "from name" when the end date is
        // null or empty.
        FillObjectList(u"SELECT IDEFK, BENAMN, DAEFKFOM, DAEFKTOM FROM rv_besefk ORDER BY IDEFK DESC"_s, [](const QSqlQuery &q) {
            const QString from = ShortDate(q.value(2));
            if (!q.value(3).isNull() && !q.value(3).toString().isEmpty())
                return from + u" - "_s + ShortDate(q.value(3)) + u' ' + q.value(1).toString();
            return from + u' ' + q.value(1).toString();
        });
        chooseRemembered(u"REPEFKNR"_s);
        VillkBtn->setEnabled(false);
        ColBtn->setEnabled(false);
        lblUrvalComboBox->setText(u"&Endagars utfodringskontroll:"_s);
        showBoxes(false, true, false, false, false, false);
        break;
    case 10:
        SetControlEnabled(DBCheckBoxSkugg, true);
        FillObjectList(u"SELECT IDFB, BENAMN, DAFOM, DATOM FROM rv_besfb ORDER BY IDFB DESC"_s, [](const QSqlQuery &q) {
            return ShortDate(q.value(2)) + u" - "_s + ShortDate(q.value(3)) + u' ' + q.value(1).toString();
        });
        chooseRemembered(u"REPFBNR"_s);
        chkUrval->setChecked(besVar_->FieldByName(u"REPFBTS"_s).AsBoolean());
        chkUrval->setText(u"&Visa fodermedel med upp till 75% TS i kg TS%"_s);
        chkUrval->show();
        VillkBtn->setEnabled(false);
        ColBtn->setEnabled(false);
        lblUrvalComboBox->setText(u"&Foderbudget:"_s);
        showBoxes(false, true, false, false, false, false);
        break;
    default:
        break;
    }
    // A report that prints one object runs only while one is chosen, and only
    // a report that has a form prints at all.
    if (NeedsObject(group, report) && SelectedObjectId() < 0)
        OKBtn->setEnabled(false);
    if (!shell::IsReportFormRegistered(group, report))
        OKBtn->setEnabled(false);
}

// Sorts the mixtures by group, code and sequence number while they are listed, then sets the order
// on FeedStuffID back as the constructor had it. It also empties the feed filter. Report 4
// rebuilds that through FodTabSelect afterwards, while report 5 leaves it empty.
void TPrintCentralDlg::FillMixtureList()
{
    FeedFilter.clear();
    cboUrval->clear();
    if (mixtures_) {
        mixtures_->SetIndexFieldNames(u"FeedGroupID;FeedCode;SequenceNumber"_s);
        for (mixtures_->First(); !mixtures_->Eof(); mixtures_->Next()) {
            QString shortId;
            // A formatted id that cannot be shortened must not stop the list, so the full id is
            // shown for that line instead.
            try {
                shortId = ShortFeedStuffId(mixtures_->FieldByName(u"FormattedFeedStuffID"_s).AsString());
            } catch (...) {
                shortId = mixtures_->FieldByName(u"FormattedFeedStuffID"_s).AsString();
            }
            // The short id is padded to 10 characters and followed by a space, so names start at
            // the twelfth character. A longer id is not cut and just pushes its name to the right.
            // The item's data is the numeric id that SelectedObjectId returns.
            cboUrval->addItem(shortId.leftJustified(10, u' ') + u' ' + mixtures_->FieldByName(u"Name"_s).AsString(),
                              mixtures_->FieldByName(u"FeedStuffID"_s).AsInteger());
        }
        mixtures_->SetIndexFieldNames(u"FeedStuffID"_s);
    }
    cboUrval->setCurrentIndex(cboUrval->count() > 0 ? 0 : -1);
    if (cboUrval->count() == 0) {
        OKBtn->setEnabled(false);
        VillkBtn->setEnabled(false);
    }
}

// The text function gets the query standing on the current record and must only read from it, as
// the loop here does the stepping. The first object is chosen by default; an empty list gives
// index -1 and switches off printing and conditions.
void TPrintCentralDlg::FillObjectList(const QString &sql, const std::function<QString(const QSqlQuery &)> &text)
{
    cboUrval->clear();
    QSqlQuery q = herd_.query(sql);
    while (q.next())
        cboUrval->addItem(text(q), q.value(0).toInt());
    cboUrval->setCurrentIndex(cboUrval->count() > 0 ? 0 : -1);
    if (cboUrval->count() == 0) {
        OKBtn->setEnabled(false);
        VillkBtn->setEnabled(false);
    }
}

// A preset object wins over the remembered one. If the preset id is not in the list nothing is
// chosen, and printing is then switched off. A remembered id that is missing leaves the first line
// chosen instead: with ids 3, 5 and 9 in the list, a stored 5 gives index 1 and a stored 7 stays
// at index 0.
void TPrintCentralDlg::chooseRemembered(const QString &key)
{
    auto indexOf = [this](int id) {
        for (int i = 0; i < cboUrval->count(); ++i)
            if (cboUrval->itemData(i).toInt() == id)
                return i;
        return -1;
    };
    if (PresetObjectId > 0) {
        cboUrval->setCurrentIndex(indexOf(PresetObjectId));
        return;
    }
    // The remembered object is kept by its id: added or deleted objects
    // do not move it onto another one.
    const Field &f = besVar_->FieldByName(key);
    if (!f.IsNull()) {
        const int at = indexOf(f.AsInteger());
        if (at >= 0)
            cboUrval->setCurrentIndex(at);
    }
}

// Names the field that remembers the chosen object. Groups 0 and 2 have none; they get an empty
// string, and cboUrvalCloseUp then stores nothing.
QString TPrintCentralDlg::besVarKey() const
{
    switch (GroupId()) {
    case 8: return u"REPQLMNR"_s;
    case 7: return u"REPUDFNR"_s;
    case 9: return u"REPEFKNR"_s;
    case 10: return u"REPFBNR"_s;
    default: return QString();
    }
}

// For the feedstuff group a choice changes just the controls, and for the recipe report it also
// loads the mixture's stored options. For the other groups with a key the id is written at once to
// the herd settings row, where chooseRemembered finds it next time; no choice is stored as null.
void TPrintCentralDlg::cboUrvalCloseUp()
{
    const int group = GroupId();
    const bool chosen = cboUrval->currentIndex() >= 0;
    if (group == 0) {
        if (ReportId() == 5) {
            ShowRecipeOptions();
            gbxGrundAlt->setEnabled(chosen);
            gbxSkrivUt->setEnabled(chosen);
            VillkBtn->setEnabled(chosen);
            chkNewPpAlt->setEnabled(true);
        }
        OKBtn->setEnabled(chosen && shell::IsReportFormRegistered(group, ReportId()));
        return;
    }
    const QString key = besVarKey();
    if (key.isEmpty())
        return;
    besVar_->Edit();
    if (chosen)
        besVar_->FieldByName(key).SetAsInteger(SelectedObjectId());
    else
        besVar_->FieldByName(key).Clear();
    besVar_->Post();
    OKBtn->setEnabled(chosen && ReportId() >= 0 && shell::IsReportFormRegistered(group, ReportId()));
}

// The one check box stands for two settings: REPQLMIP in group 8 and REPFBTS in group 10.
// ListBoxReportClick sets its caption and state from the same fields, so the pairs must agree in
// both places.
void TPrintCentralDlg::chkUrvalClick()
{
    const QString key = GroupId() == 8 ? u"REPQLMIP"_s : GroupId() == 10 ? u"REPFBTS"_s : QString();
    if (key.isEmpty())
        return;
    besVar_->Edit();
    besVar_->FieldByName(key).SetAsBoolean(chkUrval->isChecked());
    besVar_->Post();
}

// --- Feedstuff reports -------------------------------------------------------

void TPrintCentralDlg::FodTabSelect()
{
    SetupUrvalRow(1, u"Fodermedelsgrp nr:"_s, 3, ukNumber);
    SetupUrvalRow(2, u"Kod nr:"_s, 4, ukNumber);
    SetupUrvalRow(3, u"Namn:"_s, 12, ukText);
    SetupUrvalRow(4, u"Fodermedelstyp nr:"_s, 2, ukNumber);
    QStringList captions;
    sortKeyIndexes_.clear();
    // Fills two lists that belong together: the captions shown and the key indexes behind them.
    // JobChoices later passes the indexes and the current line to SortFieldsOfItem, so the sort
    // list must not be reordered on its own.
    globals_.SortKeyCaptions(captions, sortKeyIndexes_,
                             {u"FormattedFeedStuffID"_s, u"Name;FormattedFeedStuffID"_s, u"FeedTypeId;FormattedFeedStuffID"_s});
    ListBoxSort->clear();
    ListBoxSort->addItems(captions);
    const Field &ord = rappIns_->FieldByName(u"KDORD"_s);
    // A stored line is used only while it lies within the list; null, negative or too large falls
    // back to the first line. With three captions a stored 2 is kept and a stored 5 becomes 0.
    const int line = !ord.IsNull() && ord.AsInteger() >= 0 && ord.AsInteger() < captions.size() ? ord.AsInteger() : 0;
    ListBoxSort->setCurrentRow(captions.isEmpty() ? -1 : line);
    const int report = ReportId();
    if (report <= 1) {
        // Draws the window at once, before the frame's call runs, instead of when control is back
        // in the event loop.
        repaint();
        if (frame_)
            frame_->EnsureNorForFeedStuffs();
    } else {
        FillFeedAlternatives();
        cboFeedAlternative->show();
        lblFeedAlternative->show();
    }
    // The two feed boxes keep their ticks from one report to the next, so the filter is built
    // again from them for the report just chosen.
    FilterClick();
}

void TPrintCentralDlg::FillFeedAlternatives()
{
    cboFeedAlternative->clear();
    feedAlternativeIds_.clear();
    cboFeedAlternative->addItem(u"Alla"_s);
    feedAlternativeIds_ << 0;
    QSqlQuery q = herd_.query(u"SELECT IDFSTGRP, BENAMN FROM rv_besfgrp WHERE IDPNR = ? ORDER BY IDFSTGRP"_s,
                              {PeriodAddMonths(globals_.IdPnr, 1)});
    while (q.next()) {
        cboFeedAlternative->addItem(q.value(0).toString() + u' ' + q.value(1).toString());
        feedAlternativeIds_ << q.value(0).toInt();
    }
    cboFeedAlternative->setCurrentIndex(0);
}

void TPrintCentralDlg::FilterClick()
{
    if (GroupId() != 0)
        return;
    FeedFilter = FeedKindFilter(chkConcentrate->isChecked(), chkForage->isChecked());
}

// Stores the line number in the report's own settings row, where FodTabSelect reads it back as the
// starting line.
void TPrintCentralDlg::ListBoxSortClick()
{
    rappIns_->Edit();
    rappIns_->FieldByName(u"KDORD"_s).SetAsInteger(ListBoxSort->currentRow());
    rappIns_->Post();
}

// --- Selection bounds --------------------------------------------------------

void TPrintCentralDlg::EditLowExit(int row)
{
    QString text = EditLow[row - 1]->text();
    Urval[row - 1].Low = ReadUrvalBound(Urval[row - 1].Kind, false, text, urvalMaxLength_[row - 1]);
    EditLow[row - 1]->setText(text);
}

void TPrintCentralDlg::EditHighExit(int row)
{
    QString text = EditHigh[row - 1]->text();
    Urval[row - 1].High = ReadUrvalBound(Urval[row - 1].Kind, true, text, urvalMaxLength_[row - 1]);
    EditHigh[row - 1]->setText(text);
}

// This pair and row 1 of the larger box both fill Urval[0], and the one read last wins. A job that
// uses this pair must therefore not run CompleteUrval after it.
void TPrintCentralDlg::edtUrvalLowExit()
{
    QString text = edtUrvalLow->text();
    Urval[0].Low = ReadUrvalBound(Urval[0].Kind, false, text, urvalMaxLength_[0]);
    edtUrvalLow->setText(text);
}

void TPrintCentralDlg::edtUrvalHighExit()
{
    QString text = edtUrvalHigh->text();
    Urval[0].High = ReadUrvalBound(Urval[0].Kind, true, text, urvalMaxLength_[0]);
    edtUrvalHigh->setText(text);
}

// Reads every row again before completing it, so the bounds match the boxes even if a box was
// filled or cleared by code without an exit event. The edit's length of 32767 stands for no limit
// and is passed on as 0.
void TPrintCentralDlg::CompleteUrval()
{
    for (int row = 1; row <= 5; ++row) {
        EditLowExit(row);
        EditHighExit(row);
        CompleteUrvalRow(Urval[row - 1], urvalCaption_[row - 1], EditLow[row - 1]->text(), EditHigh[row - 1]->text(),
                         EditHigh[row - 1]->maxLength() == 32767 ? 0 : EditHigh[row - 1]->maxLength());
    }
}

// --- The job -------------------------------------------------------------------

QVariantMap TPrintCentralDlg::besVarValues() const
{
    QVariantMap values;
    for (const Field *f : besVar_->Fields())
        values.insert(f->FieldName().toUpper(), f->Value());
    return values;
}

// Gathers the job from the current settings row and the controls. runJob has to complete the
// bounds and load the column catalogue and choices first, since they are copied as they stand.
TReportJobChoices TPrintCentralDlg::JobChoices()
{
    TReportJobChoices c;
    c.GroupId = GroupId();
    c.ReportId = ReportId();
    // Both small helpers accept a null field, as in a settings row just added: a flag is then
    // false and a number 0.
    auto flag = [this](const QString &name) {
        const Field &f = rappIns_->FieldByName(name);
        return !f.IsNull() && f.AsBoolean();
    };
    auto number = [this](const QString &name) {
        const Field &f = rappIns_->FieldByName(name);
        return f.IsNull() ? 0 : f.AsInteger();
    };
    c.CreatePdf = flag(u"LPDF"_s);
    c.Preview = flag(u"LGRANSKA"_s);
    c.Landscape = flag(u"LLIGGANDE"_s);
    c.Shade = flag(u"LSKUGGA"_s);
    c.PrePage = flag(u"LPREPAGE"_s);
    c.NotesRow = flag(u"LANTRAD"_s);
    c.FontSize = number(u"KDTYPSN"_s);
    c.ColumnMargin = number(u"KDKOLMARG"_s);
    c.ObjectId = SelectedObjectId();
    if (c.GroupId == 0)
        c.SelectedMixtureFormattedId = SelectedMixtureFormattedId();
    c.ExtraOption = chkUrval->isChecked();
    // The list index and the id go into the job separately. Index 0 is "Alla" and gives id 0; with
    // no current line the index -1 is raised to 0, and an index outside the id list also gives 0.
    c.FeedAlternative = std::max(0, cboFeedAlternative->currentIndex());
    c.FeedAlternativeId = feedAlternativeIds_.value(c.FeedAlternative);
    c.FeedFilter = FeedFilter;
    if (ListBoxSort->count() > 0)
        c.SortFields = globals_.SortFieldsOfItem(sortKeyIndexes_, ListBoxSort->currentRow());
    c.BesVar = besVarValues();
    c.Urval = Urval;
    c.ColumnCatalogue = columnCatalogue_;
    c.SelectedColumns = selectedColumns_;
    return c;
}

void TPrintCentralDlg::OKBtnClick()
{
    // Moving the focus here makes the box being edited finish its input. Pressing Enter or an
    // access key would otherwise start the job with the focus still in that box.
    OKBtn->setFocus();
    StoreRecipeOptions();
    rappIns_->CheckBrowseMode();
    besVar_->CheckBrowseMode();
    // The job goes to the printer only when neither preview nor PDF is ticked; either one alone is
    // enough to skip the printer check.
    const bool toPrinter = !(rappIns_->FieldByName(u"LGRANSKA"_s).AsBoolean() || rappIns_->FieldByName(u"LPDF"_s).AsBoolean());
    // The report file and the PDF need no printer; only a job for the printer does.
    if (toPrinter && PrinterValid && !PrinterValid()) {
        platform::ui::MessageDlg(u"Den valda standardskrivaren är inte giltig!"_s, mtInformation, msgButton(mbOK));
        return;
    }
    platform::ui::WaitCursor wait;
    runJob();
}

int TPrintCentralDlg::runForm(TReportForm &form) { return ExecReportForm ? ExecReportForm(form) : form.exec(); }

// Prepares the bounds, columns and parameters the group needs, runs the form and then calls the
// output step. That step is reached even when no form was run or the form did not finish, and
// printed tells it which. LastJobResult is set to 0 first, so an old result does not remain.
void TPrintCentralDlg::runJob()
{
    bool printed = false;
    LastJobResult = 0;
    const int group = GroupId();
    const int report = ReportId();
    TReportJobChoices choices;
    if (report >= 0) {
        columnCatalogue_ = BuildColumnCatalogue(group, report);
        selectedColumns_.clear();
        // Called only in the branches for groups 0, 7 and 8; in the others the list stays empty.
        // Missing stored parameters also give an empty list.
        auto params = [&] { return globals_.LoadReportParams(report, group).value_or(QStringList()); };
        QStringList reportParams;
        switch (group) {
        case 0:
            CompleteUrval();
            reportParams = params();
            break;
        case 2:
            CompleteUrval();
            selectedColumns_ = LoadColumnChoices(herd_, group, report, int(columnCatalogue_.size()));
            break;
        case 7:
            // The interval is read from the object group's boxes and not through CompleteUrval,
            // which would overwrite Urval[0] with the text of the hidden row 1.
            if (report == 2) {
                edtUrvalLowExit();
                edtUrvalHighExit();
                CompleteUrvalRow(Urval[0], u"Tillväxtintervall:"_s, edtUrvalLow->text(), edtUrvalHigh->text(),
                                 urvalMaxLength_[0]);
            } else {
                // These reports have no interval. The bound is opened to 0 through 999999999 and
                // marked inactive, so limits left by the interval report do not follow into the
                // job; the remaining four rows are switched off below.
                Urval[0].Low.Number = 0;
                Urval[0].High.Number = 999999999;
                Urval[0].Active = false;
                Urval[0].Description.clear();
            }
            for (int i = 1; i < 5; ++i)
                Urval[i].Active = false;
            reportParams = params();
            break;
        case 8:
            CompleteUrval();
            selectedColumns_ = LoadColumnChoices(herd_, group, report, int(columnCatalogue_.size()));
            reportParams = params();
            break;
        default:
            CompleteUrval();
            break;
        }
        choices = JobChoices();
        choices.ReportParams = reportParams;
        if (const shell::TReportFormFactory factory = shell::ReportFormFactory(group, report)) {
            // The pointer deletes the form at the end of this block, before the output step runs,
            // although the dialog is its parent. Both a missing factory and one that returns null
            // leave printed false.
            std::unique_ptr<TReportForm> form(factory(this, choices));
            if (form) {
                LastJobResult = runForm(*form);
                printed = LastJobResult == TReportForm::ResultDone;
            }
        }
    } else {
        choices = JobChoices();
    }
    RunGuardedOutput(ReportFile, choices, printed, OutputUi, {SetFpuCheck});
}

// --- Column, row and condition buttons ----------------------------------------

int TPrintCentralDlg::QlmstFeedAlternative() const
{
    return herd_.scalar(u"SELECT IDFSTGRP FROM rv_bestyp WHERE IDQLMST = ?"_s, {SelectedObjectId()}).toInt();
}

int TPrintCentralDlg::UdFstFeedAlternative() const
{
    return herd_.scalar(u"SELECT IDFSTGRP FROM rv_besudf WHERE IDUDFST = ?"_s, {SelectedObjectId()}).toInt();
}

// Opens the picker in the mode for the report: in group 0 report 1 gives mode 6, 3 gives 4, 4
// gives 8 and 5 gives 9, and other reports return at once. For groups 7 and 8 the picker is also
// told the report, the chosen object and that object's feed alternative, which is read from the
// table the object belongs to.
void TPrintCentralDlg::ColBtnClick()
{
    const int group = GroupId(), report = ReportId();
    TDlgSelNFPar picker(this);
    if (group == 0) {
        static const QHash<int, int> modes = {{1, 6}, {3, 4}, {4, 8}, {5, 9}};
        if (!modes.contains(report))
            return;
        picker.SetHelpContext(149);
        picker.SetMode(modes.value(report));
    } else if (group == 8 || group == 7) {
        picker.SetIdReport(report);
        picker.SetIdObject(SelectedObjectId());
        picker.SetIdFstGrp(group == 8 ? QlmstFeedAlternative() : UdFstFeedAlternative());
        picker.SetMode(group == 8 ? 13 : 17);
    } else {
        return;
    }
    shell::ExecDialog(picker);
}

void TPrintCentralDlg::RowBtnClick()
{
    const int group = GroupId(), report = ReportId();
    if (group == 0) {
        TDlgSelNFPar picker(this);
        picker.SetHelpContext(159);
        picker.SetMode(report == 0 ? 7 : 5);
        shell::ExecDialog(picker);
    } else if (group == 8) {
        PrintDef();
    }
}

// Lets the user choose the report's rows. Choices are stored as positions in the catalogue but
// shown as names, so they are translated both ways: with a catalogue of A, B and C a stored 2, 0
// is shown as C, A and comes back as 2, 0. This relies on names being distinct within a catalogue.
// Cancelling writes nothing to the tables.
void TPrintCentralDlg::PrintDef()
{
    const int group = GroupId(), report = ReportId();
    columnCatalogue_ = BuildColumnCatalogue(group, report);
    TPrintDefDlg dlg(this);
    dlg.setProperty("helpContext", 159);
    selectedColumns_ = LoadColumnChoices(herd_, group, report, int(columnCatalogue_.size()));
    QStringList chosen;
    for (int p : std::as_const(selectedColumns_))
        if (p >= 0 && p < columnCatalogue_.size())
            chosen << columnCatalogue_.at(p);
    dlg.SetDestination(chosen);
    dlg.SetReportName(ListBoxReport->currentItem() ? ListBoxReport->currentItem()->text() : QString());
    dlg.SetMode(TPrintDefDlg::RowsMode);
    dlg.SetShowExtras(false);
    const Field &notes = rappIns_->FieldByName(u"LANTRAD"_s);
    dlg.SetShowMemoLine(!notes.IsNull() && notes.AsBoolean());
    dlg.SetCatalogue(columnCatalogue_);
    dlg.SetIdGroup(group);
    dlg.SetIdReport(report);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return;
    rappIns_->Edit();
    rappIns_->FieldByName(u"LANTRAD"_s).SetAsBoolean(dlg.GetShowMemoLine());
    rappIns_->Post();
    selectedColumns_.clear();
    for (const QString &name : dlg.Destination()) {
        // Names beyond the limit are left out without a message, so it is the first ones in the
        // user's order that are kept.
        if (selectedColumns_.size() >= kMaxSelectedColumns)
            break;
        selectedColumns_ << int(columnCatalogue_.indexOf(name));
    }
    SaveColumnChoices(herd_, group, report, int(columnCatalogue_.size()), selectedColumns_);
}

// Settles the herd settings row and the recipe options before another dialog opens, and reads the
// row again at the end so that values changed meanwhile are used for the next job.
void TPrintCentralDlg::VillkDefBtnClick()
{
    besVar_->CheckBrowseMode();
    StoreRecipeOptions();
    const int group = GroupId(), report = ReportId();
    if (group == 0 && report == 5) {
        if (SelectedObjectId() < 0) {
            platform::ui::MessageDlg(u"Ingen foderblandning vald!"_s, mtInformation, msgButton(mbOK));
            return;
        }
        // The recipe boxes are hidden while the condition dialog runs. The options are then read
        // again from the table before the boxes return, so the user sees stored values and not the
        // ones from before.
        gbxGrundAlt->hide();
        gbxSkrivUt->hide();
        QVariantMap io;
        io[u"FeedStuffID"_s] = SelectedObjectId();
        io[u"FormattedFeedStuffID"_s] = SelectedMixtureFormattedId();
        RunNamedDialog(shell::wnd::RecipeDef, io);
        ShowRecipeOptions();
        gbxGrundAlt->show();
        gbxSkrivUt->show();
    } else if (group == 8) {
        TQlmListDlg dlg(herd_, this);
        shell::ExecDialog(dlg);
    } else if (group == 7 && report <= 1) {
        TUdfListDlg dlg(herd_, this);
        shell::ExecDialog(dlg);
    }
    besVar_->Refresh();
}

// --- Recipe options ------------------------------------------------------------

void TPrintCentralDlg::GrundAltClick()
{
    edtAnkorg->setEnabled(rbAntalKor->isChecked());
    edtVikgtotg->setEnabled(rbKgTotalt->isChecked());
    edtPcBlandg->setEnabled(chkBlandPr->isChecked());
}

// Loads the options stored for the chosen mixture, or sets defaults when there is no mixture or no
// row for it: number of cows, mixing percentage on at 100, the other boxes empty or off.
void TPrintCentralDlg::ShowRecipeOptions()
{
    const QString id = SelectedMixtureFormattedId();
    recipeFound_ = false;
    if (!id.isEmpty()) {
        QSqlQuery q = herd_.query(u"SELECT KDBLANDTYP, ANKORG, VIKGTOTG, KDBLANDPR, PCBLANDG, KDPRONLYG, KDNEWPPALT "
                                  u"FROM rv_rappinsfb WHERE IDFODNR = ?"_s,
                                  {id});
        if (q.next()) {
            recipeFound_ = true;
            // A checked radio button that excludes its neighbours cannot be unchecked by code, so
            // the exclusion is lifted while the two are set. Type 1 checks the cows, type 2 the
            // kilos, and null or another value leaves both off.
            rbAntalKor->setAutoExclusive(false);
            rbAntalKor->setChecked(q.value(0).toInt() == 1);
            rbKgTotalt->setChecked(q.value(0).toInt() == 2);
            rbAntalKor->setAutoExclusive(true);
            edtAnkorg->setText(q.value(1).isNull() ? QString() : q.value(1).toString());
            edtVikgtotg->setText(q.value(2).isNull() ? QString() : q.value(2).toString());
            chkBlandPr->setChecked(q.value(3).toBool());
            edtPcBlandg->setText(q.value(4).isNull() ? QString() : q.value(4).toString());
            chkPrOnlyG->setChecked(q.value(5).toBool());
            chkNewPpAlt->setChecked(q.value(6).toBool());
        }
    }
    if (!recipeFound_) {
        rbAntalKor->setChecked(true);
        rbKgTotalt->setChecked(false);
        chkBlandPr->setChecked(true);
        chkPrOnlyG->setChecked(false);
        chkNewPpAlt->setChecked(false);
        edtAnkorg->clear();
        edtVikgtotg->clear();
        edtPcBlandg->setText(u"100"_s);
    }
    GrundAltClick();
}

// Does nothing unless the recipe report is current and a mixture is chosen, so the callers need
// not test for it. The options are written when the user prints or opens the conditions.
void TPrintCentralDlg::StoreRecipeOptions()
{
    if (GroupId() != 0 || ReportId() != 5)
        return;
    const QString id = SelectedMixtureFormattedId();
    if (id.isEmpty())
        return;
    // An empty or blank box becomes null and not 0; ShowRecipeOptions shows a null as an empty box
    // again.
    auto number = [](QLineEdit *e) { return e->text().trimmed().isEmpty() ? QVariant() : QVariant(e->text().trimmed().toInt()); };
    const QVariant type = rbAntalKor->isChecked() ? QVariant(1) : rbKgTotalt->isChecked() ? QVariant(2) : QVariant();
    // Adds the mixture's row if it is missing, so that the updates below have a row to change. The
    // test and the insert are one statement, and an existing row keeps its values.
    herd_.exec(u"INSERT INTO rv_rappinsfb (IDFODNR) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM rv_rappinsfb WHERE IDFODNR = ?)"_s,
               {id, id});
    // When neither radio button is on the stored type is left as it was, which is why it has an
    // update of its own.
    if (type.isValid())
        herd_.exec(u"UPDATE rv_rappinsfb SET KDBLANDTYP = ? WHERE IDFODNR = ?"_s, {type, id});
    herd_.exec(u"UPDATE rv_rappinsfb SET KDBLANDPR = ?, KDPRONLYG = ?, KDNEWPPALT = ?, ANKORG = ?, VIKGTOTG = ?, PCBLANDG = ? "
               u"WHERE IDFODNR = ?"_s,
               {int(chkBlandPr->isChecked()), int(chkPrOnlyG->isChecked()), int(chkNewPpAlt->isChecked()), number(edtAnkorg),
                number(edtVikgtotg), number(edtPcBlandg), id});
}

// --- Cover page ------------------------------------------------------------------

void TPrintCentralDlg::DBCheckBoxPrePageClick()
{
    // The tick alone is not enough, because a locked box keeps the tick it had. With no report
    // chosen the box is read-only and both buttons stay off.
    const bool on = !DBCheckBoxPrePage->ReadOnly() && DBCheckBoxPrePage->isChecked();
    bbnPrePageInst->setEnabled(on);
    bbnPrePageMemo->setEnabled(on);
}

void TPrintCentralDlg::bbnPrePageInstClick()
{
    TAnvInstDlg dlg(globals_, this);
    dlg.FromPrintCentre = true;
    shell::ExecDialog(dlg);
}

void TPrintCentralDlg::bbnPrePageMemoClick()
{
    int textTab = 0, pageTab = 0;
    // The frame's own notes window edits the same herd texts, so it is closed before the modal one
    // opens and two windows do not hold the same text.
    if (frame_ && frame_->GetMemoTabs(textTab, pageTab))
        frame_->CloseMemoWindow();
    TMemoForm memo(globals_, herd_, this);
    // The page, the tab and the font size are set before RunModal, which does not return until the
    // window is closed. Group 8 opens tab 0, group 7 tab 1, group 9 tab 2 and the rest tab 3.
    memo.ShowPage(1);
    memo.ShowPrePage(TMemoForm::PrePageTabOf(GroupId()));
    memo.ApplyFontSize();
    memo.RunModal();
}

// --- Keys and closing -----------------------------------------------------------

bool TPrintCentralDlg::tabKey(QKeyEvent *event)
{
    if ((event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) || !(event->modifiers() & Qt::ControlModifier))
        return false;
    const int n = TabSetGroup->count();
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    TabSetGroup->setCurrentIndex((TabSetGroup->currentIndex() + (back ? n - 1 : 1)) % n);
    return true;
}

// Covers keys sent to the dialog itself, which is not among the children that carry the event
// filter.
void TPrintCentralDlg::keyPressEvent(QKeyEvent *event)
{
    if (!tabKey(event))
        QDialog::keyPressEvent(event);
}

bool TPrintCentralDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog sees Ctrl+Tab before the control that has the focus.
    if (event->type() == QEvent::KeyPress && tabKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Accepting, rejecting, Esc and the window's close button all end here, so one place is enough to
// post what is still being edited before the dialog closes.
void TPrintCentralDlg::done(int r)
{
    postPending();
    QDialog::done(r);
}

// A table that is missing or not open is passed over, so the call needs no particular state.
void TPrintCentralDlg::postPending()
{
    if (rappIns_ && rappIns_->Active())
        rappIns_->CheckBrowseMode();
    if (besVar_ && besVar_->Active())
        besVar_->CheckBrowseMode();
}
