/*
 * Declares every library entry once, as X(name, return type, default when unbound, parameters).
 * The list is expanded several times for TLibTiePie: into a function-pointer type and field, a
 * call wrapper that returns the default when the pointer is empty, a dlsym lookup, a clearing step
 * and a count of bound entries. Entries returning void use void() as their default, so the
 * wrapper's static_cast<void>(void()) compiles as well. An unbound LibGetLastStatus answers -25,
 * the status the loader's comment gives for a library that has not been initialised.
 */
#pragma once
// Entry points of the oscilloscope library, bound by name at run time.
// The list is shared by the binding and by the virtual station's library.
#include <cstdint>

using TpHandle = std::uint32_t;
using TpBool = std::uint8_t;

// X(name, return type, default when unbound, parameter list)
#define ORVEX_SCOPE_ENTRIES(X)                                                                       \
    X(LibInit, void, void(), (void))                                                                 \
    X(LibIsInitialized, TpBool, 0, (void))                                                           \
    X(LibExit, void, void(), (void))                                                                       \
    X(LibGetVersion, std::uint64_t, 0, (void))                                                       \
    X(LibGetLastStatus, std::int32_t, -25, (void))                                                   \
    X(ObjClose, void, void(), (TpHandle h))                                                          \
    X(LstUpdate, void, void(), (void))                                                                     \
    X(LstDevGetName, std::uint32_t, 0, (std::uint32_t idKind, std::uint32_t id, char* name, std::uint32_t length)) \
    X(LstDevGetSerialNumber, std::uint32_t, 0, (std::uint32_t idKind, std::uint32_t id))              \
    X(LstDevGetVendorId, std::uint32_t, 0, (std::uint32_t idKind, std::uint32_t id))                  \
    X(LstDevGetProductId, std::uint32_t, 0, (std::uint32_t idKind, std::uint32_t id))                 \
    X(LstDevGetDriverVersion, std::uint64_t, 0, (std::uint32_t idKind, std::uint32_t id))             \
    X(LstDevGetFirmwareVersion, std::uint64_t, 0, (std::uint32_t idKind, std::uint32_t id))           \
    X(LstDevGetCalibrationDate, std::uint32_t, 0, (std::uint32_t idKind, std::uint32_t id))           \
    X(LstOpenOscilloscope, TpHandle, 0, (std::uint32_t idKind, std::uint32_t id))                     \
    X(DevTrGetInputIndexById, std::uint16_t, LIBTIEPIE_TRIGGERIO_INDEX_INVALID, (TpHandle h, std::uint32_t id))                  \
    X(DevTrInSetEnabled, TpBool, 0, (TpHandle h, std::uint16_t input, TpBool enable))                 \
    X(DevTrInSetKind, std::uint64_t, 0, (TpHandle h, std::uint16_t input, std::uint64_t kind))        \
    X(ScpSetMeasureMode, std::uint32_t, 0, (TpHandle h, std::uint32_t mode))                          \
    X(ScpChSetEnabled, TpBool, 0, (TpHandle h, std::uint16_t ch, TpBool enable))                      \
    X(ScpChTrSetEnabled, TpBool, 0, (TpHandle h, std::uint16_t ch, TpBool enable))                    \
    X(ScpChSetAutoRanging, TpBool, 0, (TpHandle h, std::uint16_t ch, TpBool enable))                  \
    X(ScpChSetCoupling, std::uint64_t, 0, (TpHandle h, std::uint16_t ch, std::uint64_t coupling))     \
    X(ScpChSetRange, double, 0, (TpHandle h, std::uint16_t ch, double range))                         \
    X(ScpSetResolution, std::uint8_t, 0, (TpHandle h, std::uint8_t bits))                             \
    X(ScpSetTriggerTimeOut, double, 0, (TpHandle h, double timeout))                                  \
    X(ScpGetSampleFrequencyMax, double, 0, (TpHandle h))                                              \
    X(ScpGetRecordLengthMax, std::uint64_t, 0, (TpHandle h))                                          \
    X(ScpSetSampleFrequency, double, 0, (TpHandle h, double frequency))                               \
    X(ScpGetSampleFrequency, double, 0, (TpHandle h))                                                 \
    X(ScpVerifySampleFrequency, double, 0, (TpHandle h, double frequency))                            \
    X(ScpSetRecordLength, std::uint64_t, 0, (TpHandle h, std::uint64_t length))                       \
    X(ScpGetRecordLength, std::uint64_t, 0, (TpHandle h))                                             \
    X(ScpSetPreSampleRatio, double, 0, (TpHandle h, double ratio))                                    \
    X(ScpStart, TpBool, 0, (TpHandle h))                                                              \
    X(ScpStop, TpBool, 0, (TpHandle h))                                                               \
    X(ScpIsRunning, TpBool, 0, (TpHandle h))                                                          \
    X(ScpIsDataReady, TpBool, 0, (TpHandle h))                                                        \
    X(ScpSetEventDataReady, void, void(), (TpHandle h, int fdEvent))                                  \
    X(ScpGetData2Ch, std::uint64_t, 0, (TpHandle h, float* ch1, float* ch2, std::uint64_t start, std::uint64_t count))

// Fixed values of the interface.
constexpr TpHandle LIBTIEPIE_HANDLE_INVALID = 0;
// The default that an unbound DevTrGetInputIndexById returns, so a caller sees the invalid index.
constexpr std::uint16_t LIBTIEPIE_TRIGGERIO_INDEX_INVALID = 0xFFFF;
constexpr double TO_INFINITY = -1.0;  // trigger time-out: wait for the trigger for ever
// Nothing in the binding reads these values; callers pass them as arguments to the entries.
constexpr std::uint32_t IDKIND_INDEX = 2;
constexpr std::uint32_t TIID_EXT1 = 0x300100;
constexpr std::uint32_t MM_BLOCK = 2;
constexpr std::uint64_t TK_RISINGEDGE = 1, TK_FALLINGEDGE = 2;
constexpr std::uint64_t CK_DCV = 1, CK_ACV = 2;
