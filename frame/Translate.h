#pragma once
// Every run-time text shown to the operator passes through TranslateText: it is looked
// up by its identifier in section "Global" of the current language's file, and the
// German text stands where there is no translation (it is then collected there). The
// windows' own texts are looked up in a section per window. The language files lie in
// Resourcepath, one per language, named by its Windows language identifier (LCID).
#include <QList>
#include <QObject>
#include <QString>

namespace orvex {

// The languages the program knows: identifier, locale, abbreviation, ANSI code page.
struct TLanguageInfo {
    int lcid;
    const char* locale;  // BCP 47
    const char* abbreviation;
    int codePage;
};
const TLanguageInfo* LanguageInfo(int lcid);

// The key of a text: letters and digits in upper case, umlauts spelled out, mark-up
// skipped, signs named ("_FZ_" for "?"); over Windows-1252 characters.
QString MakeIdentifier(const QString& text);

// Any thread. Until the language files are set up the German text stands as it is.
QString TranslateText(const QString& text, bool addMissing = true);
// A window's own text (caption, label, menu item) from the window's section, then
// from "Global"; the German text where neither has it. Not collected.
QString TranslateDesign(const QString& window, const QString& german);

// A text already on screen in the new language: each of its lines that begins with a
// text translated lately is shown with that text's translation in force, the rest of
// the line (a name, figures) as it stands. For texts built before the change of language
// (a message still on screen).
QString TranslateAgain(const QString& shown);

// A text of the configuration is the operator's own: translated while it is the one
// the program ships, shown as written once changed. Texts of figures and signs alone
// ("1 +") are never looked up: they would share a key with other figures.
QString TranslateShipped(const QString& text, const QString& shipped);

// A text that stays on screen (a standing state, an info line): kept in German and
// shown in the language in force, so that it follows a change of language. `detail`
// (figures, a code) follows it untranslated; an operator's own text is shown as written.
struct TShownText {
    TShownText() = default;
    explicit TShownText(QString g, QString d = {}, bool o = false) : german(std::move(g)), detail(std::move(d)), own(o) {}
    QString german, detail;
    bool own = false;
    QString Shown() const { return (own ? german : TranslateText(german)) + detail; }
    QString German() const { return german + detail; }
    bool isEmpty() const { return german.isEmpty() && detail.isEmpty(); }
    bool operator==(const TShownText&) const = default;
};

// The language directory (Resourcepath); the shipped files that are missing there are
// copied in, existing ones are never touched. From here on texts are translated.
void SetLanguageDirectory(const QString& directory);
void ApplyLanguage(int lcid);
int CurrentLanguage();
// The Windows character set of the language's code page; 0 for an unknown LCID.
int CharsetOfLanguage(int lcid);
// The chart's own texts follow the seventeen languages the chart has texts for; German
// for every other.
bool ChartSpeaks(int lcid);

// One row of the language window per language file, in the files' order.
struct TLanguageRow {
    QString name;  // "Sprache(Land)"; "Native" for native.lng; empty for an unknown file
    int lcid = 0;
    QString abbreviation, charset, currency, codePage;
};
QList<TLanguageRow> LanguageRows();

// Tells the windows to take their texts anew.
class TTranslator : public QObject {
    Q_OBJECT
signals:
    void languageChanged();
};
TTranslator& Translator();
// Writes texts collected since the last call into the current language file (main
// thread; scheduled by TranslateText itself).
void SaveCollectedTexts();

}  // namespace orvex
