/*
 * Translates the program's German texts through one INI file per language, keyed by an identifier
 * built from each text. All state lives in a single State under a recursive mutex.
 * SetLanguageDirectory must run first, since until then TranslateText returns its input.
 * ApplyLanguage picks the file, TranslateText reads its Global section and can add missing texts,
 * and a delayed save writes them. Each text handed out is remembered, so TranslateAgain can put
 * texts already shown into a newly chosen language.
 */
#include "Translate.h"

#include "Ansi.h"
#include "IniFile.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <optional>

// Q_INIT_RESOURCE cannot be used inside a namespace; SetLanguageDirectory calls this before
// listing ":/languages".
static void initShippedLanguages() { Q_INIT_RESOURCE(languages); }

namespace orvex {
namespace {

// The Windows languages the program knows; a language file named after one of them
// appears in the language window.
constexpr TLanguageInfo kLanguages[] = {
    {1025, "ar-SA", "ARA", 1256}, {1026, "bg-BG", "BGR", 1251}, {1027, "ca-ES", "CAT", 1252},
    {1028, "zh-TW", "CHT", 950},  {1029, "cs-CZ", "CSY", 1250}, {1030, "da-DK", "DAN", 1252},
    {1031, "de-DE", "DEU", 1252}, {1032, "el-GR", "ELL", 1253}, {1033, "en-US", "ENU", 1252},
    {1034, "es-ES", "ESP", 1252}, {1035, "fi-FI", "FIN", 1252}, {1036, "fr-FR", "FRA", 1252},
    {1037, "he-IL", "HEB", 1255}, {1038, "hu-HU", "HUN", 1250}, {1040, "it-IT", "ITA", 1252},
    {1041, "ja-JP", "JPN", 932},  {1042, "ko-KR", "KOR", 949},  {1043, "nl-NL", "NLD", 1252},
    {1044, "nb-NO", "NOR", 1252}, {1045, "pl-PL", "PLK", 1250}, {1046, "pt-BR", "PTB", 1252},
    {1048, "ro-RO", "ROM", 1250}, {1049, "ru-RU", "RUS", 1251}, {1050, "hr-HR", "HRV", 1250},
    {1051, "sk-SK", "SKY", 1250}, {1053, "sv-SE", "SVE", 1252}, {1054, "th-TH", "THA", 874},
    {1055, "tr-TR", "TRK", 1254}, {1057, "id-ID", "IND", 1252}, {1058, "uk-UA", "UKR", 1251},
    {1060, "sl-SI", "SLV", 1250}, {1061, "et-EE", "ETI", 1257}, {1062, "lv-LV", "LVI", 1257},
    {1063, "lt-LT", "LTH", 1257}, {1065, "fa-IR", "FAR", 1256}, {1066, "vi-VN", "VIT", 1258},
    {2052, "zh-CN", "CHS", 936},  {2055, "de-CH", "DES", 1252}, {2057, "en-GB", "ENG", 1252},
    {2070, "pt-PT", "PTG", 1252}, {3079, "de-AT", "DEA", 1252}, {3082, "es-ES", "ESN", 1252},
};

// Windows character sets by ANSI code page.
int charsetOfCodePage(int codePage)
{
    // Unlisted code pages give 1, whereas CharsetOfLanguage gives 0 for an unknown lcid.
    switch (codePage) {
    case 1252: return 0;    // ANSI
    case 1250: return 238;  // Eastern Europe
    case 1251: return 204;  // Russian
    case 1253: return 161;  // Greek
    case 1254: return 162;  // Turkish
    case 1255: return 177;  // Hebrew
    case 1256: return 178;  // Arabic
    case 1257: return 186;  // Baltic
    case 1258: return 163;  // Vietnamese
    case 874: return 222;   // Thai
    case 932: return 128;   // Shift-JIS
    case 936: return 134;   // GB 2312
    case 949: return 129;   // Hangul
    case 950: return 136;   // Big5
    default: return 1;      // the default character set
    }
}

struct State {
    // The mutex is recursive, so a call made while it is held may lock it again on the same
    // thread.
    std::recursive_mutex mutex;
    QString directory;
    bool ready = false;       // the language files are set up
    int current = 1031;
    std::optional<IniFile> file;  // the current language's file; none: German
    bool collecting = true;   // stops when the file cannot be written
    QHash<QString, QString> recent;  // a translation lately handed out -> its German text
    // Keeps a burst of new texts to one scheduled save; SaveCollectedTexts clears it.
    bool savePending = false;
};

State& state()
{
    static State s;
    return s;
}

// Example: lcid 1033 gives "<directory>/1033.lng".
QString languageFile(int lcid) { return state().directory + u'/' + QString::number(lcid) + QStringLiteral(".lng"); }

// A language file's values carry no blanks at their ends: the German text's own stand
// around the translation ("Fehler " is "Error ").
QString dressed(const QString& german, const QString& translation)
{
    // Only blanks count: for "  Fehler: " and "Error:" the result is "  Error: ".
    qsizetype b = 0, e = german.size();
    while (b < e && german[b] == u' ') ++b;
    while (e > b && german[e - 1] == u' ') --e;
    return german.left(b) + translation + german.mid(e);
}

}  // namespace

// A linear search; null for an lcid not in the table.
const TLanguageInfo* LanguageInfo(int lcid)
{
    for (const TLanguageInfo& l : kLanguages)
        if (l.lcid == lcid) return &l;
    return nullptr;
}

QString MakeIdentifier(const QString& text)
{
    const QByteArray b = ToAnsi(text);
    // A "<" opens mark-up only when the text holds some ">"; otherwise each "<" becomes _KL_. So
    // "Wert < 5" gives "WERT_KL_5", and "<b>Fehler</b>" gives "FEHLER".
    const bool closes = b.contains('>');
    QString key;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c == '<') {
            if (!closes) {
                key += QStringLiteral("_KL_");
                continue;
            }
            // Mark-up: skipped up to the next ">" (or the end).
            while (i < b.size() && b[i] != '>') ++i;
            continue;
        }
        if (c == '>') key += QStringLiteral("_GR_");
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_') key += QChar(c);
        else if (c >= 'a' && c <= 'z') key += QChar(c - 32);
        else switch (c) {
            case '$': key += QStringLiteral("_DOL_"); break;
            case '%': key += QStringLiteral("_PR_"); break;
            case '&': key += QStringLiteral("_UND_"); break;
            case '(': key += QStringLiteral("_KA_"); break;
            case ')': key += QStringLiteral("_KZ_"); break;
            case '*': key += QStringLiteral("_AST_"); break;
            case '/': key += QStringLiteral("_DIV_"); break;
            case '?': key += QStringLiteral("_FZ_"); break;
            case '@': key += QStringLiteral("_AT_"); break;
            case '[': key += QStringLiteral("_AA_"); break;
            case ']': key += QStringLiteral("_AZ_"); break;
            case '{': key += QStringLiteral("_SA_"); break;
            case '}': key += QStringLiteral("_SZ_"); break;
            case 0x80: key += QStringLiteral("_EUR_"); break;
            case 0xB5: key += QStringLiteral("_MUE_"); break;
            case 0xC4: case 0xE4: key += QStringLiteral("AE"); break;
            case 0xD6: case 0xF6: key += QStringLiteral("OE"); break;
            case 0xDC: case 0xFC: key += QStringLiteral("UE"); break;
            case 0xDF: key += QStringLiteral("SS"); break;
            default: break;
            }
    }
    // Blanks and unlisted punctuation vanish, so "Fehler" and "Fehler!" share one key.
    return key;
}

void SaveCollectedTexts()
{
    State& s = state();
    std::lock_guard g(s.mutex);
    // The flag is cleared before saving, so a text added after this schedules a new save. A failed
    // save stops collecting until ApplyLanguage loads a file.
    s.savePending = false;
    // A language file that cannot be written simply stops collecting.
    if (s.file && s.collecting && !s.file->save()) s.collecting = false;
}

QString TranslateText(const QString& text, bool addMissing)
{
    State& s = state();
    // Empty texts, calls made before SetLanguageDirectory, and texts whose key is empty come back
    // unchanged.
    if (text.isEmpty()) return text;
    std::lock_guard g(s.mutex);
    if (!s.ready) return text;
    const QString key = MakeIdentifier(text);
    if (key.isEmpty()) return text;
    // An entry with an empty value counts as missing.
    QString result = s.file ? s.file->readString(QStringLiteral("Global"), key, QString()) : QString();
    if (s.recent.size() > 2048) s.recent.clear();  // bounded; only texts still on screen matter
    if (!result.isEmpty()) {
        result = dressed(text, result);
        // Maps the shown translation back to its German text, for TranslateAgain.
        s.recent.insert(result, text);
        return result;
    }
    // An untranslated text maps to itself, so it can still be translated once another language is
    // chosen.
    s.recent.insert(text, text);
    if (!addMissing) return text;
    // The German text itself is stored as the value of the new key.
    if (s.file && s.collecting && s.file->writeString(QStringLiteral("Global"), key, text) && !s.savePending) {
        // Written by the main thread, a little later, so that a burst of texts is one write.
        s.savePending = true;
        // The call is queued onto the application's thread, so the timer starts there even when a
        // worker thread asked.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { QTimer::singleShot(200, &SaveCollectedTexts); }, Qt::QueuedConnection);
    }
    return text;
}

QString TranslateAgain(const QString& shown)
{
    QHash<QString, QString> recent;
    {
        std::lock_guard g(state().mutex);
        // Works on a copy, so the lock is free while TranslateText takes it for each line.
        recent = state().recent;
    }
    QStringList lines = shown.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        QString best;
        // The longest remembered text that begins the line and has at least three non-blank
        // characters wins. With "Error: " remembered, "Error: file missing" becomes the
        // translation of its German text followed by "file missing".
        for (auto it = recent.cbegin(); it != recent.cend(); ++it)
            if (it.key().size() > best.size() && it.key().trimmed().size() >= 3 && line.startsWith(it.key())) best = it.key();
        if (!best.isEmpty()) line = TranslateText(recent.value(best)) + line.mid(best.size());
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString TranslateShipped(const QString& text, const QString& shipped)
{
    // Only a text still equal to its shipped default and holding a letter is translated; an
    // operator's own text, or "12.5", stays as it is.
    if (text != shipped) return text;
    for (QChar c : text)
        if (c.isLetter()) return TranslateText(text);
    return text;
}

QString TranslateDesign(const QString& window, const QString& german)
{
    State& s = state();
    std::lock_guard g(s.mutex);
    // With no file the German text is returned. The window's own section is read before Global.
    // Unlike TranslateText, this remembers nothing and adds nothing.
    if (!s.file || german.isEmpty()) return german;
    const QString key = MakeIdentifier(german);
    QString result = s.file->readString(window, key, QString());
    if (result.isEmpty()) result = s.file->readString(QStringLiteral("Global"), key, QString());
    return result.isEmpty() ? german : dressed(german, result);
}

void SetLanguageDirectory(const QString& directory)
{
    initShippedLanguages();
    State& s = state();
    {
        std::lock_guard g(s.mutex);
        s.directory = directory;
        s.ready = true;
    }
    QDir().mkpath(directory);
    for (const QString& name : QDir(QStringLiteral(":/languages")).entryList(QDir::Files)) {
        const QString target = directory + u'/' + name;
        // An existing file is kept, so one the operator has edited is not overwritten; a failed
        // copy goes unreported.
        if (QFile::exists(target)) continue;
        QFile shipped(QStringLiteral(":/languages/") + name);
        if (shipped.open(QIODevice::ReadOnly)) SafeWriteFile(target, shipped.readAll());
    }
}

void ApplyLanguage(int lcid)
{
    State& s = state();
    {
        std::lock_guard g(s.mutex);
        // Set even when no file loads, so CurrentLanguage can name a language whose texts are not
        // shown.
        s.current = lcid;
        if (lcid == 0) {
            s.file.reset();  // "Native": the program's own German texts
        } else if (QFile::exists(languageFile(lcid))) {
            IniFile file(languageFile(lcid));
            const TLanguageInfo* info = LanguageInfo(lcid);
            // The code page comes from the table, or 1252 for an lcid not in it.
            file.setCodePage(info ? info->codePage : 1252);
            if (file.load()) {
                s.file = std::move(file);
                // A newly loaded file may collect again after an earlier write failure.
                s.collecting = true;
            }
        }
        // Without a file of that language the texts stay in the language they were.
    }
    // Emitted after the lock is released, so directly connected slots run without it held.
    emit Translator().languageChanged();
}

int CurrentLanguage()
{
    std::lock_guard g(state().mutex);
    return state().current;
}

int CharsetOfLanguage(int lcid)
{
    const TLanguageInfo* info = LanguageInfo(lcid);
    // Example: 1049 has code page 1251, which gives 204.
    return info ? charsetOfCodePage(info->codePage) : 0;
}

bool ChartSpeaks(int lcid)
{
    static const int primary[] = {3, 4, 6, 9, 10, 12, 14, 16, 17, 19, 20, 21, 22, 25, 29, 31, 36};
    // The low ten bits of a Windows LCID are its primary language. 2057 gives 9 and 1041 gives 17,
    // both in the list, while 1025 gives 1.
    const int p = lcid % 1024;
    return std::find(std::begin(primary), std::end(primary), p) != std::end(primary);
}

QList<TLanguageRow> LanguageRows()
{
    QString directory;
    {
        std::lock_guard g(state().mutex);
        directory = state().directory;
    }
    QList<TLanguageRow> rows;
    for (const QString& name : QDir(directory).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name)) {
        // Drops ".lng"; the rows come in file-name order.
        const QString base = name.left(name.size() - 4);
        TLanguageRow row;
        if (base.compare(QLatin1String("native"), Qt::CaseInsensitive) == 0) {
            row.name = QStringLiteral("Native");
        } else if (bool ok = false; const TLanguageInfo* info = LanguageInfo(base.toInt(&ok))) {
            if (ok) {
                // The locale name from the table supplies the native names and the currency
                // symbol.
                const QLocale locale(QLatin1String(info->locale));
                row.name = locale.nativeLanguageName() + QStringLiteral(" (") + locale.nativeTerritoryName() + u')';
                row.lcid = info->lcid;
                row.abbreviation = QLatin1String(info->abbreviation);
                row.charset = QString::number(charsetOfCodePage(info->codePage));
                row.currency = locale.currencySymbol();
                row.codePage = QString::number(info->codePage);
            }
        }
        // A file named after no listed lcid still yields a row, with its fields
        // default-constructed.
        rows << row;
    }
    return rows;
}

TTranslator& Translator()
{
    // The one object whose languageChanged signal ApplyLanguage emits.
    static TTranslator t;
    return t;
}

}  // namespace orvex
