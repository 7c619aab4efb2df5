/*
 * Hands out the single process-wide StartupValues, created on first call.
 */
#include "Startup.h"

namespace orvex {

StartupValues& Startup()
{
    static StartupValues values;
    return values;
}

}  // namespace orvex
