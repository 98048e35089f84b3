#pragma once
// TAddFeedMixtureDlg, "Lägg till foderblandning": asks what to create, a new
// feed mixture (code, name, feed type) or a new batch of an existing mixture
// (which one, and the batch's name). It creates nothing: the caller reads the
// answers after OK and creates the mixture or batch through the NorFor data
// module. The mixture window uses both modes; the ration windows disable the
// batch controls (rbnCopy, cboFeedMixture, edtFeedNameCopy) and read the name,
// the feed type and the code.
//
// The dialog lists the herd's mixtures (feed group 99) and the feed types of
// group 99 from its own cursor clones of the module's tables. OK refuses a
// code that is not a whole number from 1 to 9999 (the mixture's id holds four
// digits), so that a caller never receives one.

#include <QDialog>
#include <QSet>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNorForData;

namespace registers {

// The answers of the dialog for a new mixture of a ration level.
struct TNewMixtureAnswer {
    int FeedCode = 0;
    QString Name;
    int FeedTypeId = 0;
    bool NewBatch = false;   // the user chose a new batch (only when batches were allowed)
};
// Shows the dialog (limited to a new mixture unless allowBatch) through the frame's
// dialog runner; false on Cancel.
bool AskNewFeedMixture(QWidget *owner, TNorForData &norFor, bool allowBatch, TNewMixtureAnswer &answer);

// The code proposed for a new mixture among the herd's mixture codes: the
// highest + 1; past TAddFeedMixtureDlg::kMaxFeedCode the lowest free code; 0
// (none) when every code is taken.
int ProposeMixtureCode(const QSet<int> &codes);

// What the dialog makes: a new mixture, or a new batch of a chosen one.
enum class TMixtureCreation { NewMixture, NewBatch };

class TAddFeedMixtureDlg : public QDialog {
    Q_OBJECT
public:
    TAddFeedMixtureDlg(QWidget *owner, TNorForData &norFor);
    ~TAddFeedMixtureDlg() override;

    // Read by the caller after OK.
    TMixtureCreation Mode = TMixtureCreation::NewMixture;
    void SetMode(TMixtureCreation mode);
    // Only "Ny &blandning" can be chosen: the batch controls stay disabled in
    // every mode (the ration windows' new mixture of a ration level).
    void LimitToNewMixture();
    // Selects that mixture ("000-0000-000") in the batch list when it is listed.
    void SelectMixture(const QString &formattedId);

    // New mixture: the chosen feed type's FeedTypeID; new batch: 0.
    int GetFeedTypeId() const;
    // New mixture: the code box as a whole number (raises platform::EConvertError
    // when it is none); new batch: 0.
    int GetFeedCode() const;
    // The new mixture's name or the batch's name.
    QString GetFeedName() const;
    // New batch: the chosen mixture's stored id; new mixture: "-1".
    QString GetSourceMixtureId() const;
    // The highest code a mixture's id holds.
    static constexpr int kMaxFeedCode = 9999;
    // The code proposed for a new mixture (ProposeMixtureCode); with none the
    // box stays empty and OK gives the range message.
    int ProposedCode() const;

    // OK: the code check of mode 0, then accept.
    void btnOkClick();
    void UpdateOkButton();

    QRadioButton *rbnNew = nullptr;
    QRadioButton *rbnCopy = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *edtFeedCode = nullptr;
    QLineEdit *edtFeedNameNew = nullptr;
    QComboBox *cboFeedMixture = nullptr;
    QLineEdit *edtFeedNameCopy = nullptr;
    QComboBox *cboFeedType = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *HelpBtn = nullptr;

private:
    void buildControls();
    void fillLists(TNorForData &norFor);

    QSet<int> codes_;   // the codes of the herd's mixtures
    bool newOnly_ = false;
};

} // namespace registers
