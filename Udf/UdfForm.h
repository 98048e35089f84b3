#pragma once
// TUdFstForm ("Ungdjursfoderstat"): the MDI child in which the user feeds the
// herd's young stock: the list of young-stock rations on the left, the
// properties of the current ration and growth interval in the middle, and on
// the right the feed grid and the control grid of the ration, five grid
// columns per active interval. What it shares with the type-ration window is
// qlmst::TRationWindow's (Qlmst/RationWindow.h); the data sets and every rule
// are TUdFstFormCore's (UdfFormCore.h) and the level grids'
// (Qlmst/QlmstLevelGrid.h).
//
// Its own: the interval and basis titles, captions that follow the ration,
// the breeds dialog (RasEdit), the feed mixture of the current interval and
// the two scopes of a title-menu removal. It exists once per frame and is
// closed before a herd switch (Tag 1).

#include "Qlmst/RationWindow.h"
#include "Udf/UdfFormCore.h"

namespace udf {

// The capability word: recalculate, recalculate many, create feed mixture.
inline constexpr std::uint16_t kYoungStockButtons = shell::cap::Calc | shell::cap::CalcMany | shell::cap::CreateFeedMix;

class TUdFstForm : public qlmst::TRationWindow {
    Q_OBJECT
public:
    explicit TUdFstForm(shell::TMainForm &frame, std::unique_ptr<TFoderstatNF> calc = nullptr);
    ~TUdFstForm() override;

    TUdFstFormCore &Core() { return *core_; }

    // ---- the frame's protocol ----
    void CreateFeedMixture() override;
    QVariant CurrentValue(const QString &name) const override;

    void UdFstEdit(QObject *sender) { EditRecord(sender); }
    void RasEdit();
    void BuildGridColumns() override;

private:
    void buildPanel(QVBoxLayout *panel) override;
    void addProperties();
    void wireOwnGrids() override;
    void styleTitle(platform::ds::Field *f, platform::ds::TitleAttributes &a) const override;
    void refreshTitles() override;
    void enterLevel(int level) override;
    void amountEditedAt(int level) override;
    QStringList removalCaptions(qlmst::TGridKind grid, qlmst::TRemoval what) const override;
    void removeSettings(qlmst::TGridKind grid, qlmst::TRemoval what, int item, int level) override;

    TUdFstFormCore *core_;
    QLabel *lblInterval_ = nullptr, *lblBasis_ = nullptr;
};

shell::TShellChild *NewUdFstForm(shell::TMainForm &frame);

} // namespace udf
