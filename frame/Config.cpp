#include "Config.h"

#include "Ansi.h"
#include "FileFunctions.h"
#include "Hooks.h"
#include "Log.h"
#include "SafeFile.h"
#include "Settings.h"
#include "SettingsCheck.h"
#include "TextFunctions.h"
#include "Translate.h"
#include "UpdateFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <optional>

namespace orvex {
namespace {

struct ConfigState {
    QString configpath;
    QString iniFileName;
    std::optional<IniFile> ini;
    // An update that could not be archived or removed is not applied; remembered so
    // that the operator is told once and not at every access.
    QString refusedUpdate;
    QStringList refusalsForLog;  // lines of an update refused before the log ran
    // The in-memory configuration is ahead of the file: a write failed (full disk) or
    // writes are deferred. A failed write is retried until it succeeds.
    bool dirty = false;
    int batch = 0;              // writes deferred while > 0
    bool closeAfterBatch = false;
    bool failureReported = false;
    QTimer* retry = nullptr;
};

ConfigState& state()
{
    static ConfigState s;
    return s;
}

QString sectionName(const QString& section) { return AsciiUpper(section); }

// Archive numbers run from 001; once 999 are taken the numbers simply grow wider,
// so every applied update keeps its copy.
QString nextArchiveName(const QDir& archive)
{
    for (int n = 1; n < 1000000; ++n) {
        const QString name = QStringLiteral("Update_") + ZeroPad(n, n < 1000 ? 3 : int(QString::number(n).size())) +
                             QStringLiteral(".INI");
        if (!archive.exists(name)) return archive.filePath(name);
    }
    return {};
}

void retryLater();

// Writes the whole file through the safe write; a failure keeps the configuration in
// memory, tells the operator once and is retried.
bool saveNow()
{
    ConfigState& s = state();
    if (!s.ini) return true;
    if (s.batch > 0) {
        s.dirty = true;
        return true;
    }
    QString error;
    if (s.ini->save(&error)) {
        s.dirty = false;
        s.failureReported = false;
        if (s.retry) s.retry->stop();
        return true;
    }
    s.dirty = true;
    if (!s.failureReported) {
        s.failureReported = true;
        ReportError(TranslateText(QStringLiteral("Konfiguration konnte nicht gespeichert werden: ")) + error);
    }
    retryLater();
    return false;
}

void retryLater()
{
    ConfigState& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (!s.retry) {
        s.retry = new QTimer(app);
        s.retry->setInterval(2000);
        QObject::connect(s.retry, &QTimer::timeout, [] {
            if (state().dirty && state().batch == 0) saveNow();
            else state().retry->stop();
        });
    }
    if (!s.retry->isActive()) s.retry->start();
}

bool applyPendingUpdate()
{
    ConfigState& s = state();
    const QString updateName = s.configpath + QStringLiteral("/UPDATE.INI");
    const QFileInfo info(updateName);
    if (!info.exists()) return true;
    const QString stamp = QString::number(info.size()) + u'/' + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (stamp == s.refusedUpdate) return true;

    QDir().mkpath(s.configpath + QStringLiteral("/UPDATES"));
    const QString archived = nextArchiveName(QDir(s.configpath + QStringLiteral("/UPDATES")));
    // Applied only once it is archived and gone, so it can never be applied twice.
    if (archived.isEmpty() || !CopyFileExpanded(updateName, archived)) {
        s.refusedUpdate = stamp;
        return false;
    }
    if (!DeleteFileForced(updateName)) {
        QFile::remove(archived);
        s.refusedUpdate = stamp;
        return false;
    }
    // The instructions come from the archived copy, which holds a compressed update expanded.
    QFile f(archived);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QStringList lines = SplitLines(FromAnsi(f.readAll()));
    f.close();

    // Changes not yet on disk stay: the update is applied to them, not to the old file.
    if (!s.ini || !s.dirty) {
        s.ini.emplace(s.iniFileName);
        if (!s.ini->load()) {
            s.ini.reset();
            return false;
        }
    }
    for (const QString& refused : ApplyUpdateLines(*s.ini, lines)) {
        const QString text = QStringLiteral("UPDATE.INI: Zeile abgewiesen: ") + refused;
        // An update applied at start comes before the log runs: its lines wait for it.
        if (LogRunning()) WriteLog(QStringLiteral("ErrInfo"), text);
        else s.refusalsForLog << text;
    }
    saveNow();
    return true;
}

IniFile* open()
{
    IniOpen();
    return state().ini ? &*state().ini : nullptr;
}

// Sets a key and writes the file when the content changed.
void put(const QString& section, const QString& key, const QString& value)
{
    if (IniFile* ini = open())
        if (ini->writeString(sectionName(section), key, value) || state().dirty) saveNow();
}

std::optional<QString> stored(const QString& section, const QString& key)
{
    if (IniFile* ini = open()) return ini->value(sectionName(section), key);
    return std::nullopt;
}

void registerRead(const QString& section, const QString& key, const QVariant& v)
{
    RegisterSetting(sectionName(section) + u'.' + key, v);
}

}  // namespace

void SetConfigLocation(const QString& configpath, const QString& iniFileName)
{
    ConfigState& s = state();
    s.configpath = configpath;
    s.iniFileName = iniFileName;
    s.ini.reset();
    s.refusedUpdate.clear();
    s.dirty = s.failureReported = s.closeAfterBatch = false;
    if (s.retry) s.retry->stop();
}

TIniBatch::TIniBatch() { ++state().batch; }

TIniBatch::~TIniBatch()
{
    ConfigState& s = state();
    if (--s.batch > 0 || !s.dirty) return;
    if (saveNow() && s.closeAfterBatch) s.ini.reset();
    s.closeAfterBatch = false;
}

bool IniPendingWrite() { return state().dirty; }

QStringList TakeUpdateRefusalsForLog()
{
    QStringList out;
    out.swap(state().refusalsForLog);
    return out;
}

const QString& Configpath() { return state().configpath; }
const QString& IniFileName() { return state().iniFileName; }

void IniOpen()
{
    ConfigState& s = state();
    bool ok = applyPendingUpdate();
    if (!s.ini) {
        s.ini.emplace(s.iniFileName);
        if (!s.ini->load()) {
            s.ini.reset();
            ok = false;
        }
    }
    if (!ok) ShowInfoBox(QStringLiteral("Fehler beim Öffnen von ") + s.iniFileName);
}

bool IniLoadAtStart()
{
    ConfigState& s = state();
    RemoveLeftoverTempFiles(s.iniFileName);
    s.ini.emplace(s.iniFileName);
    if (s.ini->load()) return true;
    s.ini.reset();
    return false;
}

void IniClose()
{
    ConfigState& s = state();
    if (!s.ini) return;
    if (s.batch > 0) {
        // Written and released once the deferred writes end.
        s.dirty = true;
        s.closeAfterBatch = true;
        return;
    }
    QString error;
    if (!s.ini->save(&error)) {
        // Kept in memory, so nothing read or written so far is lost; retried.
        ShowConfirmBox(QStringLiteral("Fehler beim Schliessen von ") + s.iniFileName);
        s.dirty = true;
        retryLater();
        return;
    }
    s.dirty = false;
    s.ini.reset();
}

void IniAbandon()
{
    ConfigState& s = state();
    s.ini.reset();
    s.dirty = s.closeAfterBatch = false;
    if (s.retry) s.retry->stop();
}

void IniRelease()
{
    ConfigState& s = state();
    if (s.dirty && s.ini) s.ini->save();  // a last try for what a full disk held back
    s.ini.reset();
    s.dirty = false;
    if (s.retry) s.retry->stop();
}

static QString readText(const QString& section, const QString& key, const QString& def, bool expand)
{
    QString text = stored(section, key).value_or(def);
    if (expand) ExpandMacros(text);
    if (!text.isEmpty() && text.compare(def, Qt::CaseInsensitive) == 0) put(section, key, text);
    registerRead(section, key, text);
    return text;
}

QString IniReadString(const QString& section, const QString& key, const QString& def)
{
    return readText(section, key, def, false);
}

QString IniReadExpanded(const QString& section, const QString& key, const QString& def)
{
    return readText(section, key, def, true);
}

// A number that does not parse stays in the file as the operator wrote it; the default
// is used and the key named once. A key that is missing or empty gets the default written.
int IniReadInteger(const QString& section, const QString& key, int def)
{
    const QString defText = QString::number(def);
    const std::optional<QString> text = stored(section, key);
    bool ok = false;
    int value = text ? text->trimmed().toInt(&ok) : def;
    if (text && !ok && !text->trimmed().isEmpty()) {
        NoteSettingProblem(section, key, *text, defText);
        value = def;
    } else if (!ok) {
        value = def;
        put(section, key, defText);
    } else if (*text == defText) {
        put(section, key, defText);
    }
    registerRead(section, key, value);
    return value;
}

// A read whose stored text stays as it is when it does not parse; the default's
// text is written back when the stored text equals it exactly.
template <typename T, typename Parse>
static T readKeepingText(const QString& section, const QString& key, const QString& defText, Parse parse)
{
    const QString text = stored(section, key).value_or(defText);
    const T value = parse(text);
    if (text == defText) put(section, key, text);
    registerRead(section, key, value);
    return value;
}

bool IniReadBool(const QString& section, const QString& key, bool def)
{
    return readKeepingText<bool>(section, key, BoolToText(def), TextToBool);
}

double IniReadFloat(const QString& section, const QString& key, double def)
{
    return readKeepingText<double>(section, key, FloatToTextShortest(def),
                                   [def](const QString& t) { return TextToFloatLoose(t).value_or(def); });
}

static QString rectText(const IniRect& r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

IniRect IniReadRect(const QString& section, const QString& key, const IniRect& def)
{
    const QStringList f = IniReadString(section, key, rectText(def)).split(u',');
    auto field = [&](int n) { return n < f.size() ? f[n].trimmed().toInt() : 0; };
    return {field(0), field(1), field(2), field(3)};
}

void IniWriteString(const QString& section, const QString& key, const QString& value) { put(section, key, value); }
void IniWriteInteger(const QString& section, const QString& key, int value) { put(section, key, QString::number(value)); }
void IniWriteBool(const QString& section, const QString& key, bool value) { put(section, key, BoolToText(value)); }
void IniWriteFloat(const QString& section, const QString& key, int decimals, double value)
{
    put(section, key, FloatToTextDigits(value, decimals));
}
void IniWriteRect(const QString& section, const QString& key, const IniRect& value) { put(section, key, rectText(value)); }

bool IniSectionExists(const QString& section)
{
    IniFile* ini = open();
    return ini && ini->sectionExists(sectionName(section));
}

QStringList IniSectionValues(const QString& section)
{
    IniFile* ini = open();
    return ini ? ini->sectionValues(sectionName(section)) : QStringList();
}

bool IniReplaceLines(const QStringList& lines)
{
    IniFile* ini = open();
    if (!ini) return false;
    ini->replaceLines(lines);
    state().dirty = true;
    return saveNow();
}

QStringList IniLines()
{
    IniFile* ini = open();
    return ini ? ini->lines() : QStringList();
}

}  // namespace orvex
