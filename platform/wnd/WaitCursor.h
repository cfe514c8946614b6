// CWaitCursor: the busy pointer over every window of the program for as long as the object lives,
// shown at once, so it is there while the caller blocks.
#pragma once

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Whether a busy pointer is showing now (for tests).
    static bool IsShowing();
};
