#pragma once
// Opens the first oscilloscope at the main window's first activation, configures it
// from section ADCSetup and writes what it learns into the info window.
namespace orvex {

class TFoADC;

// Reads the ADCSetup keys into the scope state.
void ReadAdcSetup();
// false when the program must end (no scope could be opened; the end is under way).
bool InitScope(TFoADC* info, bool debugModus);

}  // namespace orvex
