#pragma once
// Run-time binding of the oscilloscope library: one entry point per name; an entry
// that does not resolve stays empty and is never called (its call gives the default).
#include "ScopeApi.h"

#include <string>

namespace orvex {

class TLibTiePie {
public:
#define ORVEX_FIELD(name, ret, def, params) using name##_t = ret(*) params; name##_t p##name = nullptr;
    ORVEX_SCOPE_ENTRIES(ORVEX_FIELD)
#undef ORVEX_FIELD

    // Calls through the table; an unbound entry answers its default.
#define ORVEX_CALL(name, ret, def, params)                                     \
    template <typename... A>                                                   \
    ret name(A... a) const                                                     \
    {                                                                          \
        if (p##name) return p##name(a...);                                     \
        return static_cast<ret>(def);                                          \
    }
    ORVEX_SCOPE_ENTRIES(ORVEX_CALL)
#undef ORVEX_CALL

    // false when the library cannot be loaded; LibInit right after binding.
    bool Load(const std::string& fileName);
    // LibExit when Load called LibInit, entries cleared, library unloaded. Close the
    // scope (CloseScope) before, after the acquisition thread has stopped.
    void Unload();
    bool InitCalled() const { return initCalled_; }
    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }
    int BoundCount() const;

    // The vendor's library unless ORVEX_SCOPE_LIBRARY names another file.
    static std::string DefaultFileName();

private:
    void* handle_ = nullptr;
    bool initCalled_ = false;
    std::string error_;
};

TLibTiePie& LibTiePie();

}  // namespace orvex
