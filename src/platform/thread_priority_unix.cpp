#include "thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mirevo::platform {

void lowerThisThreadsPriority()
{
#ifdef __linux__
    // Linux keeps a nice value per thread: this one alone is lowered.
    const id_t thread = id_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, ::getpriority(PRIO_PROCESS, thread) + 5);
#endif
}

} // namespace mirevo::platform
