#pragma once
// TFoderstatNF: the NorFor ration calculation object. Every window that computes
// rations owns one. It turns a type ration, a young-stock ration or a one-day
// feeding check of the herd database into the NorFor component's documents,
// calls the component and writes the answer back to the herd tables.
//
// What it needs of the NorFor data module (the reference lists, the login and
// the error cleaner) and of the component comes in through TFoderstatNFSources,
// which the data module installs once (SetFoderstatNFSources); tests hand their
// own. The herd and Common connections are those of the database object
// (DbGlobals); the herd key, the period and the print-XML switch come from the
// settings object (Globals).
//
// The calculation routines answer whether they ran to the end and wrote their
// result (a refusal for missing data, a NorFor error or a blank document schema
// answers false), so that callers stamp only what happened.

#include "CommonSql/SqlDataSets.h"
#include "norfor/xml/DotNetDataSet.h"

#include <QDateTime>
#include <QSet>
#include <QVariantMap>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QWidget;
class TDbProgress;

// ---- The component as the calculation object uses it ---------------------------

// The calculation operations of the NorFor Plan component (ComXmlClient); errors
// are exceptions whose message is the component's text.
class TFoderstatComponent {
public:
    virtual ~TFoderstatComponent() = default;
    virtual QString GetEmptyDataSet(const QString &name) = 0;
    virtual QString CalculateRation(const QString &login, qint64 herd, const QString &animalXml,
                                    const QString &rationXml, const QStringList &parameterIds) = 0;
    virtual QString GetRecommendations(const QString &login, const QString &animalXml,
                                       const QStringList &parameterIds) = 0;
    virtual QString OptimizeRation(const QString &login, qint64 herd, const QString &animalXml,
                                   const QString &feedstuffXml, const QString &constraintXml, bool autoBalance) = 0;
    virtual QString CalculateFeedingCheck(const QString &login, qint64 herd, const QString &animalXml,
                                          const QString &rationXml, const QStringList &parameterIds,
                                          const QDateTime &when) = 0;

    // True when the component runs in our process and takes the ration operations'
    // documents as they stand (no text on either side): the operations below, whose
    // replies are the documents. A component that talks text answers false and is
    // never asked for them.
    virtual bool TakesDocuments() const { return false; }
    virtual std::unique_ptr<TDNDataSet> CalculateRationDocuments(const QString &login, qint64 herd,
                                                                 TDNDataSet &animals, TDNDataSet &ration,
                                                                 const QStringList &parameterIds);
    virtual std::unique_ptr<TDNDataSet> GetRecommendationsDocuments(const QString &login, TDNDataSet &animals,
                                                                    const QStringList &parameterIds);
    virtual std::unique_ptr<TDNDataSet> OptimizeRationDocuments(const QString &login, qint64 herd,
                                                                TDNDataSet &animals, TDNDataSet &feedstuffs,
                                                                TDNDataSet &constraints, bool autoBalance);
};

// What the NorFor data module lends the calculation object.
struct TFoderstatNFSources {
    // cdsHerdFeedStuffs: FeedStuffID, FormattedFeedStuffID, DM (g/kg), Price_Kg, PriceActual_Kg.
    TClientDataSet *HerdFeedStuffs = nullptr;
    // cdsFRCParameter / cdsOFCParameter: FRCParameterID resp. OFCParameterID, DecimalPlaces.
    TClientDataSet *FRCParameters = nullptr;
    TClientDataSet *OFCParameters = nullptr;
    // The animal-parameter list: AnimalParameterID, AnimalTypeID, Mandatory, IsDecimal,
    // ValidStringValues, ValidateMin, ValidateMax.
    TClientDataSet *AnimalParameters = nullptr;
    // The data module's login id (read at every call).
    std::function<QString()> LoginId;
    // CleanNorForError: the component's error text without its technical prefixes.
    std::function<QString(const QString &)> CleanNorForError;
    // Creates the object's own component; empty when the component is not installed.
    std::function<std::unique_ptr<TFoderstatComponent>()> NewComponent;
};

void SetFoderstatNFSources(const TFoderstatNFSources &sources);
const TFoderstatNFSources &FoderstatNFSources();

// Windows of the calculation (replaceable by tests, which must never wait on a
// modal window): the string-list window of collected messages.
using TFoderstatListPresenter = std::function<void(const QString &caption, const QStringList &lines, int width)>;
void SetFoderstatListPresenter(TFoderstatListPresenter presenter);
void ShowFoderstatList(const QString &caption, const QStringList &lines, int width);

// ---- Small data of the unit -----------------------------------------------------

struct TAnimalParameterData {
    QString AnimalParameterID;
    int AnimalTypeID = 0;
    bool Mandatory = false;
    bool IsDecimal = false;
    QString ValidStringValues;
    double ValidateMin = 0;
    double ValidateMax = 0;
};

struct TRasData {
    int Code = 0;        // KDRAS; 0 = empty entry
    int Sex = 0;         // KDKOEN: 1 male, 2 female
    QString ShortName;   // BERASK (20)
    QString LongName;    // BERASL
    QString NorForRace;  // BENFFRCRAS (20)
    int BirthWeight = 0, AdultWeight = 0, AdultWeight2 = 0, Vikdhull = 0;
    double HullStart = 0, HullEnd = 0;
};

struct TFstGrpDataNF {
    int Id = 0;
    QString Name;
    bool Changed = false;
    QString FeedingStrategy;   // "TMR" or "Seperate"
};

// The feed-ration alternatives of the next period (entries 1..14 by id).
class TFstGrpNF {
public:
    TFstGrpNF();
    int Period = 0;   // YYYYMM: the current period plus one month
    int Count = 0;    // id of the last alternative read
    std::array<TFstGrpDataNF, 15> Entries;   // index 0 unused
    bool Load();
    void ReadGroups();
    void Clear();
    // The strategy of an alternative ("" outside 1..14).
    QString Strategy(int id) const;
};

struct TDjurGrpDataNF {
    int Id = 0;
    QString Name;
    QString Stable;   // "Tied up" or "lose housing"
    int Places = 0;
};

// The herd's animal groups (entries 0..99 by id; 0 is the herd).
class TDjurGrpNF {
public:
    std::array<TDjurGrpDataNF, 100> Groups;
    void Clear();
    bool Load();
};

// ---- Small calculation functions --------------------------------------------------

int KoenFromDjurTyp(int kind);
QString AnimalParameterSuffix(int kind);
bool MinMaxInRange(const TField &value, const TField &maximum);
bool HasNorForValue(const TField &field);
bool HasNorForValue(const QVariant &value);
double LinearInterpolate(int x, int x0, int x1, double y1, double y0);
int DryPeriodGestDay();
int CloseUpGestDay(int level, int breed, int daysCows, int daysFirstCalvers);
int HeiferGestDay(int kind, bool live, int startAge, int endAge, int breed, int calvingAgeMonths);
// ConcentratePctByPs and ForagePctByPs are the data module's (NorForDataModule.h).
// The category names of type-ration columns (IDFSTTYP 1..5); empty outside.
QString QlmstCategoryName(int category);
// The title of a type-ration column: the category name, then " " + from + "-" + to
// when the first day after calving is set (an empty to stays empty), " " + to
// when only the last day is set, the name alone when neither is.
QString QlmstColumnTitle(int category, const QVariant &dayFrom, const QVariant &dayTo);
// The category names of cow feeding checks (IDEFKTYP 1..5); empty outside.
QString EfkCategoryName(int category);
// The amounts of a type ration for every whole yield between its levels.
void InterpolateQlmstAmounts(TClientDataSet &table, int rationId);

// ---- The calculation object ---------------------------------------------------------

class TFoderstatNF {
public:
    // With the installed sources, else those of the data module that exists (NorForData).
    // Raises platform::Exception when the component is not installed.
    explicit TFoderstatNF(QWidget *owner = nullptr);
    TFoderstatNF(const TFoderstatNFSources &sources, QWidget *owner = nullptr);
    ~TFoderstatNF();
    TFoderstatNF(const TFoderstatNF &) = delete;
    TFoderstatNF &operator=(const TFoderstatNF &) = delete;

    // ---- members ----
    std::unique_ptr<TFoderstatComponent> XmlClient;
    std::vector<TAnimalParameterData> AnimalParams;
    QStringList ResultParams, OfcParams, CalcParams, ExtraLimitParams;
    QStringList CalcParamArray;   // "NEL" alone when CalcParams is empty
    bool BatchMode = false;
    QStringList Messages;
    bool CalcOk = true;
    QString MissingNote;
    int MilkPrice = -1;
    bool FirstCalverGainOn = false;
    double FirstCalverGain = 0;
    TFstGrpNF Alternatives;
    TDjurGrpNF AnimalGroups;
    int CurrentAlternative = 1;
    TRasData Breeds[101][3];   // [code 1..100][sex 1..2]

    // The document templates (their last contents stay until the next calculation).
    TDotNetDataSet EmptyAnimalDataset, EmptyRationDataset, EmptyOptimizationFeedStuff,
        EmptyOptimizationConstraint, EmptyRecDataset;
    TDNDataSetTable *AnimalTable = nullptr, *AnimalValueTable = nullptr, *WorkTable = nullptr,
                    *ConstraintTable = nullptr, *OptFeedTable = nullptr, *FeedLimitTable = nullptr,
                    *RecommendationTable = nullptr;
    // Clones for one calculation.
    std::unique_ptr<TClientDataSet> HerdFeeds, FrcParamDefs, OfcParamDefs;
    std::unique_ptr<TUniTable> AltFeeds;

    // ---- reference data ----
    void LoadAnimalParameters();
    bool IsAnimalParameter(const QString &id) const;
    bool GetAnimalParamLimits(const QString &id, double &minimum, double &maximum) const;
    void LoadBreedSettings();
    void ClearBreedSettings();
    void ReloadBreedSettings() { LoadBreedSettings(); }
    QString NorForRaceOf(int breed, int fallback) const;
    double BreedBirthWeight(int breed, int kind) const;
    double BreedAdultWeight(int breed, int kind) const;
    double BreedVikdhull(int breed, int kind) const;
    double BreedHullStart(int breed, int kind) const;
    double BreedHullEnd(int breed, int kind) const;
    QString StableOf(int group) const;
    void LoadResultParameters(int mode);
    void LoadOfcParameters(int mode);

    // ---- documents ----
    bool PrepareAnimalDataset();
    bool PrepareRationDataset();
    bool PrepareOptFeedDataset();
    bool PrepareOptConstraintDataset();

    // ---- inputs and look-ups ----
    void AddOptFeeds();
    void BuildCalcParamArray(TDataSet &limitRows, int kind);
    bool LoadRecommendations();
    int HerdFeedStuffIdOf(const QString &formattedId);
    QString FormattedIdOf(qint64 feedStuffId);
    double DmFactor(bool toDryMatter) const;
    static QString ColumnAnimalId(int column, int level);
    static void ParseAnimalId(const QString &animalId, int &column, int &level);

    // ---- notes, captions, prices ----
    void AddMissingNote(const QString &fragment);
    static QString AnimalParameterCaption(const QString &id);
    bool LoadFeedPrices(const QString &headerTable, const QString &priceColumn, const QString &clause);
    int FeedRowOf(const QString &formattedId);

    // ---- type rations ----
    // kind 0 consequence, 1 optimisation, 2 auto-balancing; level 1..21 or 99.
    // True when the calculation ran and its answer was written back.
    bool CalcCowRation(const QString &where, int kind, int rationId, int level);
    // The consequence calculation of the given levels (1..21) of one column in one call, as
    // the feed-amount dialog makes it: the same as CalcCowRation(where, 0, rationId, n) for
    // each level n in turn, the other levels left as they are. The levels whose calculation
    // ran and was written back (those a call of their own would answer true for).
    QSet<int> CalcCowLevels(const QString &where, int rationId, const QList<int> &levels);
    // True when every column's calculation ran.
    bool CalcAllCowLevels(int rationId, int kind);
    bool BuildCowAnimals();
    bool CowParameterValue(int index, int level, double &value);
    QString StringParameterValue(int index, int level);
    static int ParityOf(int category, int level);
    static int AnimalTypeIdOf(int kind);
    QString ColumnCaption(int category, int level, const QString &daysCows, const QString &daysFirstCalvers) const;
    double MilkPriceValue();

    // ---- young stock ----
    bool CalcYoungStockRation(const QString &filter, int kind, int rationId);
    bool CalcAllGrowthIntervals(int rationId, int kind);
    bool AddYoungStockAnimal(TDataSet &interval);
    bool YoungStockParameterValue(int index, int animalType, double &value);
    QString YoungStockStringValue(int index);

    // ---- feeding checks ----
    // True when at least one category was evaluated and no error was collected.
    bool RunFeedingCheck(int checkId, int checkKind);
    // True when the category was evaluated and written.
    bool CalcFeedingCheck(int checkId, int category, int checkKind);
    bool AddFeedingCheckAnimal(TDataSet &category);
    bool FeedingCheckParameterValue(int index, int animalType, double &value);
    QString FeedingCheckStringValue(int index);

    static int IntervalEndAge(const TDataSet &interval, const TDataSet &header);
    static QString GrowthIntervalText(int kdudftyp, const QString &fom, const QString &tom);
    static QString FeedingCheckCategoryText(const TDataSet &category, const TDataSet &header);

    // Binds the rows the value functions read (a calculation does this itself):
    // the ration or check header, the column, interval or category row, the level
    // range and the calculation kind.
    void Bind(TDataSet *ration, TDataSet *column, int first, int last, int kind)
    {
        rationRow_ = ration;
        columnRow_ = column;
        levelFirst_ = first;
        levelLast_ = last;
        calcKind_ = kind;
    }

    QString LoginId() const;
    qint64 HerdId() const;

private:
    struct CowContext;
    struct YoungContext;
    struct CheckContext;
    void construct(QWidget *owner);
    bool prepareTemplate(TDotNetDataSet &templ, const QString &schema, const QString &blankMessage);
    void readCalcSettings();
    void openClones(bool ofc);
    void freeClones();
    // The end of every calculation: its herd tables closed, the clones freed.
    void endCalculation(std::initializer_list<TUniTable *> tables);
    void selectAlternative(int alternative);
    void showCollected(bool oneLevel, const QString &caption);
    // Runs the steps of a run over many columns, intervals or categories with BatchMode
    // set, under the progress window; shows the collected messages at the end.
    void runBatch(const QString &caption, const QString &gauge, const QString &listCaption,
                  const std::function<void(TDbProgress *)> &steps);
    void dumpXml(const QString &name, const QString &text) const;
    // True when the documents go on file (the print-XML switch).
    bool dumpingXml() const;
    // The component's answer to a ration calculation or optimisation of the documents: the reply
    // document of a component in our process, else the reply text read into EmptyRationDataset.
    // With the print-XML switch the documents and the reply go on file ("consanimal", "consration"
    // or "optanimal", "optfeedstuff", "optconst", then "optres", each name + suffix + ".xml").
    // What the component raises reaches the caller.
    TDNDataSet &calculateOnComponent(bool optimise, bool autoBalance, const QString &suffix);
    std::unique_ptr<TDNDataSet> reply_, recommendations_;
    // The animal document as text; written again only when its rows changed
    // since the last writing (recommendations and calculation send the same).
    QString animalDocumentXml();
    QString animalXml_;
    std::vector<quint64> animalXmlVersions_;
    QString cleanError(const QString &text) const;
    void addLimitRow(TDataSet &feedRow, int n, int feedId, const QString &animalId);
    void addConstraintRows(const QString &animalId, TDataSet &limitRows, bool &hasConstraint);
    void applyLockedLimits(TDataSet &controls, int n, const QString &animalId);
    void clearControlValues(TDataSet &controls, int first, int last);
    // The old values of levels first..last of the current control row (within an edit).
    void clearControlLevels(TDataSet &controls, int first, int last);
    void negateRowNumbers(TDataSet &rows);
    void deleteNegativeRows(TDataSet &rows);
    int decimalsOf(const QString &param, bool ofc) const;
    bool beginControlRow(TDataSet &controls, const QString &param, int position, const QVariantMap &newRowKeys);
    // value: the control's value; maxAtRation: the upper recommendation the calculation gave
    // at the ration (a mineral's at the ration's own intake), null when the answer has none.
    void setControlLevel(TDataSet &controls, TDataSet &limitRows, const QString &param, int n, const QString &animalId,
                         const QVariant &value, const QVariant &maxAtRation, bool moved);
    // Every row of the table that openRows() opens (inside the batch, after the result parameters
    // of the mode are loaded) calculated by calc() under the progress window, info() giving the
    // window's text (empty: kept); true when every calculation answered true.
    bool calcEachRow(const QString &caption, const QString &gauge, int resultMode,
                     const std::function<std::unique_ptr<TUniTable>()> &openRows,
                     const std::function<QString(TDataSet &)> &info, const std::function<bool(TDataSet &)> &calc);
    // Every row's IDRADNR negated, then `write`; the rows still negative afterwards are deleted
    // (also when `write` fails, after cancelling the pending edit).
    void renumberRows(TDataSet &rows, const std::function<void()> &write);
    // The optimised amounts onto the feed rows (VIGIVAn, VIGIVAKGTSn, IDRADNR), each feed row
    // posted once for all its levels; level(AnimalID, n, keys) tells whether an amount row counts,
    // its level and the key fields of its feed row besides IDFODNR.
    void writeOptimizedAmounts(TDataSet &feeds, TDNDataSetTable *amounts,
                               const std::function<bool(const QString &, int &, QVariantMap &)> &level);
    // The control rows from a result table (the value rows of one parameter grouped, each
    // control row posted once with its old values of levels first..last cleared in the same
    // edit); level(AnimalID, n) tells whether a row counts and its level.
    void writeResultControls(TDataSet &controls, TDataSet &limitRows, TDNDataSetTable *values, const QString &idField,
                             int first, int last, const std::function<bool(const QString &, int &)> &level,
                             const std::function<QVariantMap(const QString &)> &newRowKeys);
    QString missingList() const;
    void reportMissing(const QString &lead, const QString &target);
    QString componentErrorText(std::exception_ptr error) const;
    // LoadRecommendations for a ration calculation: a NorFor error clears CalcOk and keeps its
    // cleaned text in recommendationError_; true when a recommendation filled a limit.
    bool fetchRecommendations();
    // The refusal of a calculation that cannot go on: NorFor's error of the recommendations in
    // the form of the calculation call's error, else the missing items of an optimisation.
    void reportRefusal(const QString &where, const QString &target);
    bool youngValue(const QString &id, int type, const TDataSet &header, const TDataSet &interval, double &value);
    bool appendAnimal(const QString &animalId, int animalType, int paramType, const QString &itemTarget,
                      const std::function<bool(int, double &)> &decimal, const std::function<QString(int)> &text);

    TFoderstatNFSources sources_;
    QWidget *owner_ = nullptr;
    bool alternativeRead_ = false;
    // The rows the value functions read during one calculation.
    TDataSet *rationRow_ = nullptr;    // RV_BESTYP / rv_besudf / rv_besefk
    TDataSet *columnRow_ = nullptr;    // RV_BESTYPK / rv_besudfk / rv_besefkk
    int levelFirst_ = 1, levelLast_ = 21;
    // The levels of a CalcCowLevels call within levelFirst_..levelLast_; empty: all of them.
    QSet<int> onlyLevels_;
    // The levels of the call without any amount: left out and their values cleared.
    QSet<int> unfedLevels_;
    bool inLevels(int n) const { return onlyLevels_.isEmpty() || onlyLevels_.contains(n); }
    void leaveOutUnfedLevels(TDataSet &controls, int column);
    int calcKind_ = 0;
    QString recommendationError_;
    // The recommended limits of the last recommendations by animal and parameter (the
    // first row of each pair in the reply's order): set when the value passes HasNorForValue.
    struct Recommended {
        std::optional<double> min, max;
    };
    QHash<QString, Recommended> recommended_;
    static QString recommendedKey(const QString &animalId, const QString &param) { return animalId + u'\x1f' + param; }
    // A consequence calculation sends no limits: the constraint rows its recommendations
    // would have added are only counted.
    int unsentConstraints_ = 0;
    bool constraintsEmpty() const { return (!ConstraintTable || ConstraintTable->IsEmpty()) && unsentConstraints_ == 0; }
    // The decimals of the FRC parameters asked for during one calculation.
    mutable QHash<QString, int> frcDecimals_;
    int breed_ = 0;
    double lactatingAnimals_ = 0;
    int checkKind_ = 0;
    QSet<int> builtLevels_;
    int checkErrors_ = 0;
};
