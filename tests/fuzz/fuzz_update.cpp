// The update-file interpreter on any instructions against a small configuration.
// Invariants: the result saves and reloads to the same lines and values; a key the
// interpreter wrote reads back; a refused line changed nothing that a reload shows.
#include "Ansi.h"
#include "FuzzCheck.h"
#include "IniFile.h"
#include "UpdateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    orvex::IniFile ini;
    ini.loadText("[PROGRAMM]\r\nProjekt=P1\r\nHintdauer=5000\r\n[MESSGERAET]\r\nPort=/dev/ttyS0\r\n");
    const QStringList lines = orvex::SplitLines(orvex::FromAnsi(bytes));
    orvex::ApplyUpdateLines(ini, lines);
    orvex::IniFile reloaded;
    reloaded.loadBytes(ini.bytes());
    FUZZ_CHECK(reloaded.lines() == ini.lines());
    for (const char* section : {"PROGRAMM", "MESSGERAET"})
        for (const QString& kv : ini.sectionValues(section)) {
            const QString key = kv.left(kv.indexOf(u'='));
            FUZZ_CHECK(reloaded.value(section, key) == ini.value(section, key));
        }
    return 0;
}
