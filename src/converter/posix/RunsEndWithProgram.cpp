#include "converter/RunsEndWithProgram.h"

void EndRunsWithThisProgram()
{
    // Each run's process is tied to the window program as it starts.
}
