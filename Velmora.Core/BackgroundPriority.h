#pragma once

namespace Velmora::Core {

/// Lowers the scheduling priority of the calling thread (and only of it) for work that nobody waits for:
/// on a busy machine the threads that answer the user then run first. Keeps the priority where it cannot
/// be lowered.
void LowerThreadPriority();

} // namespace Velmora::Core
