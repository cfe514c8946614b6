// The send of the panel's rows to the cards, shared by the window's Apply, Reset, Load and start-up
// overclock and by the command line: the family's writes in their order, for every GPU when
// synchronised, each write reported to an optional observer.
#pragma once

#include "gpu/GpuControl.h"

#include <cstdint>
#include <functional>
#include <string>

// The rows as the panel holds them: MHz, mV, per cent, frames per second (rows 1 to 5 by family:
// offsets, power and frame target for the offset family; clocks and voltage for the clock family).
struct SendRows
{
    int nRow1 = 0, nRow2 = 0, nRow3 = 0, nRow4 = 0, nRow5 = 0;
    int bFanAuto = 1; // 1: the fan goes to automatic, else to the manual level of row 5
    int bLock = 1;    // offset family: 1 keeps the driver's frame-rate target as it is
};

// One write of a send, as made.
struct SendStep
{
    const char* szOperation; // "SetP0Voltage", "SetP0Clocks", "SetPstates20", "SetPowerTarget",
                             // "SetFanLevel", "SetFrameRateTarget"
    int nGpu;                // the GPU index written (-1 resolved to the selected one); -1 for the driver
    std::string strValues;   // what was sent, in the rows' units ("graphics +100 MHz, memory +200 MHz")
    int nResult;             // the operation's result: 0 sent, else refused or failed
};

// Called after each write; returning false ends the send there (the command line stops at the first
// write refused for lack of rights). The window passes none and every write is made.
using SendObserver = std::function<bool(const SendStep&)>;

// A row in MHz or per cent as the driver's kHz or per-cent-mille (x 1000) in 32 bits, stopped at the
// ends of the range rather than wrapped (rows are not held to their limits).
std::int32_t Thousandfold(int row);

// Clock family: per GPU SetP0Voltage(row 4), SetP0Clocks(rows 1 to 3), SetFanLevel(row 5); for
// GPU 0, 1, ... in order when `synchronize` is 1, else once for the selected GPU. Returns false when
// the observer ended the send.
bool SendRowsClock(GpuControl& gpu, const SendRows& rows, int synchronize, const SendObserver& observer = {});
// Offset family: per GPU SetPstates20(rows 1, 2), SetPowerTarget(row 4), SetFanLevel(row 5), in the
// same GPU order; then, while the lock is off, SetFrameRateTarget(row 3) once for the driver.
bool SendRowsOffset(GpuControl& gpu, const SendRows& rows, int synchronize,
                    const SendObserver& observer = {});
