#include "process_end.h"

#include "file_write.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace mirevo::platform {

void endProcessBy(QDeadlineTimer deadline, int code)
{
    // Detached: a process that ends first takes it along; nothing of it runs during the static destruction
    // except this sleep.
    std::thread([deadline, code] {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
        removePendingTemporaries();
        std::_Exit(code);
    }).detach();
}

} // namespace mirevo::platform
