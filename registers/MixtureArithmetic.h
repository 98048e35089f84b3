#pragma once
// The share arithmetic of a feed-mixture recipe. A recipe is stored as kg dry
// matter per cow for each ingredient; in the recipe editor the user may also
// work in kg as fed, in shares of the dry matter or in shares of the fresh
// weight, and may change the mixture's total. TMixtureArithmetic keeps the
// four quantities of every row of the editor's working table consistent,
// fills the texts of the totals line and checks the recipe at OK.
//
// The working table (cdsTempIngredient) belongs to the editor; the
// arithmetic gives it its fields, works on it through its cursor and owns
// nothing but the totals texts. The editor copies the texts into its boxes
// when OnTotalsChanged fires and hands typed totals to the Exit handlers.
// Every message goes through the program's message dialog.

#include "norfor/xml/DNDataSet.h"
#include "platform/dataset/ClientDataSet.h"

#include <QString>

#include <functional>

namespace registers {

// The editor's working table: one row per ingredient, ordered by MixOrder.
// The table is created empty and open; it keeps no change log.
void CreateTempIngredientTable(platform::ds::ClientDataSet &table);

// A stored or short feedstuff id of feed group 12, code 5 (any batch).
bool IsGroup12Code5(const QString &formattedId);

// Moves the row at MixOrder `from` of a recipe list to place `to` (clamped to
// 1 .. row count), renumbering the rows between and posting each at once;
// "Hittade ej post" and false when no row has MixOrder `from`, false too when
// from equals to. Nothing is stored beyond the list.
bool MoveRecipeRow(platform::ds::ClientDataSet &rows, int from, int to);

// Writes the working table into the recipe document's Ingredient table: rows
// of feedstuffs no longer in the recipe deleted (rows without a FeedStuffID
// stay), the others updated in place, new ones appended, each with the
// mixture's id, the feedstuff, its kg dry matter (Amount) and its MixOrder.
void WriteRecipe(platform::ds::ClientDataSet &working, TDNDataSetTable &ingredient,
                 qint64 mixtureFeedStuffId);

// Texts of the totals line.
struct TMixtureTotals {
    QString GivaTsKo;   // kg dry matter per cow, "#0.00"
    QString GivaKo;     // kg as fed per cow, "#0.00"
    QString Pct;        // sum of the shares of the dry matter, "#0.0"
    QString PctRat;     // sum of the shares of the fresh weight, "#0.0"
    QString DM;         // g dry matter per kg of the mixture; empty without kg as fed
    QString CP, NDF, ST; // g per kg dry matter; empty without kg dry matter
    // Colour of the fresh-weight sum: black, grey (100 but the box disabled) or red.
    enum class TColor { Normal, Gray, Red } PctRatColor = TColor::Normal;
};

// The quantity of the rows that the user entered last: it stays, and the
// others are computed from it.
enum class TEnteredQuantity {
    KgDryMatter,        // kg dry matter per cow (also after adding an ingredient)
    DryMatterShare,     // share of the dry matter, with a new total kg dry matter
    FreshWeightShare,   // share of the fresh weight
    KgAsFed,            // kg as fed per cow
};

class TMixtureArithmetic {
public:
    // Creates the working table in `table` (CreateTempIngredientTable) and hooks its kg dry matter limit.
    explicit TMixtureArithmetic(platform::ds::ClientDataSet &table);
    TMixtureArithmetic(const TMixtureArithmetic &) = delete;
    TMixtureArithmetic &operator=(const TMixtureArithmetic &) = delete;

    // Which quantity was entered last and stays.
    TEnteredQuantity EntryMode = TEnteredQuantity::KgDryMatter;
    // The recipe holds a feedstuff of group 12, code 5: its share of the dry
    // matter may be 0, and the total kg dry matter box is disabled while locked.
    bool HasGroup12Code5Feed = false;
    // The editor's loading mark: field changes start no recalculation.
    bool Loading = false;
    // Whether the fresh-weight sum box is enabled on the form (grey text at 100 when not).
    bool PctRatEnabled = false;

    TMixtureTotals Totals;
    // Fired after the totals texts or the lock state changed.
    std::function<void()> OnTotalsChanged;

    // ---- locking ----
    // While locked only the kg and fresh-weight share columns can be edited.
    void SetFieldsLocked(bool locked);
    bool FieldsLocked() const { return locked_; }
    // The fields open for a change of the rows by code and locked again when
    // the object ends, however the change leaves.
    class TUnlockedFields {
    public:
        explicit TUnlockedFields(TMixtureArithmetic &arithmetic) : a_(arithmetic) { a_.SetFieldsLocked(false); }
        ~TUnlockedFields() { a_.SetFieldsLocked(true); }
        TUnlockedFields(const TUnlockedFields &) = delete;
        TUnlockedFields &operator=(const TUnlockedFields &) = delete;

    private:
        TMixtureArithmetic &a_;
    };
    // The total kg dry matter box: disabled while locked with a group 12 code 5 feed.
    bool GivaTsKoEnabled() const { return !(locked_ && HasGroup12Code5Feed); }
    // Looks again whether any row is a group 12 code 5 feedstuff.
    void RecheckGroup12Code5();

    // ---- arithmetic ----
    // Sums, shares (unless entered) and the totals texts; locks the fields.
    void UpdateTotals();
    // Recomputes the other quantities of every row from the entered one. A value
    // that a field refuses puts every row back as it was before, the edited cell
    // included, and shows the Swedish message; false then.
    bool RecalculateMixture();
    // A cell of the working table was changed through the grid (still in edit state).
    void FieldChanged(platform::ds::Field *field);
    // Leaving the total boxes with the text typed; false when refused (the
    // message was shown and the focus belongs back in the box).
    bool GivaTsKoExit(const QString &text);
    bool GivaKoExit(const QString &text);
    // The limit on kg dry matter (the field's OnValidate): raises when the kg as
    // fed it gives is not between 0 and 99.9.
    void ValidateDMRation(platform::ds::Field &field);

    // ---- checks at OK ----
    // Every row's fresh-weight share above 0 and its dry-matter share above 0
    // (not below 0 for a group 12 code 5 feed), in FeedStuffID order; positions
    // on the first failing row and shows the message.
    bool CheckShares();
    // The total kg dry matter between 1 and 100.
    bool CheckTotalDryMatter();

private:
    platform::ds::Field &field(const char *name) const;
    platform::ds::Field &enteredField() const;
    void setShare(platform::ds::Field &share, double numerator, double divisor);
    void recalculateRow(double base);
    double baseTotal(double sum);
    void changed();

    platform::ds::ClientDataSet &table_;
    bool locked_ = false;
    bool recalculating_ = false;
    bool restoring_ = false;
    double minKg_ = 1, maxKg_ = 100;   // limits of the kg as fed total, once computed
    bool kgLimitsKnown_ = false;
};

} // namespace registers
