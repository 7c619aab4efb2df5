/*
 * File helpers: attribute bits that the notices print, a deletion that tries harder step by step,
 * and a copy that expands SZDD-compressed sources through libmspack. DeleteFileForced and
 * CopyFileExpanded both expand the paths they are given before use. Each failed deletion stage
 * shows a notice, marked V1, V2 or V3, before the next stage runs.
 */
#include "FileFunctions.h"

#include "Hooks.h"
#include "Settings.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QFile>
#include <QFileInfo>

#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace orvex {

unsigned FileAttributes(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) return 0;
    // The bits follow from conditions: 0x01 when not writable, 0x02 when the name starts with a
    // dot, 0x10 for a folder, 0x20 for anything else. A writable file ".x" gives 0x22, and a
    // missing path gives 0.
    unsigned a = 0;
    if (!fi.isWritable()) a |= 0x01;
    if (fi.fileName().startsWith(u'.')) a |= 0x02;
    if (fi.isDir()) a |= 0x10;
    else a |= 0x20;
    return a;
}

bool DeleteFileForced(const QString& path0)
{
    const QString path = Expanded(path0);
    const QByteArray native = QFile::encodeName(path);
    // First try: a plain unlink of the expanded name.
    if (::unlink(native.constData()) == 0) return true;
    // The notice renders mark-up: the name is shown as written.
    const QString failed = path.toHtmlEscaped() + QStringLiteral("<BR>") + TranslateText(QStringLiteral("konnte nicht gelöscht werden"));

    ShowNotice(failed + QStringLiteral(":(V1)<BR>Attributs: ") +
               AttributeBits(FileAttributes(path)));
    // Clear the protection: make the file and its folder writable for the owner.
    struct stat st {};
    // The added owner write bits on the file and its folder stay in place even when the later
    // tries fail.
    if (::stat(native.constData(), &st) == 0) ::chmod(native.constData(), st.st_mode | S_IWUSR);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(dir.constData(), &st) == 0) ::chmod(dir.constData(), st.st_mode | S_IWUSR);
    if (::unlink(native.constData()) == 0) return true;

    ShowNotice(failed + QStringLiteral("(V2):<BR>Attributs: ") +
               AttributeBits(FileAttributes(path)));
    std::error_code ec;
    // Last try, through std::filesystem; passing ec makes remove report failure through ec instead
    // of throwing.
    if (std::filesystem::remove(std::filesystem::path(native.toStdString()), ec) && !ec) return true;

    ShowNotice(failed + QStringLiteral("(V3)"));
    return false;
}

namespace {

bool isSzdd(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A file that cannot be opened, or is shorter than eight bytes, counts as not compressed and
    // is copied as it is.
    return f.read(8) == QByteArray("SZDD\x88\xF0\x27\x33", 8);
}

}  // namespace

bool CopyFileExpanded(const QString& source0, const QString& target0)
{
    const QString source = Expanded(source0);
    const QString target = Expanded(target0);
    if (!QFileInfo(source).isFile()) return false;
    if (isSzdd(source)) {
        std::unique_ptr<msszdd_decompressor, void (*)(msszdd_decompressor*)> d(
            mspack_create_szdd_decompressor(nullptr), mspack_destroy_szdd_decompressor);
        if (!d) return false;
        const QByteArray src = QFile::encodeName(source);
        // libmspack takes char* rather than const char*; the name's bytes stay owned by src.
        msszddd_header* h = d->open(d.get(), const_cast<char*>(src.constData()));
        if (!h) return false;
        const QByteArray dst = QFile::encodeName(target);
        const int err = d->extract(d.get(), h, const_cast<char*>(dst.constData()));
        d->close(d.get(), h);
        // The header is closed before the result is returned. The unique_ptr destroys the
        // decompressor on every return path.
        return err == MSPACK_ERR_OK;
    }
    // QFile::copy does not overwrite, so an existing target is removed first. If that removal
    // fails, the copy fails.
    if (QFile::exists(target)) QFile::remove(target);
    return QFile::copy(source, target);
}

}  // namespace orvex
