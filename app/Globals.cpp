/*
 * Holds the settings, folders, sort keys and herd identity used throughout the program.
 * Construction follows a fixed order: the installation file beside the program names the data
 * folder, and the settings file in that folder supplies most of the remaining values. Folder
 * getters read the installation file again on each call, whereas ordinary settings are fields
 * filled by ReadSettings and partly stored by WriteSettings. The constructor also installs two
 * process-wide hooks, the database host and the write-failure handler, which the destructor takes
 * back.
 */
#include "app/Globals.h"

#include "app/AppDbHost.h"
#include "app/GlobalsSupport.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

// The constructor does not set this pointer; whoever creates the object assigns it. The destructor
// clears it if it still points to the object being destroyed.
TGlobals *Globals = nullptr;

namespace {
using platform::IniFile;

// Looked for in the program folder; the settings file named below lies in the data folder that
// this one may redirect.
const QString kInstIni = QStringLiteral("quelmirainst.ini");
const QString kSettingsIni = QStringLiteral("quelmira.ini");

// Section and key names used more than once.
const QString kSpecial = QStringLiteral("Special");
// These Swedish texts are section and key names stored in users' files; with a changed spelling
// the values already saved would no longer be found.
const QString kPaths = QStringLiteral("Sökvägar");
const QString kCurrent = QStringLiteral("Aktuell");
const QString kAssociation = QStringLiteral("Förening");
const QString kHerd = QStringLiteral("Besättning");
const QString kWebService = QStringLiteral("WebService");
const QString kSettings = QStringLiteral("Settings");

// The animal-list sort keys: key, caption, the list kinds that allow it.
struct SortKeyDef {
    const char16_t *key;
    const char16_t *caption;
    unsigned kinds;   // bit n: allowed in list kind n
};
// Folds list kinds into a bit mask: {0, 1, 4} gives 1 + 2 + 16 = 19.
constexpr unsigned K(std::initializer_list<int> kinds)
{
    unsigned bits = 0;
    for (int k : kinds)
        bits |= 1u << k;
    return bits;
}
// A row's position here is its index in SortKeys, the number that SortKeyCaptions hands out. Two
// rows share the caption "Plats nr", so a caption alone does not identify a key.
const SortKeyDef kSortKeys[] = {
    {u"KO", u"Löpnr", K({0, 1, 2, 3, 4})},
    {u"PLATS", u"Plats nr", K({0, 1, 2, 3, 4})},
    {u"PLATS~", u"Plats nr", K({0, 1})},
    {u"DJGRP", u"Grupp nr", K({0, 1, 2, 3, 4})},
    {u"GRUPP", u"Foderstatsalt nr", K({0, 1, 3, 4})},
    {u"AALDER", u"Ålder", K({0, 1, 2, 4})},
    {u"FOEDDATUM", u"Födelse", K({0, 1, 2})},
    {u"LAKT.NR", u"Kalvningsnr", K({0, 1, 3, 4})},
    {u"BER.KALVN", u"Beräknad kalvning", K({0, 1})},
    {u"KALVNING", u"Senaste kalvning", K({0, 1, 3, 4})},
    {u"INS/BET", u"Senaste ins/bet", K({0, 1, 4})},
    {u"BRUNST", u"Senaste brunst", K({0, 1, 2, 4})},
    {u"SIN", u"Sinläggning", K({0, 1, 4})},
    {u"UTSLAG", u"Utslagsmarkering", K({0, 1})},
    {u"NR", u"Nr", K({0, 1})},
    {u"NAMN", u"Namn", K({0, 1})},
    {u"FormattedFeedStuffID", u"Fodermedelsidentitet", K({0, 1})},
    {u"Name;FormattedFeedStuffID", u"Fodermedelsnamn", K({0, 1})},
    {u"FeedTypeId;FormattedFeedStuffID", u"Fodermedelstyp", K({0, 1})},
};

// Filters tool tips out while the application's hints are off.
class HintFilter : public QObject {
public:
    // Returning true stops the event before it reaches its widget; other events pass on unchanged.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::ToolTip; }
};
// Returns the pointer by reference so that SetApplicationHints can replace it. The pointer is also
// the state itself: null means hints are on.
HintFilter *&hintFilter()
{
    static HintFilter *filter = nullptr;
    return filter;
}

// Reads a Boolean switch of the installation file: true exactly when "1".
bool readSwitch(const IniFile &ini, const QString &key)
{
    // A missing key reads as "0", and a text such as "true" gives false as well.
    return ini.ReadString(kSpecial, key, QStringLiteral("0")) == QLatin1String("1");
}

QString withoutTrailingSeparator(QString path)
{
    // Stops at one character so that the root "/" is not emptied; "D:/Data//" becomes "D:/Data".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}
} // namespace

// --- Construction ------------------------------------------------------------

TGlobals::TGlobals() : TGlobals(Folders{}) {}

// Program and configuration folders left empty are filled from the platform's paths. An empty data
// folder stays empty here, and defaultDataFolder resolves it when a path is asked for.
TGlobals::TGlobals(const Folders &folders) : folders_(folders)
{
    if (folders_.programDir.isEmpty())
        folders_.programDir = platform::paths::programDir();
    if (folders_.configDir.isEmpty())
        folders_.configDir = platform::paths::configDir();
    folders_.programDir = QDir::cleanPath(folders_.programDir);
    construct();
}

TGlobals::~TGlobals()
{
    // Gives back the handler that was active before this object was built. With several objects
    // alive at once this restores correctly only if they are destroyed in reverse order of
    // creation.
    IniFile::SetWriteFailureHandler(std::move(writeFailureNoticeBefore_));
    // Only this object's own host is withdrawn; one installed later by another object stays in
    // place. It has to be done here, because dbHost_ is destroyed with the object.
    if (&DbHost() == dbHost_.get())
        SetDbHost(nullptr);
    if (Globals == this)
        Globals = nullptr;
}

void TGlobals::construct()
{
    // From here on the database layer reads its settings from this object
    // and shows its messages and windows through the program's units.
    dbHost_ = std::make_unique<TAppDbHost>(*this);
    SetDbHost(dbHost_.get());

    MonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
                  QStringLiteral("Maj"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
                  QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dec")};

    // A settings file that cannot be saved (a full disk, a read-only folder)
    // keeps its old content; the user hears of it once.
    writeFailureNoticeBefore_ = IniFile::SetWriteFailureHandler([](const QString &, const QString &text) {
        Trace(text, TRACE_LOCATION);
        ShowMessageDlg(text, mtError, mbOKOnly);
    });
    // Only the first failure is recorded in LoadError and shown, so a run of failures, such as an
    // unreadable file followed by a folder that cannot be created, gives one message box.
    const auto loadFailed = [this](const QString &text) {
        // The user is told and the program goes on with the defaults.
        if (!LoadError.isEmpty())
            return;
        LoadError = text;
        Trace(LoadError, TRACE_LOCATION);
        ShowMessageDlg(LoadError, mtError, mbOKOnly);
    };

    // 1-2. The installation file and its switches; the folders it names.
    InstIniFileName = platform::paths::join(folders_.programDir, kInstIni);
    // A failure here leaves the switches not yet read with the values they had before, and
    // construction continues.
    try {
        const IniFile inst(InstIniFileName);
        Param1 = readSwitch(inst, QStringLiteral("Param1"));
        Param2 = readSwitch(inst, QStringLiteral("Param2"));
        DBMonitorMoskel = readSwitch(inst, QStringLiteral("DBMonitorMoskel"));
        DBMonitorNorFor = readSwitch(inst, QStringLiteral("DBMonitorNorFor"));
    } catch (const std::exception &) {
        loadFailed(QStringLiteral("Fel vid läsning av ") + InstIniFileName);
    }
    // Both getters read the installation file, so InstIniFileName must be set by now. mkpath also
    // creates missing parents: with the default folders this makes the data folder itself, where
    // the settings file is written next. A folder that already exists counts as success.
    for (const QString &folder : {KommDataPath(), BackupPath()}) {
        if (!QDir().mkpath(folder))
            loadFailed(QStringLiteral("Kan inte skapa mappen ") + QDir::toNativeSeparators(folder)
                       + QStringLiteral(".\rKontrollera att du har behörighet att skriva i mappen ")
                       + QDir::toNativeSeparators(QFileInfo(QDir::cleanPath(folder)).absolutePath()) + u'.');
    }

    // 3. The settings file: backup generations and the database host.
    IniFileName = platform::paths::join(DataPath(), kSettingsIni);
    try {
        IniFile ini(IniFileName, IniFile::Mode::WriteThrough);
        bool ok = false;
        const int generations = ini.ReadString(kSettings, QStringLiteral("AutoBackupMaxGenerations"), QStringLiteral("30"))
                                    .trimmed()
                                    .toInt(&ok);
        // A text that is no whole number gives 30; a number is taken as it stands.
        AutoBackupMaxGenerations = ok ? generations : 30;
        // Writes the default out, so a missing key is added and an unreadable text replaced; any
        // other number is left alone in the file. The inner try keeps a failed save from skipping
        // the host name below.
        if (AutoBackupMaxGenerations == 30) {
            try {
                ini.WriteString(kSettings, QStringLiteral("AutoBackupMaxGenerations"), QStringLiteral("30"));
            } catch (const platform::EIniFileException &) {
                // told by the write-failure notice; reading goes on
            }
        }
        // ReadSettings reads the same key again with the same default, so a change of the default
        // has to be made in both places.
        DBHostName = ini.ReadString(kSettings, QStringLiteral("DBHostName"), QStringLiteral("(local)\\QUELMIRA"));
    } catch (const std::exception &) {
        loadFailed(QStringLiteral("Fel vid läsning av ") + IniFileName);
    }
    // Default-constructed date-times are null, so isValid() is false for each of these until a
    // value is assigned.
    DAANDRING = DAHAMTNING = DAPROV = DTLASTSYNC = QDateTime();
    DAPROVMJK = DAPERSLUT = DAPERSTART = QDateTime();

    // 4. Logins and command-line flags.
    NorForDbUserName = DbUserName();
    // Needs InstIniFileName, which was set in the first step.
    NorForDbPassword = DbDefaultPassword();
    UseTestService = UseSweTestService = PrintXml = false;

    // 5. The sort-key lists.
    fillSortKeyLists();

    // 6. The start folder.
    StartDir = QDir::currentPath();

    // 7. The settings.
    ReadSettings(true);
    // The results of both reads are ignored here: after a failure, the fields not reached keep
    // their earlier values and the start goes on.
    ReadStatIni();

    // 8. "Log-file.txt" beside the program keeps at most five older copies.
    RotateLogFileAtStart(folders_.programDir);

    // The report logo, when the data folder lacks it.
    InstallShippedImages();
}

// True only when at least one file was missing and every copy succeeded. False therefore covers
// several cases: no shipped folder, nothing missing, a target folder that cannot be made or a copy
// that failed.
bool TGlobals::InstallShippedImages() const
{
    // A shipped file missing from the data folder's "Images" is copied there
    // (also into an "Images" folder an older version left); a file of that
    // name already there, the user's own logo included, is kept.
    const QString shipped = platform::paths::join(platform::paths::join(folders_.programDir, QStringLiteral("data")),
                                                  QStringLiteral("Images"));
    const QString target = ImagesPath();
    if (!QFileInfo(shipped).isDir())
        return false;
    QStringList missing;
    // Files are compared by name alone, so a changed shipped image does not replace an older one
    // of the same name. Subfolders are not looked into.
    for (const QFileInfo &file : QDir(shipped).entryInfoList(QDir::Files))
        if (!QFileInfo::exists(platform::paths::join(target, file.fileName())))
            missing << file.fileName();
    if (missing.isEmpty())
        return false;
    if (!QDir().mkpath(target)) {
        Trace(QStringLiteral("Kan inte skapa mappen ") + target, TRACE_LOCATION);
        return false;
    }
    // One failed copy does not stop the rest; it is traced and only turns the result to false.
    bool copied = true;
    for (const QString &name : missing) {
        const QString from = platform::paths::join(shipped, name);
        if (!QFile::copy(from, platform::paths::join(target, name))) {
            Trace(QStringLiteral("Kan inte kopiera ") + from + QStringLiteral(" till ") + target, TRACE_LOCATION);
            copied = false;
        }
    }
    return copied;
}

// Clears the lists first, so a second call does not double them. SortKeys and SortKeyCaptionList
// are filled in step and must keep the same order, because one index serves both. Kinds 0 and 1
// have no list of their own: every row of the table allows both, so their list would equal
// SortKeys.
void TGlobals::fillSortKeyLists()
{
    SortKeys.clear();
    SortKeyCaptionList.clear();
    SortKeysKind2.clear();
    SortKeysKind3.clear();
    SortKeysKind4.clear();
    for (const SortKeyDef &d : kSortKeys) {
        const QString key = QString::fromUtf16(d.key);
        SortKeys << key;
        SortKeyCaptionList << QString::fromUtf16(d.caption);
        // AALDER, for example, has the mask 1 + 2 + 4 + 16 = 23, so it enters the lists of kinds 2
        // and 4 but not that of kind 3.
        if (d.kinds & (1u << 2))
            SortKeysKind2 << key;
        if (d.kinds & (1u << 3))
            SortKeysKind3 << key;
        if (d.kinds & (1u << 4))
            SortKeysKind4 << key;
    }
}

// --- Herd identity -------------------------------------------------------------

int TGlobals::HerdKey() const { return IDFORNR * 1000000 + IDBESNR; }

// The numbers are not padded: association 12 and herd 345 give "12-345", while HerdKey makes
// 12000345 of the same pair.
QString TGlobals::CurrentHerdNumberText() const
{
    return QString::number(IDFORNR) + QLatin1Char('-') + QString::number(IDBESNR);
}

// --- Sort keys -------------------------------------------------------------------

bool IsListSortKey(int kind, const QString &key)
{
    // Keys are compared with regard to case. The range of kind is checked before the shift, since
    // shifting by a negative count is undefined in C++. A key that is not in the table gives
    // false.
    for (const SortKeyDef &d : kSortKeys) {
        if (key == QString::fromUtf16(d.key))
            return kind >= 0 && kind < TGlobals::kListKinds && (d.kinds & (1u << kind)) != 0;
    }
    return false;
}

QString TGlobals::SortKeyCaption(const QString &key) const
{
    // An unknown key gives index -1 and so an empty caption.
    const int i = SortKeys.indexOf(key);
    return i >= 0 ? SortKeyCaptionList.value(i) : QString();
}

// Fills two lists in step: entry n of keyIndexes is the SortKeys index of caption n. The indexes
// are needed because skipped keys shift the positions. The keys NAMN, an unknown one and KO give
// the captions "Namn" and "Löpnr" with the indexes 15 and 0.
void TGlobals::SortKeyCaptions(QStringList &captions, QList<int> &keyIndexes, const QStringList &keys) const
{
    captions.clear();
    keyIndexes.clear();
    for (const QString &key : keys) {
        if (key.contains(QLatin1Char('^')))
            continue;
        const int i = SortKeys.indexOf(key);
        if (i < 0)
            continue;
        captions << SortKeyCaptionList.at(i);
        keyIndexes << i;
    }
}

// Turns a position in the list made by SortKeyCaptions back into its key. A position outside the
// list, such as the -1 Qt uses for no selection, gives an empty string.
QString TGlobals::SortKeyOfItem(const QList<int> &keyIndexes, int item) const
{
    if (item < 0 || item >= keyIndexes.size())
        return QString();
    return SortKeys.value(keyIndexes.at(item));
}

// --- Parameter-selection modes ---------------------------------------------------

void TGlobals::ReportDefKey(int mode, int &report, int &group, int variant) const
{
    struct Key { int group; int report; };   // report -1: the caller's
    // Indexed by mode, so the order of the rows is part of the meaning. A report of -1 leaves the
    // caller's value untouched, and -2 lets the variant choose.
    static const Key keys[20] = {{1, 53}, {1, 54}, {1, 51}, {1, 52}, {0, 3},  {0, 2},  {0, 1},
                                 {0, 0},  {0, 4},  {0, 5},  {2, 51}, {1, -1}, {3, -2}, {8, -1},
                                 {9, 51}, {9, -1}, {2, 52}, {7, -1}, {9, 52}, {9, -1}};
    // Keeps the low seven bits, so 0x8A is treated as mode 10. The result is never negative, which
    // is why only the upper bound is tested next.
    mode &= 0x7F;
    // An unknown mode changes neither output; ReportDefFilter relies on this to recognise it.
    if (mode > 19)
        return;
    group = keys[mode].group;
    // In the -2 row, variant 0 gives report 1, variant 1 gives report 2 and any other variant
    // gives 0.
    if (keys[mode].report >= 0)
        report = keys[mode].report;
    else if (keys[mode].report == -2)
        report = variant == 0 ? 1 : variant == 1 ? 2 : 0;
}

QString TGlobals::ReportDefFilter(int mode, int variant) const
{
    // The group starts at -1, a value no row holds, so a negative group after the call means an
    // unknown mode and gives an empty filter. Mode 12 with variant 1 gives "IDGROUP = 3 AND
    // IDREPORT = 2".
    int report = -1;
    int group = -1;
    ReportDefKey(mode, report, group, variant);
    if (group < 0)
        return QString();
    return QStringLiteral("IDGROUP = %1 AND IDREPORT = %2").arg(group).arg(report);
}

// --- Settings file -----------------------------------------------------------------

QString TGlobals::DefaultFetchURL() { return QStringLiteral("https://ws.brunvall.se/gatlaservice.asmx"); }
// The three former addresses must be written wholly in lower case: ReadSettings lowers the stored
// address before comparing, so a capital letter here would keep the match from ever succeeding.
QString TGlobals::FormerFetchURL() { return QStringLiteral("http://www.brunvall.se/gatlaservice.asmx"); }
QString TGlobals::DefaultSendURL() { return QStringLiteral("https://ws.brunvall.se/bvljservice/VidErudaVivudiv.asmx"); }
QString TGlobals::FormerSendURL() { return QStringLiteral("http://www.brunvall.se/bvljservice/viderudavivudiv.asmx"); }
QString TGlobals::DefaultPortalURL() { return QStringLiteral("https://gatla.brunvall.se/"); }
QString TGlobals::FormerPortalURL() { return QStringLiteral("http://www.brunvall.se/gatla/"); }

bool TGlobals::ReadSettings(bool readCurrentHerd)
{
    try {
        IniFile ini(IniFileName, IniFile::Mode::WriteThrough);
        // With false, the herd chosen in memory survives a new reading of the other settings.
        if (readCurrentHerd) {
            IDFORNR = ini.ReadInteger(kCurrent, kAssociation, 0);
            IDBESNR = ini.ReadInteger(kCurrent, kHerd, 0);
        }
        KtoDataPath = ini.ReadString(kPaths, QStringLiteral("KtoDataPath"), platform::paths::oldDataDir());

        // The former terminal programs are gone: their choice becomes the
        // browser, and the keys that described them are removed.
        const QString kommProgKey = QStringLiteral("KommProg");
        // Tested apart from the number, so that an old key with a value outside 0 to 2 is still
        // removed. Such a value causes no message, and the stored browser settings are then read
        // as usual.
        const bool legacyPresent = ini.ValueExists(kPaths, kommProgKey);
        const int kommProg = ini.ReadInteger(kPaths, kommProgKey, -1);
        const bool migrate = legacyPresent && kommProg >= 0 && kommProg <= 2;
        if (migrate) {
            ShowMessageDlg(QStringLiteral("Reflection kan inte längre användas som kommunikationsprogram.\r"
                                          "Inställningen ändras till Internet Explorer!"),
                           mtInformation, mbOKOnly);
            // These three values are set in the fields only; they reach the file with the next
            // WriteSettings.
            KommBrowser = 0;
            KommProgPath = InternetExplorerPath();
            WebGatlaURL = DefaultPortalURL();
        }
        if (legacyPresent) {
            // Once the key is gone, the next reading finds nothing to migrate and the message is
            // not shown again.
            ini.DeleteKey(kPaths, kommProgKey);
            ini.DeleteKey(kPaths, QStringLiteral("KommScriptPath"));
            ini.DeleteKey(kPaths, QStringLiteral("KommURL"));
        }
        if (!migrate) {
            KommBrowser = ini.ReadInteger(kPaths, QStringLiteral("KommBrowser"), 0);
            KommProgPath = ini.ReadString(kPaths, QStringLiteral("KommProgPath"), InternetExplorerPath());
            WebGatlaURL = ini.ReadString(kPaths, QStringLiteral("WebGatlaURL"), DefaultPortalURL());
            // Only the exact former default is replaced, whatever its case, and the new one is
            // stored at once. An address that differs in any other way, even by a missing final
            // slash, counts as the user's own and is kept. The fetch and send addresses below
            // follow the same rule.
            if (WebGatlaURL.toLower() == FormerPortalURL()) {
                WebGatlaURL = DefaultPortalURL();
                ini.WriteString(kPaths, QStringLiteral("WebGatlaURL"), WebGatlaURL);
            }
            ini.DeleteKey(kPaths, QStringLiteral("KommURL"));
        }

        WebServiceFetchMethod = ini.ReadInteger(QStringLiteral("Standard"), QStringLiteral("WebServiceFetchMethod"), 0);
        WebServiceURL = ini.ReadString(kWebService, QStringLiteral("URL"), DefaultFetchURL());
        if (WebServiceURL.toLower() == FormerFetchURL()) {
            WebServiceURL = DefaultFetchURL();
            ini.WriteString(kWebService, QStringLiteral("URL"), WebServiceURL);
        }
        WebServiceFunction = ini.ReadInteger(kWebService, QStringLiteral("Function"), 11);
        Mejupp = ini.ReadInteger(kWebService, QStringLiteral("Mejupp"), 35);
        WebServiceSendMethod = ini.ReadInteger(QStringLiteral("Standard"), QStringLiteral("WebServiceSendMethod"), 0);
        WebServiceURLSend = ini.ReadString(kWebService, QStringLiteral("URL_SEND"), DefaultSendURL());
        if (WebServiceURLSend.toLower() == FormerSendURL()) {
            WebServiceURLSend = DefaultSendURL();
            ini.WriteString(kWebService, QStringLiteral("URL_SEND"), WebServiceURLSend);
        }
        WebServiceFunctionSend = ini.ReadInteger(kWebService, QStringLiteral("FunctionSend"), 0);
        SendAfterFetch = ini.ReadBool(kWebService, QStringLiteral("SendAfterFetch"), true);

        Hints = ini.ReadBool(QStringLiteral("Övrigt"), QStringLiteral("Hints"), true);
        // Applied at once, so a new reading of the settings also switches the tool tips of the
        // running program.
        SetApplicationHints(Hints);

        // Spin steps are read with a comma or a point; a text that is no
        // number gives the key's default and the rest is still read.
        const QString spin = QStringLiteral("SpinStep");
        SpinStepMJPerECM = ini.ReadFloat(spin, QStringLiteral("MJPerECM"), 0.1);
        SpinStepAATPerECM = ini.ReadFloat(spin, QStringLiteral("AATPerECM"), 0.5);
        SpinStepAATPerMJ = ini.ReadFloat(spin, QStringLiteral("AATPerMJ"), 0.1);
        SpinStepFoder = ini.ReadFloat(spin, QStringLiteral("Foder"), 0.1);
        // The file holds this step multiplied by a thousand: the default 1.0 becomes 0.001 in the
        // field.
        SpinStepMinFoder = ini.ReadFloat(spin, QStringLiteral("MinFoder"), 1.0) / 1000.0;

        const QString scaler = QStringLiteral("Scaler");
        ScalerFoderstat = ini.ReadBool(scaler, QStringLiteral("Foderstatsberäkning"), true);
        ScalerMedLakt = ini.ReadBool(scaler, QStringLiteral("Medellaktationskurva"), true);
        ScalerPercent = ini.ReadInteger(scaler, QStringLiteral("Percent"), 100);

        const QString onTop = QStringLiteral("StayOnTop");
        StayOnTopUtfodring = ini.ReadBool(onTop, QStringLiteral("Utfodringsutrustning"), true);
        StayOnTopAnteckningar = ini.ReadBool(onTop, QStringLiteral("Anteckningar"), true);
        StayOnTopDjuruppgifter = ini.ReadBool(onTop, QStringLiteral("Djuruppgifter"), true);
        ShowNotes = ini.ReadBool(QStringLiteral("Anteckningar"), QStringLiteral("Show"), false);
        ShowErrors = ini.ReadBool(QStringLiteral("Optimering"), QStringLiteral("ShowErrors"), true);

        const QString quelmira = QStringLiteral("Quelmira");
        AvkStart = ini.ReadInteger(quelmira, QStringLiteral("AvkStart"), 20);
        AvkStep = ini.ReadInteger(quelmira, QStringLiteral("AvkStep"), 2);
        AvkEnd = ini.ReadInteger(quelmira, QStringLiteral("AvkEnd"), 30);
        HideGraphs = ini.ReadBool(QStringLiteral("Foderstatsberäkning"), QStringLiteral("HideGraphs"), false);

        NorForDBHost = ini.ReadString(kPaths, QStringLiteral("NorForDBHost"), QStringLiteral("(local)\\NORFOR"));
        NorForDBName = ini.ReadString(kPaths, QStringLiteral("NorForDBName"), QStringLiteral("NorForOffline"));
        HeaderLogo = ini.ReadBool(QStringLiteral("Utskrift"), QStringLiteral("HeaderLogo"), true);
        DBHostName = ini.ReadString(kSettings, QStringLiteral("DBHostName"), QStringLiteral("(local)\\QUELMIRA"));
        return true;
    } catch (const std::exception &) {
        // Values read before the failure stay in their fields, and the later ones keep what they
        // had, so false can mean a partly refreshed object.
        return false;
    }
}

// Stores only part of what ReadSettings reads. Hints, spin steps, scaler and stay-on-top choices,
// the NorFor database and the database host are among those left out, so a change to such a field
// is not saved by this method. A new setting must use the same section, key and type in both
// methods.
bool TGlobals::WriteSettings()
{
    try {
        IniFile ini(IniFileName, IniFile::Mode::WriteThrough);
        ini.WriteInteger(kCurrent, kAssociation, IDFORNR);
        ini.WriteInteger(kCurrent, kHerd, IDBESNR);
        ini.WriteInteger(kPaths, QStringLiteral("KommBrowser"), KommBrowser);
        ini.WriteString(kPaths, QStringLiteral("KommProgPath"), KommProgPath);
        ini.WriteString(kPaths, QStringLiteral("WebGatlaURL"), WebGatlaURL);
        // Written from the folder in force, which comes from the installation file or the default;
        // ReadSettings does not read this key back.
        ini.WriteString(kPaths, QStringLiteral("KommDataPath"), KommDataPath());
        ini.WriteString(kWebService, QStringLiteral("URL"), WebServiceURL);
        ini.WriteInteger(kWebService, QStringLiteral("Function"), WebServiceFunction);
        ini.WriteString(kWebService, QStringLiteral("URL_SEND"), WebServiceURLSend);
        ini.WriteInteger(kWebService, QStringLiteral("FunctionSend"), WebServiceFunctionSend);
        ini.WriteBool(kWebService, QStringLiteral("SendAfterFetch"), SendAfterFetch);
        ini.WriteBool(QStringLiteral("Optimering"), QStringLiteral("ShowErrors"), ShowErrors);
        ini.WriteInteger(QStringLiteral("Quelmira"), QStringLiteral("AvkStart"), AvkStart);
        ini.WriteInteger(QStringLiteral("Quelmira"), QStringLiteral("AvkStep"), AvkStep);
        ini.WriteInteger(QStringLiteral("Quelmira"), QStringLiteral("AvkEnd"), AvkEnd);
        ini.WriteBool(QStringLiteral("Foderstatsberäkning"), QStringLiteral("HideGraphs"), HideGraphs);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Saves the two herd numbers alone, so changes of other settings still held in the fields do not
// reach the file with them.
bool TGlobals::WriteCurrentHerd()
{
    try {
        IniFile ini(IniFileName, IniFile::Mode::WriteThrough);
        ini.WriteInteger(kCurrent, kAssociation, IDFORNR);
        ini.WriteInteger(kCurrent, kHerd, IDBESNR);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Hands out the stored herd without touching IDFORNR and IDBESNR, so it can be compared with the
// herd in memory. Missing keys give 0.
void TGlobals::ReadCurrentHerd(int &association, int &herd)
{
    try {
        const IniFile ini(IniFileName, IniFile::Mode::WriteThrough);
        association = ini.ReadInteger(kCurrent, kAssociation, 0);
        herd = ini.ReadInteger(kCurrent, kHerd, 0);
    } catch (const std::exception &) {
        // Both are reset, so a failure between the two reads cannot leave a pair made of a new
        // association and an old herd.
        association = 0;
        herd = 0;
    }
}

// This file lies in the configuration folder, not in the data folder, so the installation file's
// "Data" key does not move it.
QString TGlobals::StatIniFileName() const { return platform::paths::join(folders_.configDir, StatIniName()); }

bool TGlobals::ReadStatIni()
{
    try {
        const IniFile ini(StatIniFileName(), IniFile::Mode::WriteThrough);
        ProgPath = ini.ReadString(kPaths, QStringLiteral("ProgPath"), QString());
        StatKommDataPath = ini.ReadString(kPaths, QStringLiteral("KommDataPath"), QString());
        UnsentCount = ini.ReadInteger(QStringLiteral("Antal"), QStringLiteral("Ej sända"), 0);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TGlobals::WriteUnsentCount()
{
    // Without a program path, as when ReadStatIni found none, nothing is written, and that counts
    // as success. ReadStatIni must therefore have run before the count can be stored.
    if (ProgPath.trimmed().isEmpty())
        return true;
    try {
        IniFile ini(StatIniFileName(), IniFile::Mode::WriteThrough);
        ini.WriteInteger(QStringLiteral("Antal"), QStringLiteral("Ej sända"), UnsentCount);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString TGlobals::ReadInstIniString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Opens the file anew on every call, so a changed entry takes effect without a restart. Unlike
    // ReadSettings, this helper and the two below catch nothing, so an exception goes on to the
    // caller.
    return IniFile(InstIniFileName, IniFile::Mode::WriteThrough).ReadString(section, key, defaultValue);
}

QString TGlobals::ReadIniString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return IniFile(IniFileName, IniFile::Mode::WriteThrough).ReadString(section, key, defaultValue);
}

void TGlobals::WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile(IniFileName, IniFile::Mode::WriteThrough).WriteString(section, key, value);
}

// --- Folders ---------------------------------------------------------------------

QString TGlobals::defaultDataFolder(const QString &under) const
{
    // A data folder given at construction takes precedence over the platform's. An empty `under`
    // asks for the data folder itself, any other text for a folder below it.
    if (folders_.dataDir.isEmpty()) {
        if (under.isEmpty())
            return platform::paths::dataDir();
        return platform::paths::join(platform::paths::dataDir(), under);
    }
    return under.isEmpty() ? QDir::cleanPath(folders_.dataDir) : platform::paths::join(folders_.dataDir, under);
}

QString TGlobals::installationFolder(const QString &key, const QString &defaultFolder) const
{
    // An entry in the installation file wins over the default. Separators at the end are removed,
    // so the path looks the same whether or not the entry was typed with one.
    return withoutTrailingSeparator(ReadInstIniString(kPaths, key, defaultFolder));
}

// Reads the installation file on each call, and so do ImagesPath and LogoBitmapPath, which build
// on it; a loop should take the path once.
QString TGlobals::DataPath() const { return installationFolder(QStringLiteral("Data"), defaultDataFolder(QString())); }

QString TGlobals::KommDataPath() const
{
    return installationFolder(QStringLiteral("KommData"), defaultDataFolder(QStringLiteral("KommData")));
}

QString TGlobals::BackupPath() const
{
    return installationFolder(QStringLiteral("Backup"), defaultDataFolder(QStringLiteral("Backup")));
}

QString TGlobals::BackupServiceDataPath() const
{
    return installationFolder(QStringLiteral("BackupServiceDataPath"), defaultDataFolder(QStringLiteral("BackupService")));
}

QString TGlobals::BackupServiceLocalDataPath() const
{
    return installationFolder(QStringLiteral("BackupServiceLocalDataPath"),
                              defaultDataFolder(QStringLiteral("BackupService/Local")));
}

// Falls back to the program folder, unlike the other installation folders, which default to the
// data folder or one below it.
QString TGlobals::WSvcUtilPath() const { return installationFolder(QStringLiteral("WSvcUtil"), folders_.programDir); }

// Ends with a slash, so a file name can be appended directly; the folders from installationFolder
// have theirs removed.
QString TGlobals::ExeDir() const { return folders_.programDir + QLatin1Char('/'); }

QString TGlobals::ImagesPath() const { return platform::paths::join(DataPath(), QStringLiteral("Images")); }

QString TGlobals::LogoBitmapPath() const { return platform::paths::join(ImagesPath(), QStringLiteral("Quelmira_mini.bmp")); }

// --- Settings read on every call ---------------------------------------------------

bool TGlobals::UseBackupService() const
{
    // A missing key means on, the opposite of the installation switches; any stored text other
    // than "1" means off.
    return ReadIniString(kSettings, QStringLiteral("BackupService"), QStringLiteral("1")) == QLatin1String("1");
}

int TGlobals::OfcMaxLength() const
{
    bool ok = false;
    const int value = ReadIniString(kSettings, QStringLiteral("OFCMaxLength"), QStringLiteral("45")).trimmed().toInt(&ok);
    // A missing key, a text that is no number and 0 all give 45, while "60" gives 60.
    return ok && value != 0 ? value : 45;
}

QString TGlobals::DbDefaultPassword() const { return InstallationDbPassword(InstIniFileName); }

// --- Version block -----------------------------------------------------------------

QString TGlobals::GetProductName() const { return ProgramVersionValue(QStringLiteral("ProductName")); }
QString TGlobals::GetFileDescription() const { return ProgramVersionValue(QStringLiteral("FileDescription")); }
QString TGlobals::GetProductVersion() const { return ProgramVersionValue(QStringLiteral("ProductVersion")); }
QString TGlobals::GetFileVersion() const { return ProgramVersionValue(QStringLiteral("FileVersion")); }
QString TGlobals::GetLegalCopyright() const { return ProgramVersionValue(QStringLiteral("LegalCopyright")); }
QString TGlobals::GetCompanyName() const { return ProgramVersionValue(QStringLiteral("CompanyName")); }
QString TGlobals::GetDatabaseVersion() const { return ProgramVersionValue(QStringLiteral("DatabaseVersion")); }
QString TGlobals::GetShortName() const { return ProgramVersionValue(QStringLiteral("ShortName")); }

// --- Application hints -----------------------------------------------------------------

void SetApplicationHints(bool on)
{
    // Without an application object there is nothing to install the filter on, and the state stays
    // as it was.
    if (!qApp)
        return;
    // Both branches act only on a change, so repeating the same value does nothing and there is
    // never more than one filter. The filter has no parent and is deleted here when hints come
    // back on.
    if (on && hintFilter()) {
        qApp->removeEventFilter(hintFilter());
        delete hintFilter();
        hintFilter() = nullptr;
    } else if (!on && !hintFilter()) {
        hintFilter() = new HintFilter;
        qApp->installEventFilter(hintFilter());
    }
}

// Derived from the filter rather than from the Hints field, so it is true until hints have
// actually been switched off.
bool ApplicationHints() { return hintFilter() == nullptr; }
