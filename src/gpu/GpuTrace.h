// The trace lines some GpuControl operations write on standard output ("Clock Memory = ..."). Nothing
// reads them, so they appear only when asked for: korvax --verbose, or KORVAX_VERBOSE=1.
#pragma once

constexpr char kVerboseVariable[] = "KORVAX_VERBOSE";

// Whether trace lines are wanted: KORVAX_VERBOSE is set to anything but "" or "0".
bool GpuTraceEnabled();

// printf to standard output, when trace lines are wanted.
void GpuTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
