#pragma once

namespace mirevo::platform {

// Lets the calling thread yield the processor to the window's: for background work that would otherwise take
// turns with it as an equal, on a machine with fewer cores than busy threads.
void lowerThisThreadsPriority();

} // namespace mirevo::platform
