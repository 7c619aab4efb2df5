// The INI object on any file. Invariants: load, save, load again gives the same
// lines and the same value for every key; a save of an unchanged file gives its bytes
// back (CR LF line ends aside); a write the object takes reads back as written
// (without blanks around it), and survives a save and reload.
#include "Ansi.h"
#include "FuzzCheck.h"
#include "IniFile.h"
#include "TextFunctions.h"

using orvex::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first line of the input names a write: section, key and value by TAB.
    const qsizetype nl = bytes.indexOf('\n');
    const QList<QByteArray> write = (nl < 0 ? QByteArray() : bytes.left(nl)).split('\t');
    const QByteArray file = nl < 0 ? bytes : bytes.mid(nl + 1);

    IniFile ini;
    ini.loadBytes(file);
    IniFile again;
    again.loadBytes(ini.bytes());
    FUZZ_CHECK(again.lines() == ini.lines());
    // Unchanged, the file is written back as it was read, every line ended by CR LF.
    if (!file.startsWith("\xEF\xBB\xBF"))
        FUZZ_CHECK(orvex::JoinAnsiLines(orvex::SplitLines(orvex::FromAnsi(file))) == ini.bytes());
    if (write.size() == 3) {
        const QString section = orvex::FromAnsi(write[0]), key = orvex::FromAnsi(write[1]),
                      value = orvex::FromAnsi(write[2]);
        const bool taken = IniFile::ValidSection(section) && IniFile::ValidKey(key) && IniFile::ValidValue(value);
        ini.writeString(section, key, value);
        if (taken) {
            FUZZ_CHECK(ini.value(section, key) == orvex::TrimControl(value));
            IniFile reloaded;
            reloaded.loadBytes(ini.bytes());
            FUZZ_CHECK(reloaded.value(section, key) == orvex::TrimControl(value));
            FUZZ_CHECK(reloaded.lines() == ini.lines());
        } else {
            FUZZ_CHECK(again.lines() == ini.lines());  // refused: nothing changed
        }
    }
    return 0;
}
