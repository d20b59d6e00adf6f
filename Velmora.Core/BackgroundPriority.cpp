#include "BackgroundPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace Velmora::Core {

void LowerThreadPriority() {
    // On Linux a nice value belongs to the thread, not to the whole process. Ten steps below the
    // thread's own priority (never above the lowest) leave it its share when the machine is idle.
    constexpr int Steps = 10;
    constexpr int Lowest = 19;
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    (void)::setpriority(PRIO_PROCESS, thread, std::min(now + Steps, Lowest));
}

} // namespace Velmora::Core
