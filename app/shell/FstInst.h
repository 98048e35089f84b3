#pragma once
// TFstInstDlg ("Foderstatsberäkning"): the current herd's settings for ration
// calculation in its single RV_BESVAR row, and the standard yield levels of
// new type rations. The dialog works inside one transaction on the herd
// connection (a savepoint when one is open): OK commits, Cancel undoes.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TSpinButtonNew;

namespace platform::ds {
class DBEdit;
}

namespace shell {

// The standard yield levels (start, step, end) of new type rations.
struct TYieldLevels {
    int start = 20;
    int step = 2;
    int end = 30;
    bool operator==(const TYieldLevels &) const = default;
};

// The spin rules of the yield levels; each returns false (and changes
// nothing) when the step is not allowed.
namespace yield {
inline constexpr int kMaxEnd = 99;
inline constexpr int kMinStart = 1;
inline constexpr int kMaxStep = 5;
inline constexpr int kMaxStart = 94;
inline constexpr int kMaxLevels = 20;
bool StartUp(TYieldLevels &y);
bool StartDown(TYieldLevels &y);
bool StepUp(TYieldLevels &y);
bool StepDown(TYieldLevels &y);
bool EndUp(TYieldLevels &y);
bool EndDown(TYieldLevels &y);
// A value below 1 shows as an empty field and reads back as 0.
QString Text(int value);
int FromText(const QString &text);
} // namespace yield

// The feed-amount step (SIFODGIVA, 0.01 to 1, empty allowed): one spin click.
void FeedStepUp(TField &field);
void FeedStepDown(TField &field);

class TFstInstDlg : public QDialog {
    Q_OBJECT
public:
    // `levels` are the settings object's yield levels, changed on OK only;
    // `saveSettings` writes the settings file after OK.
    TFstInstDlg(QWidget *owner, TYieldLevels &levels, std::function<void()> saveSettings);
    ~TFstInstDlg() override;

    TUniTable &Table() const { return *table_; }
    const TYieldLevels &ShownLevels() const { return shown_; }
    QPushButton *OkButton() const { return ok_; }
    QPushButton *CancelButton() const { return cancel_; }
    TSpinButtonNew *FeedStepSpin() const { return feedSpin_; }
    TSpinButtonNew *LevelSpin(int i) const { return levelSpins_[i]; }   // 0 start, 1 step, 2 end
    QLineEdit *LevelEdit(int i) const { return levelEdits_[i]; }
    QCheckBox *UseGrowthBox() const { return useGrowth_; }
    bool UndoActive() const { return SqlTransactionStarted(transaction_); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void firstActivation();
    void showLevels();
    void levelClick(bool (*rule)(TYieldLevels &));
    void showGrowthFlag();

    TYieldLevels &levels_;
    TYieldLevels shown_;
    std::function<void()> saveSettings_;
    std::unique_ptr<TUniTable> table_;
    std::unique_ptr<TDataSource> source_;
    TSqlTransaction transaction_;
    bool activated_ = false;
    bool closed_ = false;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    TSpinButtonNew *feedSpin_ = nullptr;
    TSpinButtonNew *levelSpins_[3] = {};
    QLineEdit *levelEdits_[3] = {};
    QCheckBox *useGrowth_ = nullptr;
};

} // namespace shell
