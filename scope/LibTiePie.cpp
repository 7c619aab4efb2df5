#include "LibTiePie.h"

#include <dlfcn.h>

#include <cstdlib>

namespace orvex {

TLibTiePie& LibTiePie()
{
    static TLibTiePie lib;
    return lib;
}

std::string TLibTiePie::DefaultFileName()
{
    if (const char* env = std::getenv("ORVEX_SCOPE_LIBRARY"); env && *env) return env;
    return "libtiepie.so.0";
}

bool TLibTiePie::Load(const std::string& fileName)
{
    if (handle_) return true;
    handle_ = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = ::dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
#define ORVEX_BIND(name, ret, def, params) p##name = reinterpret_cast<name##_t>(::dlsym(handle_, #name));
    ORVEX_SCOPE_ENTRIES(ORVEX_BIND)
#undef ORVEX_BIND
    // The library answers nothing (status -25) until it has been initialised once
    // after loading; a library without LibInit is taken as one that needs none.
    if (pLibInit) {
        pLibInit();
        initCalled_ = true;
    }
    return true;
}

void TLibTiePie::Unload()
{
    if (!handle_) return;
    // LibExit balances our LibInit; without one it would end another user's count.
    if (initCalled_ && pLibExit) pLibExit();
    initCalled_ = false;
#define ORVEX_CLEAR(name, ret, def, params) p##name = nullptr;
    ORVEX_SCOPE_ENTRIES(ORVEX_CLEAR)
#undef ORVEX_CLEAR
    ::dlclose(handle_);
    handle_ = nullptr;
}

int TLibTiePie::BoundCount() const
{
    int n = 0;
#define ORVEX_COUNT(name, ret, def, params) n += p##name != nullptr;
    ORVEX_SCOPE_ENTRIES(ORVEX_COUNT)
#undef ORVEX_COUNT
    return n;
}

}  // namespace orvex
