#pragma once

#include <atomic>
#include <functional>

namespace mirevo::app {

// Runs `work` on a thread of its own while a local event loop keeps the windows painting and answering, and
// returns once it is over. The loop also ends when the program quits: `stop` is then set, for the work to end
// soon. True when the work ran to its end on its own; what it throws is thrown here.
bool runWhileWaiting(const std::function<void()>& work, std::atomic<bool>& stop);

} // namespace mirevo::app
