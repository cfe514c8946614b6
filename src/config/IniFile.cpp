// IniFile: full path, value conversion and the slot orders of the two card families.
#include "config/IniFile.h"

#include "platform/os/ConfigLocation.h"
#include "platform/os/ModulePath.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kClockWriteSlots[] = {1, 0, 2, 3, 4, 6, 5};
constexpr int kClockReadSlots[] = {0, 1, 2, 3, 4, 6, 7, 5};
constexpr int kOffsetSlots[] = {10, 11, 13, 3, 4, 14};

constexpr char kSectionDefault[] = "0";
constexpr char kKeyDefault[] = "99";

// Records come from callers as fixed arrays; a name filled to the last byte still ends here.
void Terminate(char (&text)[kIniTextSize])
{
    text[kIniTextSize - 1] = '\0';
}

} // namespace

int IniTextToInt(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

IniFile::IniFile(const char* fileName) : m_strFileName(fileName ? fileName : "")
{
    std::memset(&m_section, 0, sizeof m_section);
    std::memset(&m_key, 0, sizeof m_key);
}

bool IniFile::GetFullPath(std::string& path) const
{
    // The configuration folder of this run: beside a portable copy's executable, or the user's own
    // folder for an installed program (decided once at start). No length limit: Linux folders nest
    // far deeper than a fixed 512-byte path buffer allows.
    std::string folder = os::ConfigFolder();
    if (folder.empty() || m_strFileName.empty())
        return false;
    if (folder.back() == kPathSeparator)
        folder.pop_back(); // the root
    path = folder + kPathSeparator + m_strFileName;
    return true;
}

std::string IniFile::FullPath() const
{
    std::string path;
    return GetFullPath(path) ? path : std::string();
}

int IniFile::Write(const os::ProfileBatch& batch)
{
    std::string path;
    if (!GetFullPath(path))
        return 1;
    return batch.Commit(path.c_str()) ? 0 : 1;
}

void IniFile::BeginBatch()
{
    m_pBatch = std::make_unique<os::ProfileBatch>();
}

int IniFile::CommitBatch()
{
    if (!m_pBatch)
        return 0;
    std::unique_ptr<os::ProfileBatch> batch = std::move(m_pBatch);
    return batch->IsEmpty() ? 0 : Write(*batch);
}

int IniFile::WriteSlots(IniSection& rec, const int* slots, int count, bool appendBreak)
{
    std::string path;
    if (!GetFullPath(path))
        return 1;
    Terminate(rec.szSection);
    // One read-modify-write for the whole section and its line break: the same text as one profile
    // write per key, but a killed writer leaves all of the section or none of it, and the line break
    // lands at the end of exactly the file these keys produced.
    os::ProfileBatch own;
    os::ProfileBatch& batch = m_pBatch ? *m_pBatch : own;
    for (int i = 0; i < count; ++i) {
        int s = slots[i];
        Terminate(rec.szKey[s]);
        std::snprintf(rec.szValue[s], kIniTextSize, "%d", rec.nValue[s]);
        batch.Set(rec.szSection, rec.szKey[s], rec.szValue[s]);
    }
    if (appendBreak)
        batch.AppendLineBreak();
    return m_pBatch ? 0 : Write(own);
}

int IniFile::ReadSlots(IniSection& rec, const int* slots, int count)
{
    std::string path;
    if (!GetFullPath(path))
        return 1;
    // Every slot from the same version of the file.
    os::ProfileSnapshot file(path.c_str());
    if (!file.IsOpen())
        return 1;
    Terminate(rec.szSection);
    for (int i = 0; i < count; ++i) {
        int s = slots[i];
        Terminate(rec.szKey[s]);
        file.GetString(rec.szSection, rec.szKey[s], kSectionDefault, rec.szValue[s], kIniTextSize);
        rec.nValue[s] = IniTextToInt(rec.szValue[s]);
    }
    return 0;
}

int IniFile::WriteClockSection(IniSection rec, bool appendBreak)
{
    return WriteSlots(rec, kClockWriteSlots, static_cast<int>(std::size(kClockWriteSlots)), appendBreak);
}

int IniFile::ReadClockSection(IniSection& rec)
{
    return ReadSlots(rec, kClockReadSlots, static_cast<int>(std::size(kClockReadSlots)));
}

int IniFile::WriteOffsetSection(IniSection rec, bool appendBreak)
{
    return WriteSlots(rec, kOffsetSlots, static_cast<int>(std::size(kOffsetSlots)), appendBreak);
}

int IniFile::ReadOffsetSection(IniSection& rec)
{
    return ReadSlots(rec, kOffsetSlots, static_cast<int>(std::size(kOffsetSlots)));
}

int IniFile::WriteKey(IniKey rec, int radix, bool appendBreak)
{
    std::string path;
    if (!GetFullPath(path))
        return 1;
    Terminate(rec.szSection);
    Terminate(rec.szKey);
    Terminate(rec.szValue);
    if (radix == 16)
        std::snprintf(rec.szValue, kIniTextSize, "%04X", static_cast<unsigned>(rec.nValue));
    else if (radix == 10)
        std::snprintf(rec.szValue, kIniTextSize, "%d", rec.nValue);
    os::ProfileBatch own;
    os::ProfileBatch& batch = m_pBatch ? *m_pBatch : own;
    batch.Set(rec.szSection, rec.szKey, rec.szValue);
    if (appendBreak)
        batch.AppendLineBreak();
    return m_pBatch ? 0 : Write(own);
}

int IniFile::ReadKey(IniKey& rec)
{
    std::string path;
    if (!GetFullPath(path))
        return 1;
    os::ProfileSnapshot file(path.c_str());
    if (!file.IsOpen())
        return 1;
    Terminate(rec.szSection);
    Terminate(rec.szKey);
    file.GetString(rec.szSection, rec.szKey, kKeyDefault, rec.szValue, kIniTextSize);
    rec.nValue = IniTextToInt(rec.szValue);
    return 0;
}
