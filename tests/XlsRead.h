#pragma once
// A spreadsheet read back by xlrd, an independent reader (Debian's python3-xlrd).
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Reads a spreadsheet with xlrd: one line per row, cells as "n:value" or "t:text".
inline QStringList readXls(const QByteArray& bytes, QString* error = nullptr)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("probe.xls");
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    QProcess py;
    py.start("/usr/bin/python3", {"-c", R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    print('|'.join(('n:%r' % c.value) if c.ctype == xlrd.XL_CELL_NUMBER else ('t:' + c.value) for c in sheet.row(r)))
)",
                                      file});
    py.waitForFinished(30000);
    if (error) *error = QString::fromUtf8(py.readAllStandardError());
    return QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
