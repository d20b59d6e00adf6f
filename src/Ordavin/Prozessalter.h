#pragma once

namespace Ordavin {

/// Milliseconds since this process started, by the kernel's clocks (no Qt): the start-time measurement
/// counts with it, and so does the bare window its benchmark compares the program with.
double MillisekundenSeitProzessstart();

} // namespace Ordavin
