// A scope library that exports only a few entry points, for the binding test.
#include <cstdint>
#include <cstdlib>

extern "C" {
std::uint8_t LibIsInitialized() { return 1; }
std::uint64_t LibGetVersion() { return 0x0002000300040005ull; }
void LibExit() { setenv("ORVEX_PARTIAL_EXITED", "1", 1); }
}
