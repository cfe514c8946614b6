// Access to one INI file beside the executable, through the private-profile functions. A small
// value object: it caches nothing and holds no open file between calls.
#pragma once

#include "config/IniKey.h"
#include "config/IniSection.h"
#include "platform/os/PrivateProfile.h"

#include <memory>
#include <string>

class IniFile
{
public:
    // `fileName` is the bare file name; the folder is always the executable's.
    explicit IniFile(const char* fileName);

    // All operations return 0 when the file could be used and 1 when not (nothing is read or written
    // then, and a read leaves the record as it was). A write also returns 1 when a profile write failed.
    // Writes take the record by value: the caller's value texts stay as they were. With
    // `appendBreak` one line break is added at the end of the file after the keys.

    // Clock family, slots 0 to 7; writes slots 1, 0, 2, 3, 4, 6, 5 in this order (slot 7 never).
    int WriteClockSection(IniSection rec, bool appendBreak);
    int ReadClockSection(IniSection& rec);
    // Offset family, slots 10, 11, 13, 3, 4, 14 in this order.
    int WriteOffsetSection(IniSection rec, bool appendBreak);
    int ReadOffsetSection(IniSection& rec);
    // One key; radix 16 writes nValue as "%04X", 10 as signed decimal, any other radix writes szValue.
    int WriteKey(IniKey rec, int radix, bool appendBreak);
    // A missing key reads as "99".
    int ReadKey(IniKey& rec);

    // Between these two, writes are collected (and return 0) instead of made; CommitBatch makes them
    // as one read-modify-write, the same text as making them one by one, and returns 0, or 1 when
    // the file could not be written or any write could not be stored.
    void BeginBatch();
    int CommitBatch();

    // The file's full path in this run's configuration folder; empty when no folder is known.
    std::string FullPath() const;

    IniSection m_section; // scratch records for the callers
    IniKey m_key;
    std::string m_strFileName;

private:
    // The configuration folder, "/", the file name; false when no folder is known.
    bool GetFullPath(std::string& path) const;
    int WriteSlots(IniSection& rec, const int* slots, int count, bool appendBreak);
    int ReadSlots(IniSection& rec, const int* slots, int count);
    int Write(const os::ProfileBatch& batch);

    std::unique_ptr<os::ProfileBatch> m_pBatch;
};

// The C runtime's atoi on a value text, except that a number out of range stops at INT_MAX or
// INT_MIN instead of being undefined.
int IniTextToInt(const char* text);
