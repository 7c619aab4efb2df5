#pragma once
// The high voltage's last resort. The program switches the output off in its end
// sequence; when it ends without that sequence (the display went away and Qt left
// through exit(), a crash), a bare "X;" is written to the instrument line's descriptor
// before the process goes.
namespace orvex::lastresort {

// The instrument line's open descriptor, -1 while it is closed.
void SetInstrumentFd(int fd) noexcept;
// Hooks the exit and the fatal signals; `beforeExit` (may be null) runs on an exit
// outside the end sequence, after the "X" (to write the log), and must not exit.
void Install(void (*beforeExit)());
// The end sequence is through: an exit from now on is the ordinary one.
void OrderlyEnd() noexcept;
// Writes "X;" to the line if it is open. Async-signal-safe.
void SwitchOff() noexcept;

}  // namespace orvex::lastresort
