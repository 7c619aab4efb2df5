#pragma once
// The archive the archive tests run against: a fresh SQLite file, or, when the test
// command started a PostgreSQL server (ORVEX_TEST_PG_HOST = its socket folder,
// ORVEX_TEST_PG_PORT), a fresh database on it for every call.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#include "Export.h"

#include <array>
#include <cmath>

#include <unistd.h>

#include <memory>

namespace orvex::test {

inline bool OnServer()
{
    return !qEnvironmentVariableIsEmpty("ORVEX_TEST_PG_HOST");
}

inline QString ServerUri(const QString& db)
{
    return QStringLiteral("postgresql://postgres@/%1?host=%2&port=%3")
        .arg(db, qEnvironmentVariable("ORVEX_TEST_PG_HOST"), qEnvironmentVariable("ORVEX_TEST_PG_PORT", "5432"));
}

// A session of the test's own on the test server, as the superuser, named `connection`.
inline QSqlDatabase ServerSession(const QString& connection, const QString& db)
{
    QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    s.setHostName(qEnvironmentVariable("ORVEX_TEST_PG_HOST"));
    s.setPort(qEnvironmentVariable("ORVEX_TEST_PG_PORT", "5432").toInt());
    s.setUserName(QStringLiteral("postgres"));
    s.setDatabaseName(db);
    if (!s.open()) qFatal("test server: %s", qPrintable(s.lastError().text()));
    return s;
}

// A database no earlier call has used; the SQLite file lies in `dir`.
inline QString FreshArchiveTarget(const QTemporaryDir& dir)
{
    static int serial = 0;
    const QString name = QStringLiteral("orvex_t%1_%2").arg(::getpid()).arg(++serial);
    if (!OnServer()) return dir.filePath(name + QStringLiteral("/orvex-archiv.sqlite"));
    {
        QSqlDatabase admin = ServerSession(QStringLiteral("admin"), QStringLiteral("postgres"));
        QSqlQuery q(admin);
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + name)) qFatal("test server: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return ServerUri(name);
}

// Five files as an operator might bring them: three CRV files of varistors at 470, 560
// and 680 V (I = 1 mA * (U / U_ref)^30; the third with "." as decimal mark), one with
// no points, one that is no CRV at all.
inline std::array<double, 3> WriteImportFolder(QDir in)
{
    in.mkpath(QStringLiteral("."));
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(in.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(f.fileName()));
        f.write(bytes);
    };
    const std::array<double, 3> uRefs{470, 560, 680};
    for (int k = 0; k < 3; ++k) {
        TSeriesSnapshot s{{}, {}, QStringLiteral("V"), QStringLiteral("A")};
        for (double u = 0.6 * uRefs[k]; u <= 1.05 * uRefs[k]; u += 2) {
            s.U.push_back(u);
            s.I.push_back(1e-3 * std::pow(u / uRefs[k], 30));
        }
        write(QStringLiteral("Charge_%1.crv").arg(k + 1, 4, 10, QLatin1Char('0')),
              CrvBytes(s, QStringLiteral("Los %1").arg(k), QDate(2026, 11, 20 + k), k == 2 ? u'.' : u','));
    }
    write(QStringLiteral("Leer_0001.crv"), CrvBytes({{}, {}, QStringLiteral("V"), QStringLiteral("A")}, QStringLiteral("leer"), QDate(2026, 11, 1), u','));
    write(QStringLiteral("Notiz_0001.crv"), "Einkaufsliste\r\nMilch\r\n");
    return uRefs;
}

}  // namespace orvex::test
