// A scope library that exports only a few entry points, for the binding test.
#include <cstdint>
#include <cstdlib>

extern "C" {
void LibInit() { setenv("ORVEX_PARTIAL_INITED", "1", 1); }
std::uint8_t LibIsInitialized() { return std::getenv("ORVEX_PARTIAL_INITED") ? 1 : 0; }
std::uint64_t LibGetVersion() { return 0x0002000300040005ull; }
void LibExit() { setenv("ORVEX_PARTIAL_EXITED", "1", 1); }
}
