/*
 * Drops the calling thread one step below normal priority.
 */
#include "thread_priority.h"

#include <windows.h>

namespace mirevo::platform {

void lowerThisThreadsPriority()
{
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace mirevo::platform
