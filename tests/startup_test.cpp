/*
 * Checks start-up helpers without running the program: root paths taken from the working and
 * program directories, the desktop refusal and the local-path test, the named single-instance
 * lock, and a scope library bound by entry names, where an entry the library lacks answers its
 * default.
 */
#include "InstanceLock.h"
#include "LibTiePie.h"
#include "ProgramSettings.h"

#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvex;

TEST(Startup, RootPaths)
{
    struct Case {
        const char *cwd, *programDir, *app, *viduvo, *config;
    } const cases[] = {
        {"/Messtechnik/Station", "/opt/orvex", "/Messtechnik/Station", "/Messtechnik", "/Messtechnik/Station/Config"},
        {"/", "/opt/orvex/bin", "/opt/orvex/bin", "/opt/orvex", "/opt/orvex/bin/Config"},
        {"/station", "/x", "/station", "/station", "/station/Config"},  // parent too short: AppPath itself
        {"/home/x/desktop/Station", "/x", "/home/x/desktop/Station", "/home/x/desktop", "/home/x/desktop/Station/Config"},
    };
    // A working directory of "/" falls back to the program directory; the parent becomes
    // VIDUVOPath unless it is too short.
    for (const Case& c : cases) {
        QString fatal;
        const auto r = ResolveRootPaths(c.cwd, c.programDir, fatal);
        ASSERT_TRUE(r) << c.cwd;
        EXPECT_EQ(r->AppPath, c.app);
        EXPECT_EQ(r->VIDUVOPath, c.viduvo);
        EXPECT_EQ(r->Configpath, c.config);
    }
    QString fatal;
    // A capital Desktop is refused with a message, while the lowercase desktop case above is
    // accepted.
    EXPECT_FALSE(ResolveRootPaths("/home/x/Desktop/Station", "/x", fatal));
    EXPECT_EQ(fatal, "Startpfad (Desktop) nicht erlaubt");
    EXPECT_TRUE(IsLocalPath("/station/Data"));
    EXPECT_FALSE(IsLocalPath("//server/share/station"));
    EXPECT_FALSE(IsLocalPath("relative"));
}

TEST(Startup, SingleInstanceLock)
{
    QTemporaryDir dir;
    InstanceLock first, second;
    EXPECT_EQ(first.Acquire(dir.path(), "ORVEX"), InstanceLock::Result::Acquired);
    // The same name again is refused, another name in the same directory is granted, and an empty
    // directory fails.
    EXPECT_EQ(second.Acquire(dir.path(), "ORVEX"), InstanceLock::Result::AlreadyHeld);
    EXPECT_EQ(second.Acquire(dir.path(), "OTHER"), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock().Acquire("", "ORVEX"), InstanceLock::Result::Failed);
}

TEST(ScopeBinding, EntriesByNameUnresolvedStayEmpty)
{
    TLibTiePie lib;
    EXPECT_FALSE(lib.Load("/nonexistent/libnothing.so"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_FALSE(lib.LibIsInitialized());  // unbound entries answer their default

    ASSERT_TRUE(lib.Load(ORVEX_PARTIAL_SCOPE_LIB)) << lib.Error();
    EXPECT_EQ(lib.BoundCount(), 4);
    EXPECT_TRUE(lib.LibIsInitialized());  // LibInit right after binding
    EXPECT_EQ(lib.LibGetVersion(), 0x0002000300040005ull);
    // An entry the library lacks stays null; calling it returns 0 and leaves status -25.
    EXPECT_EQ(lib.pScpStart, nullptr);
    EXPECT_EQ(lib.ScpStart(1u), 0);
    EXPECT_EQ(lib.LibGetLastStatus(), -25);
    lib.Unload();
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.BoundCount(), 0);
    // The library's exit sets this variable, showing LibExit ran when it was unloaded.
    EXPECT_STREQ(std::getenv("ORVEX_PARTIAL_EXITED"), "1");  // LibExit, balancing it, before unloading

    // The environment variable overrides the default library name; without it the name is
    // libtiepie.so.0.
    setenv("ORVEX_SCOPE_LIBRARY", "/some/libvirtual.so", 1);
    EXPECT_EQ(TLibTiePie::DefaultFileName(), "/some/libvirtual.so");
    unsetenv("ORVEX_SCOPE_LIBRARY");
    EXPECT_EQ(TLibTiePie::DefaultFileName(), "libtiepie.so.0");
}
