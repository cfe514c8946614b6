// The opening and closing that every driver entry shares, written once for the driver libraries: a
// read checks its record (present, a version word it accepts) and zeroes it keeping that word; a
// write gathers its checks into one status and one line describing what was asked; each area finds
// its entries by interface id in one table.
#pragma once

#include "driver/api/NvApiRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace drv {

template <typename Rec> NvU32 VersionOf(const Rec* rec)
{
    return rec ? rec->version : 0;
}

inline bool Accepts(NvU32 word, std::initializer_list<NvU32> accepted)
{
    return std::find(accepted.begin(), accepted.end(), word) != accepted.end();
}

inline std::string Hex(NvU32 v)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%X", v);
    return buf;
}

// The status of an entry that answers through plain pointers: the opening's, else invalid argument
// when one of the pointers it must write through is missing.
inline NvAPI_Status Outputs(NvAPI_Status opening, std::initializer_list<const void*> required)
{
    if (opening != NVAPI_OK)
        return opening;
    bool missing = std::find(required.begin(), required.end(), nullptr) != required.end();
    return missing ? NVAPI_INVALID_ARGUMENT : NVAPI_OK;
}

// A read entry's record: `status` is the opening's status, else invalid argument for a missing
// record, else incompatible version for a word the entry does not accept.
template <typename Rec> class ReadRecord
{
public:
    ReadRecord(NvAPI_Status opening, Rec* rec, std::initializer_list<NvU32> accepted)
        : status(opening), m_rec(rec)
    {
        if (status != NVAPI_OK)
            return;
        if (!rec) {
            status = NVAPI_INVALID_ARGUMENT;
            return;
        }
        m_word = rec->version;
        if (!Accepts(m_word, accepted))
            status = NVAPI_INCOMPATIBLE_STRUCT_VERSION;
    }
    bool Failed() const { return status != NVAPI_OK; }
    NvU32 Word() const { return m_word; }
    // Zeroes the record's first `bytes` bytes (all of it by default) and puts its version word back.
    Rec* Zero(size_t bytes = sizeof(Rec))
    {
        std::memset(static_cast<void*>(m_rec), 0, std::min(bytes, sizeof(Rec)));
        m_rec->version = m_word;
        return m_rec;
    }

    NvAPI_Status status;

private:
    Rec* m_rec;
    NvU32 m_word = 0;
};

// A write entry: the first failing check decides the status; `text` describes the call for the
// driver's one log line.
class WriteCall
{
public:
    WriteCall(NvAPI_Status opening, std::string head) : status(opening), text(std::move(head)) {}

    // The record's checks, as a read makes them; its version word joins the text.
    template <typename Rec> bool Accept(const Rec* rec, std::initializer_list<NvU32> accepted)
    {
        if (rec)
            text += " ver=" + Hex(rec->version);
        Check(rec != nullptr, NVAPI_INVALID_ARGUMENT);
        return Check(rec && Accepts(rec->version, accepted), NVAPI_INCOMPATIBLE_STRUCT_VERSION);
    }
    // Fails the call with `failure` unless `ok` (an earlier failure stays). True while it succeeds.
    bool Check(bool ok, NvAPI_Status failure)
    {
        if (status == NVAPI_OK && !ok)
            status = failure;
        return Ok();
    }
    bool Ok() const { return status == NVAPI_OK; }

    NvAPI_Status status;
    std::string text;
};

// One row of an area's entry table: the interface id and the function that answers it.
struct EntryRow
{
    NvU32 id;
    void* fn;
};

template <typename F> void* Entry(F f)
{
    return reinterpret_cast<void*>(f);
}

// The entry a table holds for `id`, or nullptr.
template <size_t N> void* FindEntry(const EntryRow (&rows)[N], NvU32 id)
{
    auto it = std::find_if(rows, rows + N, [id](const EntryRow& row) { return row.id == id; });
    return it != rows + N ? it->fn : nullptr;
}

// The name of a status, or nullptr for one this interface does not name.
inline const char* StatusName(NvAPI_Status status)
{
    switch (status) {
    case NVAPI_OK:
        return "NVAPI_OK";
    case NVAPI_ERROR:
        return "NVAPI_ERROR";
    case NVAPI_LIBRARY_NOT_FOUND:
        return "NVAPI_LIBRARY_NOT_FOUND";
    case NVAPI_NO_IMPLEMENTATION:
        return "NVAPI_NO_IMPLEMENTATION";
    case NVAPI_API_NOT_INITIALIZED:
        return "NVAPI_API_NOT_INITIALIZED";
    case NVAPI_INVALID_ARGUMENT:
        return "NVAPI_INVALID_ARGUMENT";
    case NVAPI_NVIDIA_DEVICE_NOT_FOUND:
        return "NVAPI_NVIDIA_DEVICE_NOT_FOUND";
    case NVAPI_END_ENUMERATION:
        return "NVAPI_END_ENUMERATION";
    case NVAPI_INVALID_HANDLE:
        return "NVAPI_INVALID_HANDLE";
    case NVAPI_INCOMPATIBLE_STRUCT_VERSION:
        return "NVAPI_INCOMPATIBLE_STRUCT_VERSION";
    case NVAPI_INVALID_POINTER:
        return "NVAPI_INVALID_POINTER";
    case NVAPI_EXPECTED_PHYSICAL_GPU_HANDLE:
        return "NVAPI_EXPECTED_PHYSICAL_GPU_HANDLE";
    case NVAPI_NOT_SUPPORTED:
        return "NVAPI_NOT_SUPPORTED";
    case NVAPI_INVALID_USER_PRIVILEGE:
        return "NVAPI_INVALID_USER_PRIVILEGE";
    default:
        return nullptr;
    }
}

// The 64-character text of a status: its name, or its number.
inline NvAPI_Status StatusText(NvAPI_Status status, NvAPI_ShortString text)
{
    if (!text)
        return NVAPI_INVALID_ARGUMENT;
    if (const char* name = StatusName(status))
        std::snprintf(text, NVAPI_SHORT_STRING_MAX, "%s", name);
    else
        std::snprintf(text, NVAPI_SHORT_STRING_MAX, "NVAPI status %d", status);
    return NVAPI_OK;
}

} // namespace drv
