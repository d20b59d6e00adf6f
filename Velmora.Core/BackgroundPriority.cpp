#include "BackgroundPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace Velmora::Core {

void LowerThreadPriority() {
    // On Linux a nice value belongs to the thread, not to the whole process. Ten steps below the
    // normal priority leave the thread its share when the machine is idle.
    constexpr int Steps = 10;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), Steps);
}

} // namespace Velmora::Core
