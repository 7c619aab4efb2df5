#pragma once
// The German texts the program passes to its translation, found in its sources: the
// literals given to TranslateText (section "Global"), to a window's own look-up
// (TranslateDesign, tr) and to a text kept on screen (TShownText).
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace orvex::testing {

struct TSourceText {
    QString text;
    bool global;  // looked up in "Global" only
    QString file;
};

inline std::vector<TSourceText> SourceTexts(const QString& root)
{
    const QString literal = R"re("((?:[^"\\]|\\.)*)")re";
    const QString quoted = R"re((?:QStringLiteral|QString::fromUtf8|QLatin1String)\(\s*)re";
    const QRegularExpression global(R"re((?:TranslateText|TShownText)\(\s*)re" + quoted + literal);
    const QRegularExpression design(R"re((?:\btr\(\s*|TranslateDesign\([^,;]+,\s*(?:QStringLiteral|QString::fromUtf8)\(\s*))re" + literal);
    std::vector<TSourceText> found;
    for (const char* folder : {"app", "frame", "scope", "links", "station", "windows", "dialogs", "params", "chart", "results"}) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString code = QString::fromUtf8(f.readAll());
            for (const auto* re : {&global, &design})
                for (auto m = re->globalMatch(code); m.hasNext();) {
                    QString text = m.next().captured(1);
                    text.replace("\\\"", "\"").replace("\\\\", "\\");
                    found.push_back({text, re == &global, QFileInfo(f).fileName()});
                }
        }
    }
    return found;
}

}  // namespace orvex::testing
