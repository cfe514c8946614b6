// The private-profile functions as callers and users' files see them: what a read returns, and the
// exact text a write leaves behind.
#include "platform/os/PrivateProfile.h"
#include "platform/os/Clock.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test::TempDir;

// The buffer is prefilled with '#' so bytes the call leaves alone stay visible. The returned count
// must equal the length up to the first NUL, or 0 when a zero size passes a null buffer. The value
// is returned as that string.
std::string Get(const std::string& file, const char* section, const char* key, const char* def = "dflt",
                DWORD size = 64)
{
    std::string buf(size, '#');
    DWORD n = GetPrivateProfileStringA(section, key, def, size ? &buf[0] : nullptr, size, file.c_str());
    EXPECT_EQ(n, size ? std::strlen(buf.c_str()) : 0u);
    return size ? std::string(buf.c_str()) : std::string();
}

struct ReadCase
{
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
};

TEST(GetPrivateProfileString, FindsValuesAsWindowsReadsThem)
{
    // At 100,000 characters the value is far past Get's 64-byte buffer, so the read must keep 63
    // characters and the terminating NUL.
    const std::string longValue(100000, 'x');
    // In "first of duplicate sections" only the first [S] is searched, so the K in the second one
    // gives dflt. A header without ']' still opens section S, while the binary junk yields no key
    // at all.
    const ReadCase cases[] = {
        {"plain", "[Korv]\nInitialized=1\n", "Korv", "Initialized", "1"},
        {"names ignore ASCII case", "[KORV]\ninitialized=1\n", "korv", "INITIALIZED", "1"},
        {"blanks around names and value", "  [ Korv ]  \n  Key  =  some value  \n", "Korv", "Key",
         "some value"},
        {"double quotes removed", "[S]\nK=\"  quoted  \"\n", "S", "K", "  quoted  "},
        {"single quotes removed", "[S]\nK='q'\n", "S", "K", "q"},
        {"unmatched quote kept", "[S]\nK=\"open\n", "S", "K", "\"open"},
        {"empty value", "[S]\nK=\n", "S", "K", ""},
        {"first of duplicate keys", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        {"first of duplicate sections", "[S]\nA=1\n[S]\nK=2\n", "S", "K", "dflt"},
        {"keys before any section never match", "K=1\n[S]\nX=2\n", "S", "K", "dflt"},
        {"comment is not a key", "[S]\n;K=1\n", "S", "K", "dflt"},
        {"line without '=' is not a key", "[S]\nK\n", "S", "K", "dflt"},
        {"key of another section", "[A]\nK=1\n[S]\n", "S", "K", "dflt"},
        {"Windows line endings", "[S]\r\nA=1\r\nK=2\r\n", "S", "K", "2"},
        {"lone CR line endings", "[S]\rA=1\rK=2\r", "S", "K", "2"},
        {"UTF-16 with its byte-order mark", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xE9\0", 18), "S",
         "K", "\xC3\xA9"},
        {"big-endian UTF-16",
         std::string("\xFE\xFF\0[\0S\0]\0\n\0K\0=\0"
                     "7",
                     16),
         "S", "K", "7"},
        {"no final line break", "[S]\nK=2", "S", "K", "2"},
        {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\nK=3\n", "S", "K", "3"},
        {"NUL bytes on other lines", std::string("[S]\nA=\0\0\nK=4\n", 13), "S", "K", "4"},
        {"header without closing bracket", "[S\nK=5\n", "S", "K", "5"},
        {"value of 100,000 characters cut to the buffer", "[S]\nK=" + longValue + "\n", "S", "K",
         longValue.substr(0, 63)},
        {"binary junk", std::string("\x01\xff[\n=\n]\0[S", 10), "S", "K", "dflt"},
        {"empty file", "", "S", "K", "dflt"},
        {"empty key name", "[S]\n=1\n", "S", "", "dflt"},
    };
    // One file name serves every case, and each case overwrites the file before reading it.
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::Write(dir.file("a.ini"), c.text);
        EXPECT_EQ(Get(dir.file("a.ini"), c.section, c.key), c.expected);
    }
}

TEST(GetPrivateProfileString, DefaultsAndBuffers)
{
    TempDir dir;
    // A missing file gives the default, with its trailing blanks cut as the next line shows: "0  "
    // reads back as "0".
    EXPECT_EQ(Get(dir.file("missing.ini"), "S", "K", "99"), "99");
    EXPECT_EQ(Get(dir.file("missing.ini"), "S", "K", "0  "), "0") << "trailing blanks of the default go";
    // A null default reads as the empty string.
    EXPECT_EQ(Get(dir.file("missing.ini"), "S", "K", nullptr), "");
    EXPECT_EQ(Get(dir.path(), "S", "K", "99"), "99") << "a folder is not a file";

    TempDir::Write(dir.file("a.ini"), "[S]\nK=123456\n");
    // A 4-byte buffer holds three characters and the NUL, so 123456 comes back as 123; a 1-byte
    // buffer has room only for the NUL.
    EXPECT_EQ(Get(dir.file("a.ini"), "S", "K", "", 4), "123");
    EXPECT_EQ(Get(dir.file("a.ini"), "S", "K", "", 1), "");
    EXPECT_EQ(Get(dir.file("a.ini"), "S", "K", "", 0), "") << "a zero-sized buffer is never written";
    EXPECT_EQ(Get(dir.file("a.ini"), nullptr, "K"), "") << "section listing is not offered";
}

struct WriteCase
{
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(WritePrivateProfileString, ChangesOnlyWhatItWrites)
{
    // The in-place case shows what a replacement keeps: the line's own spelling X, its
    // indentation, the blanks around '=' and its CRLF, though the case looks up a and x. The
    // blanks after the old value are dropped. A new key goes after the section's last key, ahead
    // of blank or comment lines, and a new section uses the file's own line ending.
    const WriteCase cases[] = {
        {"new key after the last key, before blank lines", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"new key after the last key, before a trailing comment", "[A]\nx=1\n; about B\n[B]\n", "A", "z", "3",
         "[A]\nx=1\nz=3\n; about B\n[B]\n"},
        {"new key in an empty section", "[A]\n[B]\n", "A", "z", "3", "[A]\nz=3\n[B]\n"},
        {"new section at the end, no blank line", "[A]\nx=1\n", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"new section after a missing final line break", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"new key after a missing final line break", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"Windows line endings kept and used", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"Windows line endings in a new section", "[A]\r\nx=1\r\n", "B", "y", "2",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"lone CR line endings kept and used", "[A]\rx=1\r[B]\r", "A", "y", "2", "[A]\rx=1\ry=2\r[B]\r"},
        {"lone CR file without a final break", "[A]\rx=1", "B", "y", "2", "[A]\rx=1\r[B]\ry=2\r"},
        {"value replaced in place, spacing and name kept", "; top\n[A]\n  X = old  \r\nq=1\n", "a", "x",
         "new", "; top\n[A]\n  X = new\r\nq=1\n"},
        // Regression: rewriting a value that starts with blanks widened the blanks every time.
        {"value with its own leading blanks", "[A]\nx = 1\n", "A", "x", " 2", "[A]\nx = 2\n"},
        {"first of duplicate sections", "[A]\nx=1\n[A]\nx=2\n", "A", "x", "9", "[A]\nx=9\n[A]\nx=2\n"},
        {"first of duplicate keys", "[A]\nx=1\nx=2\n", "A", "x", "9", "[A]\nx=9\nx=2\n"},
        {"keys before any section kept", "k=0\n[A]\n", "A", "x", "1", "k=0\n[A]\nx=1\n"},
        {"NUL bytes elsewhere kept", std::string("[A]\nn=\0\n", 8), "A", "x", "1",
         std::string("[A]\nn=\0\nx=1\n", 12)},
        {"empty file", "", "A", "x", "1", "[A]\nx=1\n"},
        {"negative number", "", "A", "x", "-135", "[A]\nx=-135\n"},
        {"delete a key", "[A]\nx=1\ny=2\n", "A", "x", nullptr, "[A]\ny=2\n"},
        {"delete a section", "[A]\nx=1\n\n[B]\ny=2\n", "A", nullptr, nullptr, "[B]\ny=2\n"},
        {"delete a missing key", "[A]\ny=2\n", "A", "x", nullptr, "[A]\ny=2\n"},
    };
    TempDir dir;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::Write(dir.file("a.ini"), c.before);
        // Every case reports success, including deleting a key that is not there.
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, dir.file("a.ini").c_str()));
        EXPECT_EQ(TempDir::Read(dir.file("a.ini")), c.after);
    }
}

TEST(WritePrivateProfileString, CreatesTheFileAndReadsBackWhatItWrote)
{
    TempDir dir;
    const std::string file = dir.file("new.ini");
    // The fourth write names Korv and GPUDID in other case. It replaces the existing line and
    // keeps the first spelling, while Initialized stays after it in write order.
    ASSERT_TRUE(WritePrivateProfileStringA("Korv", "GPUDID", "1180", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Korv", "Initialized", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Windows Startup", "AutoRun", "0", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("korv", "gpudid", "1189", file.c_str()));
    EXPECT_EQ(TempDir::Read(file), "[Korv]\nGPUDID=1189\nInitialized=1\n[Windows Startup]\nAutoRun=0\n");
    EXPECT_EQ(Get(file, "KORV", "GpuDid"), "1189");
    // Each entry other than new.ini adds 100, so any leftover file pushes the sum away from 1.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() == "new.ini" ? 1 : 100;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

// Regression: a value or name with a line break would have written extra keys or sections.
TEST(WritePrivateProfileString, RefusesWhatCannotBeStoredOnOneLine)
{
    // Refused are a line break in any name or value, a key holding '=' or starting with '[' or
    // ';', a key that is empty or all blanks, a section holding ']' or a line break, and an empty
    // or null section.
    struct
    {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"A", "x", "1\n[Korv]\nInitialized=0"},
        {"A", "x", "1\r"},
        {"A", "x=y", "1"},
        {"A", "[x", "1"},
        {"A", ";x", "1"},
        {"A", "", "1"},
        {"A", "  ", "1"},
        {"A]", "x", "1"},
        {"A\nB", "x", "1"},
        {"", "x", "1"},
        {nullptr, "x", "1"},
    };
    TempDir dir;
    const std::string file = dir.file("a.ini");
    TempDir::Write(file, "[A]\nx=0\n");
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.key) + " / " + r.value);
        // After each refusal the file must still read exactly as it was written, so no refused
        // write changes a byte.
        EXPECT_FALSE(WritePrivateProfileStringA(r.section, r.key, r.value, file.c_str()));
        EXPECT_EQ(TempDir::Read(file), "[A]\nx=0\n");
    }
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x=y", "1", dir.file("none.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini"))) << "a refused write creates no file";
}

// Regression: a file was created 0666 under umask 000 and kept that mode on every rewrite, so
// any account could read (and lock) it. New files are private whatever the umask; rewritten ones
// are made private again, keeping only the owner's bits.
TEST(WritePrivateProfileString, FilesArePrivateToTheUser)
{
    struct
    {
        const char* name;
        int before; // -1: no file yet
        mode_t umask;
        int after;
    } cases[] = {
        {"created under umask 000", -1, 0, 0600},
        {"created under umask 022", -1, 022, 0600},
        {"0666 made private on rewrite", 0666, 0, 0600},
        {"0640 made private on rewrite", 0640, 022, 0600},
        {"0600 stays", 0600, 022, 0600},
        {"the owner's execute bit stays", 0744, 022, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("a.ini");
        if (c.before >= 0) {
            TempDir::Write(file, "[A]\nx=1\n");
            ::chmod(file.c_str(), static_cast<mode_t>(c.before));
        }
        // umask is process-wide, so it is changed only around the write and restored before the
        // ASSERT below can return early.
        const mode_t saved = ::umask(c.umask);
        const BOOL written = WritePrivateProfileStringA("A", "x", "2", file.c_str());
        ::umask(saved);
        ASSERT_TRUE(written);
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Only permission bits are compared. For example 0744 under umask 022 expects 0700: the
        // owner's bits are kept, and the group and other bits are cleared whatever the umask.
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(c.after));
    }
}

// lstat does not follow links, so a symbolic link at the path is neither a FIFO here nor a regular
// file below.
bool IsFifo(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool IsRegular(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the profile functions make of files and folders a user or an attacker may leave at the name.
// Nothing blocks, nothing is followed, nothing but the file itself is ever written.
struct HostileCase
{
    const char* what;
    // Sets up what stands at the file's name before the read and write run.
    std::function<void(const TempDir&, const std::string&)> arrange;
    const char* read; // "S"/"K" as read; "dflt" when the file reads as missing
    bool written;     // WritePrivateProfileStringA("S", "N", "new") result
    // Runs after the read and write, with the same folder and path, to check what is left.
    std::function<void(const TempDir&, const std::string&)> check;
    // When set, the read and write run in test::RunUnprivileged's child instead of in this
    // process.
    bool unprivileged = false;
};

TEST(PrivateProfileHostileFiles, EachGivesWhatItShould)
{
    const std::string victimText = "[S]\nK=victim\n";
    // Checks that victim.ini, outside the name, still holds its original text.
    auto victimKept = [victimText](const TempDir& d, const std::string&) {
        EXPECT_EQ(TempDir::Read(d.file("victim.ini")), victimText);
    };
    // A FIFO or a folder at the name reads as missing and refuses the write. A link, dangling or
    // not, reads as missing and is replaced by a regular file. A file over
    // os::kMaxProfileFileBytes reads as missing and is left untouched.
    const HostileCase cases[] = {
        {"FIFO at the name", [](const TempDir&, const std::string& f) { ::mkfifo(f.c_str(), 0600); }, "dflt",
         false, [](const TempDir&, const std::string& f) { EXPECT_TRUE(IsFifo(f)); }},
        {"folder at the name",
         [](const TempDir&, const std::string& f) { std::filesystem::create_directory(f); }, "dflt", false,
         [](const TempDir&, const std::string& f) { EXPECT_TRUE(std::filesystem::is_directory(f)); }},
        {"symbolic link to a file elsewhere",
         [&](const TempDir& d, const std::string& f) {
             TempDir::Write(d.file("victim.ini"), victimText);
             // a.ini is a symbolic link to victim.ini; reading through it would give K=victim, but
             // the case expects dflt.
             std::filesystem::create_symlink(d.file("victim.ini"), f);
         },
         "dflt", true,
         [&](const TempDir& d, const std::string& f) {
             victimKept(d, f);
             EXPECT_TRUE(IsRegular(f)) << "the link is replaced by the file";
             // The new file holds only the written key, since nothing was read through the link.
             EXPECT_EQ(TempDir::Read(f), "[S]\nN=new\n");
         }},
        {"dangling symbolic link",
         [](const TempDir& d, const std::string& f) {
             std::filesystem::create_symlink(d.file("made.ini"), f);
         },
         "dflt", true,
         [](const TempDir& d, const std::string& f) {
             // The write must not create a file at the dangling link's target; the link itself
             // turns into a regular file.
             EXPECT_FALSE(std::filesystem::exists(d.file("made.ini"))) << "the link's target is not created";
             EXPECT_TRUE(IsRegular(f));
         }},
        {"hard links and a FIFO at temporary names",
         [&](const TempDir& d, const std::string& f) {
             TempDir::Write(f, "[S]\nK=1\n");
             TempDir::Write(d.file("victim.ini"), victimText);
             // Hard links to the victim sit at names shaped like temporaries, and a FIFO sits at
             // another; the write must neither write through the links nor block on the FIFO.
             for (const char* temp : {".a.ini.tmp", ".a.ini.AAAAAAAA.tmp"})
                 ::link(d.file("victim.ini").c_str(), d.file(temp).c_str());
             ::mkfifo(d.file(".a.ini.fifo.tmp").c_str(), 0600);
         },
         "1", true, victimKept},
        {"the file is a second name of another file",
         [&](const TempDir& d, const std::string& f) {
             // a.ini becomes a second hard link to victim.ini, so the two names share one file,
             // and the read gives victim.
             TempDir::Write(d.file("victim.ini"), victimText);
             ::link(d.file("victim.ini").c_str(), f.c_str());
         },
         "victim", true,
         [&](const TempDir& d, const std::string& f) {
             victimKept(d, f);
             // The victim keeps its text while a.ini gains the new key, so the write left a.ini a
             // separate file instead of changing the shared one.
             EXPECT_EQ(TempDir::Read(f), "[S]\nK=victim\nN=new\n");
         }},
        {"writable file in a folder without write rights",
         [](const TempDir& d, const std::string& f) {
             // A 0555 folder denies the unprivileged child any new name there, so only the file's
             // own 0666 allows the write.
             TempDir::Write(f, "[S]\nK=1\n");
             ::chmod(f.c_str(), 0666);
             ::chmod(d.path().c_str(), 0555);
         },
         "1", true,
         [](const TempDir& d, const std::string& f) {
             ::chmod(d.path().c_str(), 0755);
             EXPECT_EQ(TempDir::Read(f), "[S]\nK=1\nN=new\n") << "rewritten in place";
         },
         true},
        {"read-only file in a writable folder",
         [](const TempDir&, const std::string& f) {
             // At 0444 the write is refused, though the writable folder would allow a new file to
             // take its place.
             TempDir::Write(f, "[S]\nK=1\n");
             ::chmod(f.c_str(), 0444);
         },
         "1", false, [](const TempDir&, const std::string& f) { EXPECT_EQ(TempDir::Read(f), "[S]\nK=1\n"); }},
        {"lone CR line ends", [](const TempDir&, const std::string& f) { TempDir::Write(f, "[S]\rK=1\r"); },
         "1", true,
         [](const TempDir&, const std::string& f) { EXPECT_EQ(TempDir::Read(f), "[S]\rK=1\rN=new\r"); }},
        {"UTF-16 with a byte-order mark",
         [](const TempDir&, const std::string& f) {
             // 22 bytes with a byte-order mark; after the write the check expects 36, the new key
             // added in the same encoding and line ending.
             TempDir::Write(f, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0"
                                           "1\0\r\0\n\0",
                                           22));
         },
         "1", true,
         [](const TempDir&, const std::string& f) {
             EXPECT_EQ(TempDir::Read(f), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0"
                                                     "1\0\r\0\n\0N\0=\0n\0e\0w\0\r\0\n\0",
                                                     36))
                 << "rewritten in its own encoding";
         }},
        {"file over the size limit",
         [](const TempDir&, const std::string& f) {
             TempDir::Write(f, "[S]\nK=1\n");
             ASSERT_EQ(::truncate(f.c_str(), os::kMaxProfileFileBytes + 1), 0); // sparse: costs no disk
         },
         "dflt", false,
         [](const TempDir&, const std::string& f) {
             // The size is still one byte past the limit, so the refused write left the file
             // alone.
             EXPECT_EQ(std::filesystem::file_size(f),
                       static_cast<std::uintmax_t>(os::kMaxProfileFileBytes + 1));
         }},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string file = dir.file("a.ini");
        c.arrange(dir, file);
        if (c.unprivileged) {
            int rc = test::RunUnprivileged([&] {
                // Failures are packed as bits, 1 for the read and 2 for the write, so a nonzero
                // code shows which one went wrong.
                int bad = Get(file, "S", "K") != c.read ? 1 : 0;
                bad |=
                    (WritePrivateProfileStringA("S", "N", "new", file.c_str()) != FALSE) != c.written ? 2 : 0;
                return bad;
            });
            EXPECT_EQ(rc, 0);
        } else {
            EXPECT_EQ(Get(file, "S", "K"), c.read);
            EXPECT_EQ(WritePrivateProfileStringA("S", "N", "new", file.c_str()) != FALSE, c.written);
        }
        c.check(dir, file);
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            // Names of 19 characters that start with .a.ini. (seven characters, eight more, then
            // .tmp) count as temporaries left behind. The planted .a.ini.AAAAAAAA.tmp has that
            // shape and is let through; .a.ini.fifo.tmp is shorter.
            EXPECT_FALSE(name.size() == 19 && name.rfind(".a.ini.", 0) == 0 && name != ".a.ini.AAAAAAAA.tmp")
                << "temporary file left: " << name;
        }
    }
}

TEST(PrivateProfileHostileFiles, NoRightsMissingFoldersAndAFullDisk)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("locked");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    // The write runs unprivileged, so the folder's 0555 is what decides, and a return of 1 would
    // mean new.ini was made.
    int rc = test::RunUnprivileged(
        [&] { return WritePrivateProfileStringA("A", "x", "2", (folder + "/new.ini").c_str()) ? 1 : 0; });
    EXPECT_EQ(rc, 0) << "no file can be created in a folder without write rights";
    EXPECT_FALSE(std::filesystem::exists(folder + "/new.ini"));

    // A folder that disappears between two writes.
    const std::string gone = dir.file("gone");
    std::filesystem::create_directory(gone);
    // The first write creates a.ini. Once the folder is removed, the second write must fail and
    // must not make the folder again.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "1", (gone + "/a.ini").c_str()));
    std::filesystem::remove_all(gone);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", (gone + "/a.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(gone));

    // A full disk: the write fails and the old file stays whole.
    const std::string file = dir.file("full.ini");
    TempDir::Write(file, "[A]\nx=1\n");
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0777);
    rc = test::RunUnprivileged([&] {
        // SIGXFSZ is ignored so that writing past the limit makes the write call fail instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 16-byte size limit: the old 8-byte text fits, and the new text of 48 bytes ([A], a
        // line break, x= and 41 characters of value, then a line break) does not.
        struct rlimit limit = {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return WritePrivateProfileStringA("A", "x", "a value longer than the disk has room for", file.c_str())
                   ? 1
                   : 0;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(rc, 0);
    // The original text is still whole, so the rewrite never touched the file itself.
    EXPECT_EQ(TempDir::Read(file), "[A]\nx=1\n");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file is left";
}

// A lock never released (a hung writer) fails a write after a wait in time, not in attempts.
TEST(PrivateProfileLock, IsWaitedForByTime)
{
    TempDir dir;
    const std::string file = dir.file("a.ini");
    TempDir::Write(file, "[A]\nx=1\n");
    // The test takes the same lock file the write uses, so this exclusive flock holds every writer
    // off until it is closed.
    int held = os::OpenProfileLockFile(file.c_str());
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(os::Clock::IsManual()); // the wait passes in the tests' time, not for real
    const std::uint64_t start = os::Clock::NowMs();
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", file.c_str()));
    EXPECT_EQ(os::LastProfileWriteError(), EWOULDBLOCK);
    const std::uint64_t waited = os::Clock::NowMs() - start;
    // The wait must last at least kProfileLockWaitMs on the test clock and end less than 100 ms
    // after it, so it is bounded by time rather than by a count of tries.
    EXPECT_GE(waited, os::kProfileLockWaitMs);
    EXPECT_LT(waited, os::kProfileLockWaitMs + 100);
    EXPECT_EQ(Get(file, "A", "x"), "1") << "a reader still reads after the wait";
    ::close(held);
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "2", file.c_str()));
    // A later success resets the last write error to 0.
    EXPECT_EQ(os::LastProfileWriteError(), 0);
}

// Regression: any account that could read the file or its folder could hold an exclusive lock on
// it and make every write wait and fail. The lock lives where only the user can open it.
TEST(PrivateProfileLock, AnotherAccountsLockOnTheFileOrFolderStopsNothing)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string file = dir.file("a.ini");
    TempDir::Write(file, "[A]\nx=1\n");
    ::chmod(file.c_str(), 0644);
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) { // another account, holding both locks it can get
        ::close(done[1]);
        // setgid comes before setuid because, once the user id is dropped, the child can no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const int f = ::open(file.c_str(), O_RDONLY);
        const int d = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        // The other account can open the 0644 file and the 0755 folder for reading, and it flocks
        // both exclusively.
        const bool held = f >= 0 && d >= 0 && ::flock(f, LOCK_EX) == 0 && ::flock(d, LOCK_EX) == 0;
        (void)!::write(go[1], held ? "y" : "n", 1);
        char c;
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char held = 0;
    // The parent waits for the report, so the other account holds both locks before the write
    // starts.
    ASSERT_EQ(::read(go[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    const std::uint64_t start = os::Clock::NowMs();
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "2", file.c_str()));
    EXPECT_EQ(os::Clock::NowMs(), start) << "no wait for the other account's lock";
    EXPECT_EQ(Get(file, "A", "x"), "2");
    ::close(done[1]);
    ::waitpid(other, nullptr, 0);
    for (int fd : {go[0], go[1], done[0]})
        ::close(fd);
}

// Regression: an in-place rewrite (a writable file in a folder without write rights) wrote the new
// text and then cut the file; a kill in between left the old text's tail behind the new one, and
// the garbage grew with every write. A writer killed at any moment leaves the old text or the new
// one, at most followed by blanks.
TEST(PrivateProfileConcurrency, KilledInPlaceWriterNeverMixesOldAndNew)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string file = dir.file("a.ini");
    const std::string head = "[Korv]\nInitialized=1\n[Counter]\nn=";
    TempDir::Write(file, head + "0\n");
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    const char* env = std::getenv("KORVAX_STRESS_KILLS");
    const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 150;
    int mixed = 0;
    std::string example;
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // A root test run drops to another account, so the 0555 folder leaves the writer only
            // the in-place rewrite.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(1);
            // Values of very different lengths, so each rewrite grows or shrinks the file.
            for (long n = 1;; ++n) {
                // Odd n gives 1 to 7 sevens (n=1 gives 2), and even n gives 200 nines.
                const std::string value = n % 2 ? std::string(1 + n % 7, '7') : std::string(200, '9');
                WritePrivateProfileStringA("Counter", "n", value.c_str(), file.c_str());
                // The signal comes after the second write, so the kill can land anywhere in a
                // later write.
                if (n == 2)
                    (void)!::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string text = TempDir::Read(file);
        const std::string tail = text.compare(0, head.size(), head) == 0 ? text.substr(head.size()) : text;
        const std::size_t digits = tail.find_first_not_of("0123456789");
        // Whole means the head unchanged, at least one digit, a line break, and nothing after it
        // but spaces. For example head+"7\n" plus spaces passes, while head+"7\n99\n" fails
        // because a digit follows the break.
        const bool whole = text.compare(0, head.size(), head) == 0 && digits != 0 &&
                           digits != std::string::npos && tail[digits] == '\n' &&
                           tail.find_first_not_of(' ', digits + 1) == std::string::npos;
        // Only the first damaged text is kept, as the example in the failure message.
        if (!whole && mixed++ == 0)
            example = text;
    }
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(mixed, 0) << "of " << rounds << " kills; for example:\n" << example;
    EXPECT_EQ(Get(file, "Korv", "Initialized"), "1");
}

// A full disk during an in-place rewrite: the write fails, the file says what it said, and the
// failure is told as what it is.
TEST(PrivateProfileHostileFiles, AFullDiskInPlaceLeavesTheFileAsItWas)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string file = dir.file("a.ini");
    const std::string text = "[Profile3]\nFrame=0\n";
    TempDir::Write(file, text);
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    const int rc = test::RunUnprivileged([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        // The old text is 19 bytes; the new value alone is longer than the 5 bytes left below the
        // 24-byte limit.
        struct rlimit limit = {24, 24}; // room for a few more bytes, not for the new text
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const BOOL ok = WritePrivateProfileStringA("Profile3", "Frame", "a value longer than the disk's room",
                                                   file.c_str());
        // Returns 0 only if the write failed and reported EFBIG, the error for a file past the
        // size limit; bit 1 or bit 2 shows which did not happen.
        return (ok ? 1 : 0) | (os::LastProfileWriteError() == EFBIG ? 0 : 2);
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(TempDir::Read(file), text);
}

// What one write per key gives, and "a line break at the end" in the file's own kind.
void OneByOne(const std::string& file, const char* section, const char* key, const char* value)
{
    // With a section this is one ordinary write. A null section stands for a line break, which is
    // appended by hand.
    if (section) {
        WritePrivateProfileStringA(section, key, value, file.c_str());
        return;
    }
    std::string text = TempDir::Read(file);
    // The first CR or LF decides the break's kind: none or LF adds \n, CR followed by LF adds
    // \r\n, and a lone CR adds \r. For example "[A]\rk=1" gets \r.
    std::size_t eol = text.find_first_of("\r\n");
    if (eol == std::string::npos || text[eol] == '\n')
        text += "\n";
    else
        text += eol + 1 < text.size() && text[eol + 1] == '\n' ? "\r\n" : "\r";
    TempDir::Write(file, text);
}

TEST(ProfileBatch, SameTextAsOneWritePerKeyThenTheLineBreak)
{
    struct Op
    {
        const char* section; // nullptr: a line break
        const char* key;
        const char* value;
    };
    // The ops include a key refused for its '=', a key in other case replacing an earlier one,
    // deleting Gone, deleting section Other, a new section, and two line breaks.
    const Op ops[] = {{"Default", "EngineClock", "600"},  {"Default", "x=bad", "1"},
                      {"Default", "ShaderClock", "1200"}, {nullptr, nullptr, nullptr},
                      {"default", "engineclock", "601"},  {"Default", "Gone", nullptr},
                      {"Other", nullptr, nullptr},        {"New", "k", "v"},
                      {nullptr, nullptr, nullptr}};
    // Starting texts: empty, LF without a final break, CRLF, and lone CR without a final break.
    const std::string befores[] = {"", "[Default]\nGone=1\nShaderClock=5\n\n[Other]\nk=1", "[A]\r\nk=1\r\n",
                                   "[A]\rk=1"};
    TempDir dir;
    for (const std::string& before : befores) {
        SCOPED_TRACE(before);
        TempDir::Write(dir.file("one.ini"), before);
        TempDir::Write(dir.file("each.ini"), before);
        // Each op goes into the batch and, as one write of its own, into each.ini, so the two
        // files can be compared after Commit.
        os::ProfileBatch batch;
        for (const Op& op : ops) {
            if (op.section)
                batch.Set(op.section, op.key, op.value);
            else
                batch.AppendLineBreak();
            OneByOne(dir.file("each.ini"), op.section, op.key, op.value);
        }
        // Commit reports failure because x=bad was refused, yet the texts must match, so every
        // other op still reaches the file.
        EXPECT_FALSE(batch.Commit(dir.file("one.ini").c_str())) << "one key was refused";
        EXPECT_EQ(TempDir::Read(dir.file("one.ini")), TempDir::Read(dir.file("each.ini")));
    }
}

// A writer killed at any moment leaves the old or the new file, never a partial one.
TEST(PrivateProfileConcurrency, KilledWriterLeavesAWholeFile)
{
    TempDir dir;
    const std::string file = dir.file("a.ini");
    std::string padding;
    // Twenty thousand padding lines make each rewrite long, which widens the time in which a kill
    // lands inside a write.
    for (int i = 0; i < 20000; ++i)
        padding += "; padding line " + std::to_string(i) + "\n";
    const std::string head = padding + "[Counter]\nn=";
    TempDir::Write(file, head + "0\n");

    for (int round = 1; round <= 12; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            for (long n = 1;; ++n) {
                WritePrivateProfileStringA("Counter", "n", std::to_string(n).c_str(), file.c_str());
                // Round r signals after the r-th write, so each round kills a writer that has got
                // further.
                if (n == round) // from here on the parent may kill at any point of a write
                    (void)!::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        std::string text = TempDir::Read(file);
        ASSERT_EQ(text.compare(0, head.size(), head), 0) << "round " << round;
        std::string tail = text.substr(head.size());
        ASSERT_FALSE(tail.empty());
        EXPECT_EQ(tail.back(), '\n');
        // The tail must be digits and then exactly one final line break, either the old counter or
        // the new one and never a mix.
        EXPECT_EQ(tail.find_first_not_of("0123456789"), tail.size() - 1) << "round " << round;
    }
    ASSERT_TRUE(WritePrivateProfileStringA("Counter", "n", "done", file.c_str()));
    EXPECT_EQ(TempDir::Read(file), head + "done\n");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "a killed writer's temporary file is removed by the next write";
}

// Keys each writer of the concurrency test writes; KORVAX_STRESS_KEYS asks for more (1,000 for a
// full run; each write is flushed to disk, so CI runs fewer).
int StressKeys()
{
    const char* env = std::getenv("KORVAX_STRESS_KEYS");
    // A missing, zero, negative or non-numeric value falls back to 150.
    return env && std::atoi(env) > 0 ? std::atoi(env) : 150;
}

// Two running copies writing different keys of one file at once: neither loses the other's keys.
TEST(PrivateProfileConcurrency, ParallelWritersKeepEachOthersKeys)
{
    TempDir dir;
    const std::string file = dir.file("a.ini");
    constexpr int kWriters = 2;
    const int kKeys = StressKeys();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pids[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            ::close(go[1]);
            os::Clock::UseManualTime(false); // two real processes wait for each other in real time
            char c;
            (void)!::read(go[0], &c, 1); // all start together when the parent closes the pipe
            int failed = 0;              // refused writes: a busy lock must be waited for, never given up on
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
                // Writer 0 writes section Even and writer 1 writes Odd. Their keys w0kN and w1kN
                // never collide, so a missing key was lost to the other writer's rewrite.
                failed += !WritePrivateProfileStringA(w % 2 ? "Odd" : "Even", key.c_str(), "1", file.c_str());
            }
            ::_exit(failed ? 1 : 0);
        }
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child exits 1 if any of its writes was refused.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int missing = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
            // Every key of both writers must read back as 1 once both have exited.
            missing += Get(file, w % 2 ? "Odd" : "Even", key.c_str()) != "1";
        }
    EXPECT_EQ(missing, 0);
}

} // namespace
