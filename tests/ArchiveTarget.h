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

// A database no earlier call has used; the SQLite file lies in `dir`.
inline QString FreshArchiveTarget(const QTemporaryDir& dir)
{
    static int serial = 0;
    const QString name = QStringLiteral("orvex_t%1_%2").arg(::getpid()).arg(++serial);
    if (!OnServer()) return dir.filePath(name + QStringLiteral("/orvex-archiv.sqlite"));
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setHostName(qEnvironmentVariable("ORVEX_TEST_PG_HOST"));
        admin.setPort(qEnvironmentVariable("ORVEX_TEST_PG_PORT", "5432").toInt());
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) qFatal("test server: %s", qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        if (!q.exec(QStringLiteral("CREATE DATABASE ") + name)) qFatal("test server: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    return ServerUri(name);
}

}  // namespace orvex::test
