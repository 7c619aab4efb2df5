/*
 * Writes and reads the mark-up text of the tree's nodes with plain string searches rather than a
 * parser. A node is written once from key, kind, value and props, then read back by finding the
 * separator, the ">" that ends the link's tag and the next "<". Those searches land in the right
 * places only because Escape removes "<", ">", quotes, "&" and "|" from every key, name, value and
 * prop. Value edits rewrite just the span between the tag and the link's end, and a few helpers at
 * the end judge plain values for the choice of editor.
 */
#include "ParamMarkup.h"

namespace orvex::params {

QString Escape(const QString& text)
{
    // Only a text that is exactly "?" gets the entity, so it reads back as "?" and not as the
    // empty marker; a "?" inside longer text stays as it is.
    if (text == kEmpty) return QStringLiteral("&#63;");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // Props are joined with "|", so a "|" inside one is escaped; NodeProps splits on the bare
        // bar and unescapes each part.
        case '|': out += QStringLiteral("&#124;"); break;
        default: out += c;
        }
    }
    return out;
}

QString Unescape(const QString& text)
{
    // One pass, so that an escaped "&" never starts a second entity.
    static const std::pair<const char*, QChar> entities[] = {
        {"&quot;", u'"'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&#63;", u'?'}, {"&#124;", u'|'}, {"&amp;", u'&'}};
    QString out;
    out.reserve(text.size());
    // Each "&" is tried against every entity at its own place and the matched text is skipped, so
    // "&amp;lt;" gives "&lt;", not "<". An "&" that starts no known entity is copied as it is.
    for (qsizetype i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == u'&')
            for (const auto& [entity, c] : entities)
                if (text.mid(i, qsizetype(qstrlen(entity))) == QLatin1String(entity)) {
                    out += c;
                    i += qsizetype(qstrlen(entity));
                    matched = true;
                    break;
                }
        if (!matched) out += text[i++];
    }
    return out;
}

QString SectionText(const QString& name) { return kSectionStart + Escape(name) + kSectionEnd; }

QString EntryText(const QString& key, TEntryKind kind, const QString& shown, const QStringList& props)
{
    QString start;
    // Edit, Dir, Spin and Toggle write class names in capitals while Text writes "Edit"; NodeKind
    // tells Edit from Text only by that case.
    switch (kind) {
    case TEntryKind::Edit: start = QStringLiteral("  : <a href=\"edit\" class=\"EDIT\">"); break;
    case TEntryKind::Dir: start = QStringLiteral("  : <a href=\"edit\" class=\"DIR\">"); break;
    case TEntryKind::Spin: start = QStringLiteral("  : <a href=\"edit\" class=\"SPIN\">"); break;
    case TEntryKind::Toggle: start = QStringLiteral("  : <a href=\"edit\" class=\"TOGGLE\" props=\"Nein|Ja\">"); break;
    case TEntryKind::Text: start = QStringLiteral("  : <a href=\"Edit\" class=\"Edit\">"); break;
    case TEntryKind::List: {
        QStringList escaped;
        for (const QString& p : props) escaped << Escape(p);
        start = QStringLiteral("  : <a href=\"List\" class=\"List\" props=\"") + escaped.join(u'|') + QStringLiteral("\">");
        break;
    }
    }
    // The key is escaped, so it holds no "<" and the first kSeparator in the node is always the
    // one right after the key.
    return Escape(key) + start + (shown.isEmpty() ? kEmpty : Escape(shown)) + kLinkEnd;
}

// A section's text never contains the separator: its name is escaped and kSectionStart holds none.
bool IsSection(const QString& text) { return !text.contains(kSeparator); }

QString SectionName(const QString& text)
{
    // The first "><" in a section's text lies inside kSectionStart, before the image tag; the name
    // runs from the ">" ending that tag to the "<" of kSectionEnd. For SectionText("A&B") that
    // part is "A&amp;B", unescaped back to "A&B". Text without "><" gives an empty name.
    const qsizetype picture = text.indexOf(QStringLiteral("><"));
    const qsizetype open = picture < 0 ? -1 : text.indexOf(u'>', picture + 2);
    if (open < 0) return {};
    const qsizetype close = text.indexOf(u'<', open + 1);
    return Unescape(text.mid(open + 1, close < 0 ? -1 : close - open - 1));
}

QString NodeKey(const QString& text)
{
    const qsizetype cut = text.indexOf(kSeparator);
    return cut < 0 ? QString() : Unescape(text.left(cut)).trimmed();
}

namespace {

// The value part: between the ">" that closes the link's tag and the next "<".
bool valueSpan(const QString& text, qsizetype& from, qsizetype& to)
{
    const qsizetype link = text.indexOf(kSeparator);
    if (link < 0) return false;
    from = text.indexOf(u'>', link + kSeparator.size());
    if (from < 0) return false;
    ++from;
    // Values are escaped, so the first "<" after the tag is the one of kLinkEnd.
    to = text.indexOf(u'<', from);
    return to >= 0;
}

QString attribute(const QString& text, const QString& name)
{
    const qsizetype link = text.indexOf(kSeparator);
    if (link < 0) return {};
    const qsizetype tagEnd = text.indexOf(u'>', link + kSeparator.size());
    // Only the link's opening tag is searched, so the key and value can never match an attribute
    // name; escaped quotes in props leave the first following quote as the attribute's end.
    const QString tag = text.mid(link, tagEnd - link);
    const QString opening = name + QStringLiteral("=\"");
    const qsizetype at = tag.indexOf(opening);
    if (at < 0) return {};
    const qsizetype start = at + opening.size();
    return tag.mid(start, tag.indexOf(u'"', start) - start);
}

}  // namespace

QString NodeShown(const QString& text)
{
    qsizetype from = 0, to = 0;
    if (!valueSpan(text, from, to)) return {};
    const QString raw = text.mid(from, to - from);
    return raw == kEmpty ? QString() : Unescape(raw);
}

QString NodeClass(const QString& text) { return attribute(text, QStringLiteral("class")); }

QStringList NodeProps(const QString& text)
{
    QStringList out;
    const QString props = attribute(text, QStringLiteral("props"));
    if (props.isEmpty()) return out;
    for (const QString& p : props.split(u'|')) out << Unescape(p);
    return out;
}

TEntryKind NodeKind(const QString& text)
{
    const QString c = NodeClass(text);
    if (c == QLatin1String("DIR")) return TEntryKind::Dir;
    if (c == QLatin1String("SPIN")) return TEntryKind::Spin;
    if (c == QLatin1String("TOGGLE")) return TEntryKind::Toggle;
    if (c == QLatin1String("List")) return TEntryKind::List;
    // The comparison is case-sensitive: "Edit" means Text, while "EDIT" and any unknown class fall
    // through to Edit.
    if (c == QLatin1String("Edit")) return TEntryKind::Text;
    return TEntryKind::Edit;
}

QString SetNodeClass(const QString& text, const QString& href, const QString& cls)
{
    const QString hrefOpening = QStringLiteral("href=\"");
    // Everything from after href=" up to the quote and ">" that end the tag is replaced, so other
    // attributes such as props are dropped. A text without that tag comes back unchanged.
    const qsizetype h = text.indexOf(hrefOpening, text.indexOf(kSeparator));
    const qsizetype close = text.indexOf(QStringLiteral("\">"), h);
    if (h < 0 || close < 0) return text;
    return text.left(h + hrefOpening.size()) + href + QStringLiteral("\" class=\"") + cls + text.mid(close);
}

QString ReplaceNodeValue(const QString& text, const QString& shown)
{
    qsizetype from = 0, to = 0;
    if (!valueSpan(text, from, to)) return text;
    // An empty value is written as kEmpty, as EntryText does.
    return text.left(from) + (shown.isEmpty() ? kEmpty : Escape(shown)) + text.mid(to);
}

bool IsIntegerText(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!text[i].isDigit() || text[i].unicode() > '9') return false;
    return true;
}

bool IsYesNoText(const QString& text)
{
    static const QStringList words = {"JA", "NEIN", "TRUE", "FALSE", "YES", "NO"};
    // Compared without regard to case, so "ja" and "No" count.
    return words.contains(text.toUpper());
}

QString Toggled(const QString& value)
{
    const QString v = value.toUpper();
    // Example: "true" gives "Nein"; "nein", "0" or any other text gives "Ja".
    return v == QLatin1String("JA") || v == QLatin1String("TRUE") || v == QLatin1String("YES") ? QStringLiteral("Nein")
                                                                                              : QStringLiteral("Ja");
}

}  // namespace orvex::params
