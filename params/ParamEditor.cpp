/*
 * Opens the catalog file for the run and runs the parameter dialog over the program's INI, any INI
 * file, or one catalog's lines. Each editor takes the file's lines when it opens. On OK only the
 * operator's changes, the difference between those lines and the dialog's result, are merged into
 * the lines as they stand then, so values written meanwhile survive. The catalog file lives in a
 * function-local optional that OpenCatalog fills and CloseCatalog empties, and Catalog() aims one
 * shared TCatalog at it.
 */
#include "ParamEditor.h"

#include "Config.h"
#include "SafeFile.h"
#include "MessageWindow.h"
#include "ParamsWindow.h"
#include "Translate.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the shipped resource is registered from
// this global function.
static void initShippedCatalog() { Q_INIT_RESOURCE(catalog); }

namespace orvex::params {
namespace {

std::optional<IniFile>& catalogFile()
{
    static std::optional<IniFile> file;
    return file;
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath is empty for a path that does not exist, so such a path is compared by its
    // absolute form; otherwise two different missing files would compare equal.
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

void reportWriteError(const QString& file, const QString& why)
{
    ShowError(TranslateText(QStringLiteral("Datei kann nicht geschrieben werden")) + QStringLiteral(": ") + file +
                  QStringLiteral("<BR>") + why,
              0, true);
}

// The operator's changes, applied to the text as it stands when OK is pressed.
QStringList merged(const QStringList& now, const QStringList& before, const QStringList& after)
{
    return ModelLines(ApplyChanges(ParseIniLines(now), ParseIniLines(before), ParseIniLines(after)));
}

}  // namespace

void OpenCatalog(const QString& fileName)
{
    // A new station gets the shipped pick lists; a catalog file of the station's own is
    // never touched.
    if (!QFileInfo::exists(fileName)) {
        initShippedCatalog();
        QFile shipped(QStringLiteral(":/catalog/defaults.ini"));
        // If the shipped resource cannot be opened, nothing is written before the load.
        if (shipped.open(QIODevice::ReadOnly)) SafeWriteFile(fileName, shipped.readAll());
    }
    catalogFile().emplace(fileName);
    catalogFile()->load();
}

void CloseCatalog() { catalogFile().reset(); }

TCatalog& Catalog()
{
    static TCatalog catalog;
    // The one static object is re-aimed on every call, so a reference kept by an open window
    // follows the file open now, or holds null after CloseCatalog.
    catalog = TCatalog(catalogFile() ? &*catalogFile() : nullptr);
    return catalog;
}

bool EditProgramIni(QWidget* parent)
{
    IniOpen();
    const QStringList before = IniLines();
    TFoParams window(QStringLiteral("Vendrick.ini"), before, Catalog(), parent);
    if (window.exec() != QDialog::Accepted) return false;
    // A number written by a save while the editor was open is not undone.
    return IniReplaceLines(merged(IniLines(), before, window.Lines()));
}

bool EditIniFile(const QString& fileName, QWidget* parent)
{
    const QString P = QStringLiteral("FoParams");
    // Left, top, right, bottom as designed; saved bounds under FoParams replace it.
    const IniRect design{427, 210, 427 + 522, 210 + 423};
    const IniRect r = IniReadRect(P, QStringLiteral("Bounds"), design);

    // The program's own files are changed through the objects that hold them.
    const bool main = sameFile(fileName, IniFileName());
    IniFile* catalog = catalogFile() && sameFile(fileName, catalogFile()->fileName()) ? &*catalogFile() : nullptr;
    IniFile other(fileName);
    if (main) IniOpen();
    else if (!catalog) other.load();
    auto lines = [&] { return main ? IniLines() : catalog ? catalog->lines() : other.lines(); };

    const QStringList before = lines();
    bool accepted = false;
    {
        TFoParams window(QFileInfo(fileName).fileName(), before, Catalog(), parent);
        window.setGeometry(r.left, r.top, std::max(200, r.right - r.left), std::max(150, r.bottom - r.top));
        accepted = window.exec() == QDialog::Accepted;
        const QRect g = window.geometry();
        // Bounds are saved whether the dialog was accepted or cancelled.
        IniWriteRect(P, QStringLiteral("Bounds"), {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
        if (accepted) {
            // A file of neither kind is read again here, so changes made to it while the dialog
            // was open are kept; the program's INI and the catalog are read from the objects that
            // hold them.
            if (!main && !catalog) other.load();  // as the file stands now
            const QStringList result = merged(lines(), before, window.Lines());
            if (main) return IniReplaceLines(result);
            IniFile& file = catalog ? *catalog : other;
            file.replaceLines(result);
            QString why;
            if (!file.save(&why)) {
                reportWriteError(fileName, why);
                return false;
            }
        }
    }
    return accepted;
}

bool EditCatalogText(QStringList& lines, const QString& caption, QWidget* parent)
{
    TFoParams window(caption, lines, Catalog(), parent);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        window.move(s->availableGeometry().center() - window.rect().center());
    if (window.exec() != QDialog::Accepted) return false;
    lines = window.Lines();
    return true;
}

}  // namespace orvex::params
