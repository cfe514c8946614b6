// Trace lines on standard output, on request.
#include "gpu/GpuTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool GpuTraceEnabled()
{
    // Read at each line: the lines are few, and a test can turn them on and off.
    const char* value = std::getenv(kVerboseVariable);
    return value && *value && std::strcmp(value, "0") != 0;
}

void GpuTrace(const char* format, ...)
{
    if (!GpuTraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
