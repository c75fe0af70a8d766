#pragma once

namespace tonvelk {

// Sample rates outside 1000 Hz to 1 MHz are no real recording's: a header
// that states one is damaged or made to do harm (a 16 KB file at 1 Hz would
// resample into gigabytes). Throws a ConversionError saying so for such a
// rate, and for 0, NaN or infinity.
void RefuseImplausibleRate(double hertz);

}  // namespace tonvelk
