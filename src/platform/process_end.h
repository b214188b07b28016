#pragma once

#include <QDeadlineTimer>

namespace mirevo::platform {

// Ends the process with `code` at `deadline` unless it has ended by then, removing the temporary files of the writes
// it cuts short. Once the user has asked the program to end, a worker stuck in the kernel (a read from a hung
// network share, say) must not keep it running while the rest is joined and destroyed.
void endProcessBy(QDeadlineTimer deadline, int code = 0);

} // namespace mirevo::platform
