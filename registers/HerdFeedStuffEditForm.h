#pragma once
// THerdFeedStuffEditForm, "Fodermedelsuppgifter": the detail window of one
// herd feedstuff (mode 0, opened by the herd table) or feed mixture (mode 1,
// opened by the mixture window). A stay-on-top tool window; at most one
// exists, held in HerdFeedStuffEditForm. It shows one feed, its own: the
// row of its mode's list it was opened on, and after that the row the list
// scrolls to (its handlers in the data module's scroll slots go on top of the
// list window's, whose after-scroll work they run first, and come off at a
// mode switch and with the editor, whatever closed before it). Only a move of
// the list to another row changes the feed, with the leave and enter steps
// of a scroll: a list that a filter, a refresh or a recalculation moved
// without them, or scrolled back to the row it stood on, leaves the editor,
// its parameter rows, its inventory and every value typed on its own feed
// until the user chooses a row (ShowListsFeed: a press on the list's row,
// the window's command).
//
// Every stored value goes through the data module to the NorFor engine and
// is recalculated there; the window keeps nothing of its own but the values
// on entry, against which it detects a change.
//
// The name, the processing method, the prices and the controls of the second
// page are data-aware controls (platform/dataset/DataControls.h) and keep their
// rules: a text typed or a method chosen is the user's until it is written (the
// edit left, Enter, the choice made, the page switched, another feedstuff
// shown, the window closed) or dropped (Escape; closing over a text already
// refused and told); another program taking the focus and a refresh of the
// feedstuff shown leave it as typed. A refusal keeps the page, the feedstuff
// and the window; so does a write the disk or the database failed, which the
// next leave, Enter or close tries again. The name, the method, the prices and
// the second page's values are the fields of a one-row table of the window's
// own, filled from the data module for the feedstuff shown; what is written
// there goes through the data module at once (StoreName, StoreProcessing,
// StorePrice, StoreRecordField), so what the fields show after a write, a
// refusal or a drop is what is stored, and the feed's record holds nothing the
// user can still give up. A parameter value typed in the grid is written as its
// cell is, and one the disk or the database failed stays in its cell (the
// grid's rule) while the row shows what is stored.

#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataControls.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QGroupBox;
class QPushButton;
class QTimer;
class TDBNavigatorNew;

namespace platform::ds {
class SqlTable;
}

namespace registers {

class TFeedInventory;

// The prices of the editor: "Opt pris" (Price_Kg) and "Gårdspris"
// (PriceActual_Kg), each per kg of feed and per kg DM.
enum class TPriceEdit { PriceKg, PriceKgDM, PriceActualKg, PriceActualKgDM };

// What a price typed in the editor stores: the per-kg price of the column
// (a per-kg-DM price times DM_pct / 100). Returns false and sets `refusal`
// when a per-kg-DM price is typed for a feedstuff without DM_pct above 0.
bool PriceToStore(TPriceEdit edit, const QVariant &entered, const QVariant &dmPct, QVariant &store,
                  QString &parameterId, QString &refusal, const QString &identity);

class THerdFeedStuffEditForm : public QWidget, public shell::TSettlingWindow {
    Q_OBJECT
public:
    THerdFeedStuffEditForm(QWidget *owner, TNorForData &norFor);
    ~THerdFeedStuffEditForm() override;

    // Shown in front of the program's windows, active with the keyboard, as a window
    // brought to the front is: how the herd table and the mixture window open the editor
    // and bring it back. The first time it shows it is centred on the main window, whole
    // on the screen, with the focus in its first field ("Namn"); brought back it keeps
    // its place and its field.
    void ShowInFront();

    int DataMode() const { return dataMode_; }
    // Takes the mode's list and shows its current row.
    void SetDataMode(int mode);
    // The user chose the row the list stands on: when the editor shows another feed, it
    // leaves that one as a scroll does (what is typed written, or a refusal told and the
    // editor kept on its feed: false) and shows the row's.
    bool ShowListsFeed();
    bool ShowSelection() const { return showSelection_; }
    void SetShowSelection(bool show);

    // ---- the list's hooks ----
    void FeedStuffLeaving(platform::ds::DataSet &ds);
    void FeedStuffEntered(platform::ds::DataSet &ds);
    void CheckHeaderEdit(platform::ds::DataSet &ds);
    void CheckParameterEdit(platform::ds::DataSet &ds);

    void StoreHeaderChanges();
    void ApplyParameterOrder();
    void UpdateLayout();
    void tbsViewClick(int tab);

    // ---- name and prices ----
    // The price the edit shows (empty for a feedstuff without that price).
    QVariant PriceValue(TPriceEdit edit) const;
    // Stores a price typed in an edit for the feedstuff shown (nothing when it
    // is the price stored). A text that is no number, a price per kg DM without
    // a dry matter and the component's refusal throw their message; a failure
    // of the disk or the database passes as it came (tried again later).
    void StorePrice(TPriceEdit edit, const QString &typed);
    // Writes a typed name into the feedstuff's record and sends the record to
    // NorFor; a refusal throws, naming the field "Namn", and so does a failure of
    // the disk or the database, as it came. Either way the record keeps the
    // stored name.
    void StoreName(const QString &typed);
    // Writes a value of the second page into the feedstuff's record (a dimension
    // computes the volume, a volume clears the dimensions) and sends the record
    // to NorFor; a failure passes as StoreName's does, the record as stored.
    void StoreRecordField(const QString &fieldName, const QVariant &value);
    // The fields show the stored name and prices; a text being typed stays.
    void ShowPrices();
    // Every close of the editor (through the frame's SettleWindow), the
    // program's end and a herd switch, before anything closes: every text
    // typed (a grid's open cell too) is written as leaving it does, a failed
    // write tried again, and the record goes to NorFor. A text refused is told
    // again, in one box, and kept with the focus, so that Escape there drops
    // it. The editor stays as it was: its feed, its page, its current cells.
    // False when something is not written.
    bool SettleTypedInput() override;
    // Before the editor is given another feed (the table's row, the mixture
    // window's "Redigera"): what is typed for the feed shown is written and the
    // record sent. A text refused keeps the editor on its feed (false); one
    // already told is told again, once per press or key of the user's, so that
    // a row that does not change says why.
    bool SettleForAnotherFeed();
    // What the editor holds is written for the feed shown, without a word again
    // over a refusal already told (the herd table becoming active).
    void StorePendingChanges();

    // ---- parameter values ----
    // The value of the current parameter row was changed in the grid.
    void dbgHerdParameterValuesFieldChanged();
    void dbgHerdParameterValuesCellChanged();

    // ---- processing and storage ----
    // A processing method chosen in "Behandling" for the feedstuff shown: its particle size
    // is asked ("Behandling", the method's size and limits) and the two are stored together.
    // Avbryt stores nothing and shows the stored method again. A refusal (a feedstuff in a
    // correctable period closing) is told, asks nothing and shows the stored method again
    // too; a failure of the disk or the database
    // passes as StoreRecordField's does, and the choice tried again later stores the size
    // given for it without asking again.
    void StoreProcessing(const QVariant &processingId);
    void ComputeStorageVolume();
    void ClearStorageDimensions();

    TFeedInventory &Inventory() { return *inventory_; }
    // The list of the mode (its current row is not necessarily the feed shown).
    platform::ds::ClientDataSet &ModeList() const;

    platform::ds::DBEdit *dbePrice[4] = {nullptr, nullptr, nullptr, nullptr};
    TDBGridNew *dbgHerdParameterValues = nullptr;
    TDBGridNew *dbgFeedAlternatives = nullptr;
    TDBGridNew *dbgBesFodInv = nullptr;
    TDBNavigatorNew *dbnBesFodInv = nullptr;
    QTabBar *tbsView = nullptr;
    platform::ds::DBLookupComboBox *dlcProcessing = nullptr;
    QGroupBox *grpAnalysis = nullptr, *grpPrice = nullptr, *grpProcessing = nullptr, *grpAlternatives = nullptr,
              *grpParameters = nullptr, *grpStorage = nullptr, *grpHarvest = nullptr, *grpInventory = nullptr,
              *grpNotes = nullptr;
    QLabel *lblId = nullptr, *lblGroup = nullptr, *lblType = nullptr, *lblRegion = nullptr, *lblEdited = nullptr;
    platform::ds::DBEdit *edtName = nullptr;
    // the second page's look-ups, harvest date and notes
    QComboBox *dlcStorageType = nullptr, *dlcSilageAdditive = nullptr, *dlcVariety1 = nullptr,
              *dlcVariety2 = nullptr, *dlcContractor = nullptr;
    QWidget *dteHarvestDate = nullptr;
    QPlainTextEdit *mmoNotes = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The record changed by `change` (in its edit), posted and sent to NorFor; a send that
    // fails puts the record back as it was before (its other changes not sent yet kept) and
    // passes the failure; the component's refusal passes as a refusal of the value.
    // `send`, when given, sends the record (with what else it stores) instead of StoreHeaderChanges.
    void storeRecordChange(const std::function<void()> &change, const std::function<void()> &send = {});
    void buildControls();
    // The name and price fields (shown_): built, and filled with what is stored
    // for the feedstuff shown (a text being typed stays, as over every refresh).
    void buildShownFields();
    void showStored();
    // A change of the record on the feed shown (a sync) reaches the fields the window only shows.
    void showRecordChange();
    // The text being typed in the window (a data control, a grid's open cell)
    // is written as leaving it does; false when it was refused (told, and kept).
    // A refusal told before stays without a word unless `tellToldAgain`.
    bool writeTypedText(bool tellToldAgain = false);
    // The inventory's pending row and the feed's record written and sent; a
    // failure told. False when the disk or the database failed (tried again
    // by the next try) or the inventory's row was refused (kept in its grid);
    // a refusal of the record itself is told and passes.
    bool storeRecord();
    // The inventory's pending row posted; a row refused or not written is told
    // (`tell`), with `way` (what waits for it) as a paragraph of its box when
    // given, kept, and its grid takes the focus. False when not posted.
    bool postInventory(bool tell = true, const QString &way = QString());
    // A grid's open cell in the focus: written; false when refused (told, kept).
    bool endGridEdit();
    // The feed's record is the data module's, which follows whichever list scrolled last
    // (the mixture window's too): it is put back on the feed the editor shows before the
    // editor reads or writes it.
    void recordOnShownFeed();
    // A field of the shown feed's record, wherever the record stands.
    QVariant shownRecordValue(const QString &fieldName) const;
    // Whether the feed shown is still one of the herd's.
    bool shownFeedExists() const;
    // The feed shown from now on: the parameter rows, the record, the inventory and every
    // control on it.
    void enterFeed(const QVariant &id, const QString &formatted);
    // The list's current row: its FeedStuffID and formatted identity (invalid when empty).
    QVariant listFeedId() const;
    QString listFormattedId() const;
    // Takes the editor's handlers off the slots of the list it follows.
    void unhookList();
    void showRecord();
    void storeParameter(const QVariant &value, const QString &parameterId);
    bool fixed() const;
    QString formattedId() const { return feedFormatted_; }
    QVariant currentFeedStuffId() const { return feedId_; }
    void openAlternatives();

    TNorForData &nf_;
    int dataMode_ = -1;
    bool showSelection_ = false;
    // the mode of the list whose slots hold the editor's handlers (-1: none)
    int hookedMode_ = -1;
    // the feed shown: its FeedStuffID and formatted identity
    QVariant feedId_;
    QString feedFormatted_;
    bool secretAnalysis_ = false;
    // the row the list stood on as it began its last scroll (invalid: none begun)
    QVariant listRowLeft_;
    // one row holding the shown feed's FeedStuffID: the parameter rows' master
    platform::ds::ClientDataSet pin_;
    platform::ds::DataSource dsrPin_;
    // the name, the four prices and the second page's values of the feedstuff shown, as
    // stored; kept in edit state (never posted: a posting would write what is typed)
    platform::ds::ClientDataSet shown_;
    platform::ds::DataSource dsrShown_;
    // the record's changes, for the fields the window only shows
    std::unique_ptr<platform::ds::DataLink> recordWatch_;
    // set while the fields are filled from the record (nothing written) and while a value of
    // the second page goes into the record (its edit allowed as the page's controls' is)
    bool fillingShown_ = false;
    bool pageFieldChange_ = false;
    int shownPage_ = 0;
    // the processing choice whose write failed, and the particle size given for it
    QVariant heldProcessing_;
    double heldParticleSize_ = 0;
    platform::ds::ClientDataSet cdsHerdParameterValue, cdsProcessing;
    std::unique_ptr<platform::ds::SqlTable> besFFod_, besFGrp_;
    platform::ds::DataSource dsrBesFGrp_;
    std::unique_ptr<TFeedInventory> inventory_;
    QTimer *cancelEditor_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QGridLayout *pageLayout_ = nullptr;
    // the user's press or key during which a refusal was last told for a feed change
    quint64 toldForAction_ = 0;
    // set once the window has been shown: placed and given its first field
    bool shownBefore_ = false;
};

// The open editor (null when none).
extern QPointer<THerdFeedStuffEditForm> HerdFeedStuffEditForm;
// Set while the editor stores a value or a price.
extern bool EditorStoring;

} // namespace registers
