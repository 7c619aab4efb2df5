#include "MeasurementState.h"

namespace orvex {

TMeasurementState& Measurement()
{
    static TMeasurementState state;
    return state;
}

}  // namespace orvex
