#pragma once
// The average lactation curves as the curve window holds them: an in-memory
// copy of the curves in use (RV_BESLAKTK rows with KDBER 1), indexed by parity
// group p = 1..3 and lactation month m = 1..15 (index 0 unused).
//
// Load reads the rows afresh (the activation), Save writes what differs from
// the rows as read or last written (the deactivation and closing), so that
// curves nobody changed write nothing, and the recalculation modes change the
// memory only. The month edits, the spin
// buttons, the yearly sums, the panel texts and the chart's point values are
// here too, so that tests drive the window's rules without the window.

#include "CommonSql/SqlUtils.h"

#include <QString>

#include <array>

inline constexpr double kLaktDaysPerMonth = 30.44;

// Which row of month edits.
enum class TLaktRow { Milk = 0, Fat = 1, Protein = 2 };

// The chart settings of RV_MJKPRVAR (all groups and milk when they cannot be read).
struct TLaktChartSettings {
    std::array<bool, 4> Show{false, true, true, true};
    int Type = 1;   // 1 milk kg, 2 ECM kg, 3 fat %
};
TLaktChartSettings ReadLaktChartSettings(TSqlConnection *herd);
void WriteLaktChartSettings(TSqlConnection *herd, const TLaktChartSettings &settings);
// The value shown for a point of 1e308: no point.
inline constexpr double kNoPoint = 1e308;

// The recalculation choice of the recalculation dialog.
struct TLaktRecalc {
    int OmrTyp = 0;           // 0 none, 1 basis, 2 whole curve, 3 after 150 days, 4 fat, 5 new basis
    double OmrFaktor = 0;     // the change as a fraction
    std::array<bool, 4> OmrLakt{false, true, true, true};
};

// What Save writes of a parity group's row: the levels and the month values.
struct TLaktGroupValues {
    bool KdGrayed = false;
    int PcSankHel = 100;
    double PcSank150 = 100, PcSankFett = 100;
    std::array<double, 16> KgMjk{}, PcFett{}, PcProt{};
    bool operator==(const TLaktGroupValues &) const = default;
};

class TLaktCurves {
public:
    template <class T> using Grid = std::array<std::array<T, 16>, 4>;
    Grid<double> KgMjk{}, PcFett{}, PcProt{}, PrvIMan{};
    Grid<int> AntDjur{};
    std::array<int, 4> SumDjur{}, AntSin{};
    std::array<int, 4> PcSankHel{0, 100, 100, 100};
    std::array<double, 4> PcSank150{0, 100, 100, 100}, PcSankFett{0, 100, 100, 100};
    std::array<bool, 4> KdGrayed{};
    std::array<QString, 4> BasisText;
    bool ProvMjk = false;

    // ---- database ----
    // Reads the KDBER 1 rows (a group without a row keeps its values); the
    // basis text of a standard basis names the breed of the settings (through
    // the Common connection).
    void Load(TSqlConnection *herd, TSqlConnection *common);
    // Writes, of the existing KDBER 1 rows, each of KDGRAYED, the levels and
    // the month values that differs from the row as read or last written, in
    // one transaction (a savepoint when one is open); nothing differing writes
    // nothing. An error rolls all of it back and is passed on; the memory stays.
    void Save(TSqlConnection *herd);
    // Whether anything differs from the rows as read or last written.
    bool Changed() const;
    // Whether the month's value differs from its row as read or last written.
    bool MonthChanged(TLaktRow row, int p, int m) const;
    // Whether any month of the group differs from its row as read or last written.
    bool MonthsChanged(int p) const;
    // The month's value back as its row holds it; the group's KDGRAYED too
    // when none of its months differs any more.
    void DropMonth(TLaktRow row, int p, int m);
    // Every group back as its row was read or last written: months, levels and KDGRAYED.
    void DropChanges();
    // Back to the basis curves (KDBER 0) of every group.
    void RestoreVals(TSqlConnection *herd);
    // Loads a new basis just computed: as Load, and the levels reset.
    void GetUrspung(TSqlConnection *herd, TSqlConnection *common);
    // The abbreviation of the settings' breed when it is active and has a NorFor breed.
    static QString StandardBreedName(TSqlConnection *herd, TSqlConnection *common);

    // ---- sums and texts ----
    qint64 BerAvkPar(int p) const;
    qint64 BerEcmPar(int p) const;
    QString SankHelText(int p) const;
    QString Sank150Text(int p) const;
    QString SankFettText(int p) const;

    // ---- recalculation (modes 1 to 4; 1 needs the database) ----
    void Recalculate(const TLaktRecalc &recalc, TSqlConnection *herd);

    // ---- month values ----
    double Value(TLaktRow row, int p, int m) const;
    void SetValue(TLaktRow row, int p, int m, double v);
    // The month value in the row's format ("25,0", "4,00").
    QString Text(TLaktRow row, int p, int m) const;
    static QString FormatValue(TLaktRow row, double v);
    static double Maximum(TLaktRow row);
    static QString RowName(TLaktRow row);
    static int Precision(TLaktRow row);
    static int Decimals(TLaktRow row);
    // A month edit was left with `text` (entered with `enterText`): an empty
    // text counts as "0"; a value below 0, above the row's limit or no number
    // shows the range message (an error) and gives back `enterText`. Otherwise
    // the value is taken, unless the month already shows that text (it keeps
    // its decimals), and the text in the row's format is returned; `changed` tells
    // whether it differs from `enterText` (the group is then marked changed),
    // `refused` (when given) whether the range message was shown.
    QString ExitEdit(TLaktRow row, int p, int m, const QString &text, const QString &enterText, bool &changed,
                     bool *refused = nullptr);
    // A spin-button step of `delta` on the month, held to the row's limits.
    void Spin(TLaktRow row, int p, int m, double delta);

    // The chart's value of a point (kNoPoint for a group not shown).
    double ChartValue(const TLaktChartSettings &settings, int p, int m) const;

private:
    void readRows(TSqlConnection *herd, TSqlConnection *common, bool resetLevels);
    TLaktGroupValues group(int p) const;
    // The rows as read or last written (a group without a row: as in memory).
    std::array<TLaktGroupValues, 4> stored_{};
};

// The characters a month edit accepts: control characters, ",", digits and
// the minus (a value below 0 is refused when the edit is left, never altered).
bool LaktEditAcceptsKey(QChar c);
