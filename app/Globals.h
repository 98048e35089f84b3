#pragma once
// TGlobals: the one program-wide settings object. It knows where the program's
// files are, reads and writes the settings files, keeps the command-line flags,
// the current herd and period, the web-service settings and the animal-list
// sort keys.
//
// Files (see platform/core/Paths.h for the folders):
//  - "quelmirainst.ini" in the program folder: read only; names the folders
//    (section `Sökvägar`) and holds the switches of section `Special`;
//  - "quelmira.ini" in the data folder: read at construction and by
//    ReadSettings, written by WriteSettings; other windows keep their own
//    sections in it through `IniFileName`;
//  - "MSKSTAT.INI" in the configuration folder: `Sökvägar` `ProgPath` and
//    `KommDataPath`, `Antal` "Ej sända".
// The start-up sequence creates the object and sets the global `Globals`.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TAppDbHost;
namespace platform::ds {
class DataGrid;
class DataSet;
}

// The values of a herd's register row beside its numbers and name.
struct THerdRegisterValues {
    QDateTime DAANDRING, DAHAMTNING, DAPROV, DTLASTSYNC;
    bool KDIMPORT = false;
};

// What a window is about to do with a feedstuff (CheckFeedStuffChange): bit 0
// delete it, bit 1 change its values or prices, bit 2 remove it from the
// herd's table (the data module names them faDelete, faChange, faRemove).
using TFeedStuffActions = unsigned;

// Bits of a herd feedstuff's usage value (FeedStuffUsage): bit n-1 for
// feed-ration alternative n (1 to 14) of the next period, then these.
constexpr int kUsageRecentHistory = 0x4000;   // feed history of the last 16 months
constexpr int kUsageOldHistory = 0x8000;      // feed history before that
constexpr int kUsageInMixture = 0x10000;      // an ingredient of a mixture

class TGlobals {
public:
    // The folders the object works on. An empty folder is the platform's
    // default: the program folder, the user's data folder (the default of the
    // installation file's `Data` and of the folders under it) and the user's
    // configuration folder.
    struct Folders {
        QString programDir;
        QString dataDir;
        QString configDir;
    };

    TGlobals();
    explicit TGlobals(const Folders &folders);
    virtual ~TGlobals();
    TGlobals(const TGlobals &) = delete;
    TGlobals &operator=(const TGlobals &) = delete;

    // --- Files and switches (set by the constructor) ---
    QString InstIniFileName;   // program folder + "quelmirainst.ini"
    QString IniFileName;       // DataPath() + "/quelmira.ini"
    bool Param1 = false;       // no backup at exit, no pruning of old backups
    bool Param2 = false;       // restore skips its media-name and version checks
    bool DBMonitorMoskel = false;
    bool DBMonitorNorFor = false;
    int AutoBackupMaxGenerations = 30;
    QString DBHostName;        // SQL host and instance of the program's databases
    QString StartDir;          // the process's current folder at construction
    // A failure while reading the settings files or making the folders they
    // name during construction ("Fel vid läsning av <file>", "Kan inte skapa
    // mappen <folder>", shown as an error); empty when none. The object then
    // goes on with the defaults of the keys it could not read. A settings file
    // that cannot be written is no load error: while this object lives, a
    // failed save of any settings file is shown once (IniFile's write-failure
    // notice), until a save of that file succeeds again.
    QString LoadError;

    // --- Database logins ---
    QString NorForDbUserName;  // "sa"
    QString NorForDbPassword;  // the installation's administrator password; "/PASSWORD:" replaces it
    QString NorForDBHost;      // `Sökvägar` `NorForDBHost`
    QString NorForDBName;      // `Sökvägar` `NorForDBName`

    // --- Command-line flags (set by start-up after construction) ---
    bool UseTestService = false;
    bool UseSweTestService = false;
    bool PrintXml = false;

    // --- Current herd and period (0 / null = none) ---
    int IDFORNR = 0;           // association number
    int IDBESNR = 0;           // herd number
    QString CurrentHerdName;   // at most 28 characters
    QDateTime DAANDRING, DAHAMTNING, DAPROV, DTLASTSYNC;
    bool KDIMPORT = false;
    int CowPlaces = 0;         // KOPLATSER of the herd
    bool KDFSTFLAG = false, KDPARAFLAG = false;
    bool KDSKVIFST = false, KDSKVIPML = false, KDSKVISJK = false;
    bool KDSAMIFST = false, KDSAMIPML = false, KDSAMISJK = false;
    int IdPnr = 0;             // YYYYMM
    QDateTime DAPROVMJK, DAPERSLUT, DAPERSTART;

    int HerdKey() const;                   // association x 1000000 + herd
    QString CurrentHerdNumberText() const; // "association-herd" without leading zeros
    QString HerdDatabaseName() const;      // "SE" + the herd number zero-filled to 6 digits

    // --- Selecting and loading the herd ---
    // Stores the herd as the current one (name cut to 28 characters); with
    // `openDatabase` opens its database, or closes the herd database when
    // association or herd is below 1. The result of opening or closing
    // (false when not asked to open).
    bool SelectHerd(int association, int herd, const QString &name, const THerdRegisterValues &values,
                    bool openDatabase, bool reportFailures);
    // Parses the typed number and, when valid, selects it without opening.
    bool SelectHerdByNumber(const QString &typed, const QString &name, const THerdRegisterValues &values);
    // Selects the herd from its register row and opens its database; true
    // when the row exists and the database opened.
    bool OpenHerd(int association, int herd, bool reportFailures);
    // Re-reads the current herd's register row, cow places and report choices.
    bool LoadCurrentHerd();
    // The latest period of the herd; clears the period fields first.
    bool LoadCurrentPeriod();
    THerdRegisterValues CurrentRegisterValues() const;
    int CountHerds() const;
    bool HerdExists(int association, int herd) const;

    // --- Questions about the herd's data ---
    bool HasCurrentPeriod() const;
    bool LatestPeriodCalculated() const;
    bool HasRecentFeedHistory() const;
    bool HasMonthData() const;
    bool HasAnimals() const;
    bool HasCalculatedPeriods() const;
    bool HasLactationCurves() const;
    bool HasMilkPriceDate() const;
    int PreviousPeriod() const;                 // IdPnr minus one month
    int FirstStartedPeriod() const;             // 0 when none
    QDateTime PreviousTestMilkingDate() const;  // null when none

    // --- Herd register upkeep ---
    void SetHerdImportState(int association, int herd, const QDateTime &fetchDate, bool imported,
                            const QDateTime &testDate);
    void UpdateHerdImportState(int association, int herd, const QDateTime &testDate);
    void CheckImportedData();
    bool SetHerdLastSync(int association, int herd, const QDateTime &when);
    void UpdateHerdAnimalGroup();

    // --- Names ---
    QString AnimalGroupName(int group) const;
    QString FeedGroupName(int alternative) const;
    QString BreedAbbreviation(int breed) const;
    // The breed code of the herd's largest breed group (SRB, SLB or SJB
    // counted over the active animals); 1 when none is found. A filter text
    // (fields kdras and antal) restricts the three counted rows.
    int DominantBreed(const QString &filter = QString()) const;

    // --- Herd settings in RV_BESVAR ---
    void ReadCalcFlags();
    bool WriteCalcFlags();
    void ReadReportChoices();
    // Integers are -1 when null; the two flags are true exactly when 1.
    void ReadCalcSettings(int &PROREECM, int &ANBERDAGFR, double &VIKGFKTILL, bool &KDFKTILL, double &VIKGAKTILL,
                          bool &KDAKTILL) const;

    // --- Herd feedstuff usage ---
    int FeedStuffUsage(const QString &feedStuffId, bool inMixture) const;
    // Shows the refusal or asks before deleting; true when the action may go on.
    bool CheckFeedStuffChange(int usage, TFeedStuffActions actions) const;
    static QString FeedStuffUsageText(int usage);

    // --- Animal-list sort keys ---
    static constexpr int kListKinds = 5;
    std::array<QString, kListKinds> ListSortKeys;   // the herd's chosen key per list kind
    QStringList SortKeys;          // every key, in order
    QStringList SortKeyCaptionList;// the caption of each key (parallel)
    QStringList SortKeysKind2, SortKeysKind3, SortKeysKind4;   // keys allowed in kinds 2, 3, 4
    // The caption of a key; empty when it is not a sort key.
    QString SortKeyCaption(const QString &key) const;
    // Fills `captions` with the caption of each key that holds no "^" and is a
    // sort key; `keyIndexes` gets each caption's index in SortKeys.
    void SortKeyCaptions(QStringList &captions, QList<int> &keyIndexes, const QStringList &keys) const;
    // The key of an item of a caption list (its attached index); empty for -1
    // or an index out of range.
    QString SortKeyOfItem(const QList<int> &keyIndexes, int item) const;

    // --- Parameter-selection modes ---
    // Sets the group and report of a selection mode (0 to 19; masked with
    // 0x7F); modes 11, 13, 15, 17 and 19 leave the report as it is; a mode
    // above 19 sets neither.
    void ReportDefKey(int mode, int &report, int &group, int variant = 0) const;
    // "IDGROUP = <group> AND IDREPORT = <report>"; empty for a mode above 19.
    QString ReportDefFilter(int mode, int variant = 0) const;

    // --- Report definitions (RV_RAPPDEFNF of the herd) ---
    // Replaces the rows of the group and report by one row per identifier, in
    // one transaction, numbered from firstNumber; false (and nothing changed)
    // on failure or for a negative number.
    bool StoreReportParams(int report, int group, const QStringList &paramIds, int firstNumber = 0);
    bool SaveReportParams(int mode, const QStringList &paramIds);
    // The identifiers in SORTORDER; none for a negative number.
    std::optional<QStringList> LoadReportParams(int report, int group) const;
    std::optional<QStringList> ReportParams(int mode) const;
    // Replaces the target rows by the rows of a saved standard set of Common
    // (RV_SRAPPDEFNF), in one transaction; false (nothing changed) on failure.
    bool CopyReportDefinition(int setNumber, int sourceGroup, int sourceReport, int targetGroup, int targetReport);
    // The grid's columns after its fixed ones, saved for the mode.
    bool SaveGridColumns(const platform::ds::DataGrid &grid, int mode);
    // Shows the fixed columns and the saved ones of the mode from the full
    // list of column-definition lines (modes 1 and 3 add new columns, see
    // MergeGridColumnNames).
    void ApplyGridColumns(platform::ds::DataGrid &grid, const QStringList &fullEntries, int mode);

    // --- Sort keys of the herd's lists (RV_BESVAR) ---
    bool ReadListIndexes();
    bool WriteListIndexes();
    // The field list of the item's key: the RV_INDAKT index of that name, else the key itself.
    QString SortFieldsOfItem(const QList<int> &keyIndexes, int item) const;
    void ListTableIndexNames(QStringList &names, const QString &table) const;
    void ListSingleFieldIndexNames(QStringList &names, const QString &table) const;
    void ListTableIndexCaptions(QStringList &captions, QList<int> &keyIndexes, const QString &table) const;

    // --- Search and sort commands ---
    // The search dialog over the data set: mode 1 searches while typing.
    int ShowFindDialog(QWidget *owner, platform::ds::DataSet &dataSet, int mode, const QString &tableName);
    // The sort dialog over the data set; the keys are index names (empty:
    // every index of the table).
    int ShowSortDialog(QWidget *owner, platform::ds::DataSet &dataSet, const QString &tableName,
                       const QStringList &keys = {});

    // --- Web services ---
    QString WebServiceUser;        // held in clear in memory only
    QString WebServicePassword;
    QString WebServiceURL;         // fetch address
    QString WebServiceURLSend;     // send address
    int WebServiceFunction = 11;
    int WebServiceFunctionSend = 0;
    int Mejupp = 35;
    int WebServiceFetchMethod = 0;
    int WebServiceSendMethod = 0;
    bool SendAfterFetch = true;
    int KommBrowser = 0;
    QString KommProgPath;
    QString WebGatlaURL;
    // The stored web-service login (WebServiceLogin.h): fills the user and
    // password; false (both cleared) on any failure.
    bool ReadWebServiceLogin();
    // Stores the non-blank ones; false on a failure.
    bool WriteWebServiceLogin();
    // The category of the web-service user (0 to 11).
    int UserCategory() const;

    // --- Other settings of the settings file ---
    QString KtoDataPath;           // folder of the former dBase data
    double SpinStepMJPerECM = 0.1;
    double SpinStepAATPerECM = 0.5;
    double SpinStepAATPerMJ = 0.1;
    double SpinStepFoder = 0.1;
    double SpinStepMinFoder = 0.001;   // stored in grams, held in kilograms
    bool ScalerFoderstat = true;       // `Scaler` `Foderstatsberäkning`
    bool ScalerMedLakt = true;         // `Scaler` `Medellaktationskurva`
    int ScalerPercent = 100;
    bool StayOnTopUtfodring = true;    // `StayOnTop` `Utfodringsutrustning`
    bool StayOnTopAnteckningar = true; // the notes window
    bool StayOnTopDjuruppgifter = true;
    bool ShowNotes = false;            // `Anteckningar` `Show`
    bool ShowErrors = true;            // `Optimering` `ShowErrors`
    bool HeaderLogo = true;            // `Utskrift` `HeaderLogo`
    bool HideGraphs = false;           // `Foderstatsberäkning` `HideGraphs`
    bool Hints = true;                 // `Övrigt` `Hints`
    int AvkStart = 20, AvkStep = 2, AvkEnd = 30;

    // --- "MSKSTAT.INI" ---
    QString ProgPath;
    QString StatKommDataPath;
    int UnsentCount = 0;

    // Month abbreviations, months 1 to 12 at indexes 0 to 11.
    QStringList MonthNames;

    // --- Operations ---
    bool ReadSettings(bool readCurrentHerd);
    bool WriteSettings();
    bool WriteCurrentHerd();
    void ReadCurrentHerd(int &association, int &herd);
    bool ReadStatIni();
    bool WriteUnsentCount();

    QString ReadInstIniString(const QString &section, const QString &key, const QString &defaultValue) const;
    QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Raises platform::EIniFileException when the file cannot be written.
    void WriteIniString(const QString &section, const QString &key, const QString &value);

    // Folders of the installation file (read on every call), without a
    // trailing separator.
    QString DataPath() const;
    QString KommDataPath() const;
    QString BackupPath() const;
    QString BackupServiceDataPath() const;
    QString BackupServiceLocalDataPath() const;
    QString WSvcUtilPath() const;
    QString ExeDir() const;          // the program folder with a trailing "/"
    QString ImagesPath() const;      // DataPath() + "/Images"
    QString LogoBitmapPath() const;  // ImagesPath() + "/Quelmira_mini.bmp"
    // Copies each image shipped in the program folder's "data/Images" (the
    // report logo) that the data folder's "Images" lacks, making the folder
    // when needed; files already there are kept. The constructor calls it.
    // True when it copied files and none failed.
    bool InstallShippedImages() const;
    QString StatIniName() const { return QStringLiteral("MSKSTAT.INI"); }
    QString StatIniFileName() const; // the configuration folder's "MSKSTAT.INI"

    bool UseBackupService() const;   // `Settings` `BackupService` (read now) is "1"
    int OfcMaxLength() const;        // `Settings` `OFCMaxLength` (read now); 45 when absent, 0 or no number

    QString DbUserName() const { return QStringLiteral("sa"); }
    QString DbDefaultPassword() const;

    QString GetProductName() const;
    QString GetFileDescription() const;
    QString GetProductVersion() const;
    QString GetFileVersion() const;
    QString GetLegalCopyright() const;
    QString GetCompanyName() const;
    QString GetDatabaseVersion() const;
    QString GetShortName() const;

    bool HideAlternativeFeedLimits() const { return true; }

    // Web-service addresses: the defaults and the former addresses that the
    // settings file may still hold (replaced on reading).
    static QString DefaultFetchURL();
    static QString FormerFetchURL();
    static QString DefaultSendURL();
    static QString FormerSendURL();
    static QString DefaultPortalURL();
    static QString FormerPortalURL();

private:
    void construct();
    void fillSortKeyLists();
    QString installationFolder(const QString &key, const QString &defaultFolder) const;
    QString defaultDataFolder(const QString &under) const;

    Folders folders_;
    std::unique_ptr<TAppDbHost> dbHost_;   // the database layer's host while this object lives
    // The settings files' write-failure notice this object replaced while it lives.
    std::function<void(const QString &, const QString &)> writeFailureNoticeBefore_;
};

// The settings object, set by the start-up sequence.
extern TGlobals *Globals;

// A typed herd number "FF-BBBBBB": the first "-" is the 2nd or 3rd character,
// at most 6 characters follow it, and both numbers are above 0. A part that
// is no number raises platform::EConvertError.
bool ParseHerdNumber(const QString &text, int &association, int &herd);

// Feedstuff identifiers: "001-0012-001" is stored, "1-12-1" shown. A part
// that is no number raises platform::EConvertError.
QString ShortFeedStuffId(const QString &id);
QString FullFeedStuffId(const QString &typed);

// The saved column names of a grid with every column of the full list (after
// its fixed ones) that is not saved yet put right after the last saved column
// of its group, or at the end when that is the last one or the group has none.
QStringList MergeGridColumnNames(const QStringList &saved, const QStringList &fullEntries, int fixedCount);

// Whether a key is allowed in a list kind: kinds 0 and 1 allow every key,
// kinds 2, 3 and 4 their own lists; any other kind none.
bool IsListSortKey(int kind, const QString &key);

// The folder of the browser program from the registry store's application
// path of "IEXPLORE.EXE", upper-cased, without "\IEXPLORE.EXE"; empty on any
// failure (and on this platform usually empty).
QString InternetExplorerPath();

// Switches the application's tool tips on or off.
void SetApplicationHints(bool on);
bool ApplicationHints();
