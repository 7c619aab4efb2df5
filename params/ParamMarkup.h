#pragma once
// The node texts of the parameter tree: a small HTML-like mark-up in which an "a"
// element is the editable value, its class choosing the editor. Keys, names and values
// are escaped inside it, so that any text (with "<", ">", "&", quotes, a literal "?")
// comes back unchanged; "?" alone stands for an empty value.
#include <QString>
#include <QStringList>

namespace orvex::params {

inline const QString kSectionStart = QStringLiteral("<p bgcolor=\"claqua\" bgcolorto=\"clblue\"><IMG src=\"idx:1\" align=\"top\">");
inline const QString kSectionEnd = QStringLiteral("</p>");
inline const QString kSeparator = QStringLiteral("  : <");
inline const QString kLinkEnd = QStringLiteral("</A>");
inline const QString kEmpty = QStringLiteral("?");

enum class TEntryKind { Edit, Dir, Spin, Toggle, List, Text };

QString Escape(const QString& text);
QString Unescape(const QString& text);

QString SectionText(const QString& name);
// An entry: `shown` is the value as shown (a catalog's display text for a list).
QString EntryText(const QString& key, TEntryKind kind, const QString& shown, const QStringList& props = {});

bool IsSection(const QString& text);
QString SectionName(const QString& text);
QString NodeKey(const QString& text);
QString NodeShown(const QString& text);  // empty for "?"
QString NodeClass(const QString& text);
QStringList NodeProps(const QString& text);
TEntryKind NodeKind(const QString& text);

QString SetNodeClass(const QString& text, const QString& href, const QString& cls);
QString ReplaceNodeValue(const QString& text, const QString& shown);

// An optional sign and at least one digit.
bool IsIntegerText(const QString& text);
bool IsYesNoText(const QString& text);
// The toggle's next value: "Nein" after a yes, "Ja" otherwise.
QString Toggled(const QString& value);

}  // namespace orvex::params
