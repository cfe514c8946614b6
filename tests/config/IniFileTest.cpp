// IniFile as its callers use it: records in, file text out, and back.
#include "config/IniFile.h"
#include "platform/os/ModulePath.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/TempDir.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using test::TempDir;

// Key builds an IniKey from zero. The memset clears every field, so each strncpy of at most size −
// 1 bytes leaves a terminator even when the source is as long as the field or longer. Text
// defaults to the empty string and the number to 0.
IniKey Key(const char* section, const char* key, int value = 0, const char* text = "")
{
    IniKey k;
    std::memset(&k, 0, sizeof k);
    std::strncpy(k.szSection, section, sizeof k.szSection - 1);
    std::strncpy(k.szKey, key, sizeof k.szKey - 1);
    std::strncpy(k.szValue, text, sizeof k.szValue - 1);
    k.nValue = value;
    return k;
}

// Section zeroes the record the same way. Each pair puts a key name into the slot with that index,
// and unlisted slots keep an empty name. Every slot index must be below the count of szKey
// entries.
IniSection Section(const char* name, std::initializer_list<std::pair<int, const char*>> slots)
{
    IniSection s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.szSection, name, sizeof s.szSection - 1);
    for (auto& [slot, key] : slots)
        std::strncpy(s.szKey[slot], key, sizeof s.szKey[slot] - 1);
    return s;
}

class IniFileTest : public ::testing::Test
{
protected:
    // SetUp points the executable path at a file inside the temporary folder, so "k.cfg" resolves
    // into m_dir. TearDown clears the override so it does not outlive the folder.
    void SetUp() override { os::OverrideExecutablePath(m_dir.file("korvax")); }
    void TearDown() override { os::OverrideExecutablePath(""); }
    // Text and SetText read and replace the whole file that m_ini uses, so each test can state the
    // exact file contents.
    std::string Text() const { return TempDir::Read(m_dir.file("k.cfg")); }
    void SetText(const std::string& text) const { TempDir::Write(m_dir.file("k.cfg"), text); }

    TempDir m_dir;
    // m_ini is built before SetUp sets the path. These tests therefore rely on IniFile forming its
    // path from the executable path at each call, not at construction.
    IniFile m_ini{"k.cfg"};
};

TEST_F(IniFileTest, FreshFolderReadFailsThenWriteCreatesTheFile)
{
    // The record is seeded with 7 and "seven" so the test can see that a failed read (return 1)
    // writes nothing into it.
    IniKey k = Key("Korv", "Initialized", 7, "seven");
    EXPECT_EQ(m_ini.ReadKey(k), 1);
    EXPECT_STREQ(k.szValue, "seven") << "a failed read leaves the record";
    EXPECT_EQ(k.nValue, 7);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("k.cfg"))) << "reads never create the file";

    EXPECT_EQ(m_ini.WriteKey(Key("Korv", "Initialized", 1), 10, false), 0);
    EXPECT_EQ(Text(), "[Korv]\nInitialized=1\n");
    // The same record still holds "seven" and 7, and now reads back the written 1.
    EXPECT_EQ(m_ini.ReadKey(k), 0);
    EXPECT_EQ(k.nValue, 1);
}

TEST_F(IniFileTest, MissingKeysReadAsTheirDefaults)
{
    // The file has section Korv but no Initialized key. The read still returns 0 and yields
    // "99"/99, so a missing key falls back to a value instead of failing.
    SetText("[Korv]\nGPUDID=1180\n");
    IniKey k = Key("Korv", "Initialized");
    EXPECT_EQ(m_ini.ReadKey(k), 0);
    EXPECT_STREQ(k.szValue, "99");
    EXPECT_EQ(k.nValue, 99);

    // Profile1 is absent from the file. The six named slots are first filled with "x"/5 so the
    // test sees the read overwrite each of them with "0"/0.
    IniSection s = Section("Profile1", {{10, "CoreOffset"},
                                        {11, "MemOffset"},
                                        {13, "Power"},
                                        {3, "FanSpeed"},
                                        {4, "FanMode"},
                                        {14, "Frame"}});
    for (int slot : {3, 4, 10, 11, 13, 14}) {
        std::strcpy(s.szValue[slot], "x");
        s.nValue[slot] = 5;
    }
    // Slot 0 is not one of the six keys that ReadOffsetSection handles, so its number must survive
    // the read.
    s.nValue[0] = 42; // not an offset-family slot
    EXPECT_EQ(m_ini.ReadOffsetSection(s), 0);
    for (int slot : {3, 4, 10, 11, 13, 14}) {
        EXPECT_STREQ(s.szValue[slot], "0") << slot;
        EXPECT_EQ(s.nValue[slot], 0) << slot;
    }
    EXPECT_EQ(s.nValue[0], 42);
}

TEST_F(IniFileTest, WriteKeyRadixes)
{
    // Radix 16 writes the number as upper-case hexadecimal padded to four digits in these cases:
    // 0x1180 gives "1180", 0x0FC6 gives "0FC6" and 0 gives "0000". Radix 10 writes a signed
    // decimal and ignores the text. Radix 7 writes the record's text unchanged.
    struct
    {
        int radix;
        int value;
        const char* text;
        const char* written;
    } cases[] = {
        {16, 0x1180, "", "1180"}, {16, 0x0FC6, "", "0FC6"}, {16, 0, "", "0000"},
        {10, -135, "", "-135"},   {10, 1, "x", "1"},        {7, 123, "as filled", "as filled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The file is emptied before each case, so the expected text is this one section alone.
        SetText("");
        EXPECT_EQ(m_ini.WriteKey(Key("Korv", "GPUDID", c.value, c.text), c.radix, false), 0);
        EXPECT_EQ(Text(), std::string("[Korv]\nGPUDID=") + c.written + "\n");
    }
    // After the loop the file holds "as filled", which starts with no digit, so the number reads
    // as 0.
    IniKey k = Key("Korv", "GPUDID");
    m_ini.ReadKey(k);
    EXPECT_EQ(k.nValue, 0) << "atoi of a text that starts with no digit";
    // Reading parses decimal only. The "1180" written in radix 16 comes back as 1180, not as
    // 0x1180 = 4480.
    SetText("[Korv]\nGPUDID=1180\n");
    m_ini.ReadKey(k);
    EXPECT_EQ(k.nValue, 1180) << "hexadecimal text reads back as the decimal number";
}

TEST_F(IniFileTest, ClockSectionKeyOrderAndRoundTrip)
{
    // Slots 0 to 7 are named in index order. The expected file shows that WriteClockSection writes
    // EngineClock before ShaderClock, NVVDD before EngineShaderLock, and skips slot 7.
    IniSection s = Section("Default", {{0, "ShaderClock"},
                                       {1, "EngineClock"},
                                       {2, "MemoryClock"},
                                       {3, "FanSpeed"},
                                       {4, "FanMode"},
                                       {5, "EngineShaderLock"},
                                       {6, "NVVDD"},
                                       {7, "Slot7"}});
    const int values[] = {1200, 600, 1800, 45, 1, 1, -135, 77};
    for (int i = 0; i < 8; ++i)
        s.nValue[i] = values[i];
    // Slot 0's text is set so the test can check that the write leaves the caller's record
    // untouched.
    std::strcpy(s.szValue[0], "kept");

    EXPECT_EQ(m_ini.WriteClockSection(s, false), 0);
    EXPECT_EQ(Text(), "[Default]\nEngineClock=600\nShaderClock=1200\nMemoryClock=1800\nFanSpeed=45\n"
                      "FanMode=1\nNVVDD=-135\nEngineShaderLock=1\n");
    EXPECT_STREQ(s.szValue[0], "kept") << "a write takes the record by value";

    // The section and ShaderClock names are given here in lower case, while the file has "Default"
    // and "ShaderClock". The read still finds them, so names match regardless of case.
    IniSection r = Section("default", {{0, "shaderclock"},
                                       {1, "EngineClock"},
                                       {2, "MemoryClock"},
                                       {3, "FanSpeed"},
                                       {4, "FanMode"},
                                       {5, "EngineShaderLock"},
                                       {6, "NVVDD"},
                                       {7, "Slot7"}});
    EXPECT_EQ(m_ini.ReadClockSection(r), 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r.nValue[i], values[i]) << i;
    EXPECT_STREQ(r.szValue[7], "0") << "slot 7 is read but never written";
    EXPECT_EQ(r.nValue[7], 0);
}

TEST_F(IniFileTest, OffsetSectionKeyOrderAndLineBreak)
{
    // NotOffset in slot 0 is named, but the write emits only slots 10, 11, 13, 3, 4 and 14, in
    // that order.
    IniSection s = Section("Start_OC", {{10, "CoreOffset"},
                                        {11, "MemOffset"},
                                        {13, "Power"},
                                        {3, "FanSpeed"},
                                        {4, "FanMode"},
                                        {14, "Frame"},
                                        {0, "NotOffset"}});
    s.nValue[10] = 135;
    s.nValue[11] = -200;
    s.nValue[13] = 110;
    s.nValue[3] = 60;
    s.nValue[4] = 1;
    s.nValue[14] = 0;
    EXPECT_EQ(m_ini.WriteOffsetSection(s, true), 0);
    const std::string first =
        "[Start_OC]\nCoreOffset=135\nMemOffset=-200\nPower=110\nFanSpeed=60\nFanMode=1\nFrame=0\n";
    EXPECT_EQ(Text(), first + "\n") << "appendBreak leaves an empty line at the end";

    // After the section is renamed and written again, the new section goes after the blank line
    // and Start_OC is kept. Without appendBreak, no empty line follows it.
    std::strcpy(s.szSection, "Profile1");
    EXPECT_EQ(m_ini.WriteOffsetSection(s, false), 0);
    EXPECT_EQ(Text(), first + "\n" +
                          "[Profile1]\nCoreOffset=135\nMemOffset=-200\nPower=110\nFanSpeed=60\n"
                          "FanMode=1\nFrame=0\n");
}

TEST_F(IniFileTest, ValueTextsAndNumbersAsTheCRuntimeReadsThem)
{
    // The text comes back as it stands in the file, kept to its first 31 characters. The number
    // takes the leading signed digits: "-7 x" gives −7, while "0x1F" and "abc" give 0.
    // Out-of-range values are expected to clamp to INT_MAX or INT_MIN.
    struct
    {
        const char* inFile;
        const char* text;
        int number;
    } cases[] = {
        {"12abc", "12abc", 12},
        {"+5", "+5", 5},
        {"-7 x", "-7 x", -7},
        {"0x1F", "0x1F", 0},
        {"abc", "abc", 0},
        {"99999999999", "99999999999", INT_MAX},
        {"-99999999999", "-99999999999", INT_MIN},
        {"1234567890123456789012345678901234567890", "1234567890123456789012345678901", INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inFile);
        SetText(std::string("[Korv]\nInitialized=") + c.inFile + "\n");
        IniKey k = Key("Korv", "Initialized");
        EXPECT_EQ(m_ini.ReadKey(k), 0);
        EXPECT_STREQ(k.szValue, c.text);
        EXPECT_EQ(k.nValue, c.number);
    }
}

// Regression: names filled to the last byte of their field were read past its end.
TEST_F(IniFileTest, UnterminatedNamesStayInsideTheirFields)
{
    // Every byte of the record, including the last byte of each name field, is 'k', so no field
    // has a terminator.
    IniKey k;
    std::memset(&k, 'k', sizeof k);
    k.nValue = 3;
    EXPECT_EQ(m_ini.WriteKey(k, 10, false), 0);
    // Each name is expected as 31 'k's, so the writer takes at most 31 characters from an
    // unterminated field. Radix 10 writes the number 3 and ignores the text, which is all 'k's.
    const std::string name(31, 'k');
    EXPECT_EQ(Text(), "[" + name + "]\n" + name + "=3\n");
}

TEST_F(IniFileTest, PathThatCannotBeFormedTouchesNothing)
{
    // An executable path with no folder part gives no place to form the file's path. Both calls
    // return 1, and no k.cfg appears in the working directory.
    os::OverrideExecutablePath("korvax"); // no folder
    IniKey k = Key("Korv", "Initialized", 5, "five");
    EXPECT_EQ(m_ini.ReadKey(k), 1);
    EXPECT_EQ(m_ini.WriteKey(k, 10, true), 1);
    EXPECT_FALSE(std::filesystem::exists("k.cfg"));
}

// Regression: a program folder of 239 characters or more never had its settings saved (fixed
// 256-byte path buffers). Paths have no limit of the program's own.
TEST_F(IniFileTest, AFolderOf600CharactersHoldsTheFile)
{
    // The path grows by 100-character components, starting from the temporary folder, until it is
    // at least 600 characters long.
    std::string folder = m_dir.path();
    while (folder.size() < 600)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    os::OverrideExecutablePath(folder + "/korvax");
    // A separate IniFile is used because the file name differs from the fixture's.
    IniFile ini("Korv_DID1180.cfg");
    EXPECT_EQ(ini.WriteKey(Key("Korv", "Initialized", 1), 10, false), 0);
    IniKey k = Key("Korv", "Initialized");
    EXPECT_EQ(ini.ReadKey(k), 0);
    EXPECT_EQ(k.nValue, 1);
    EXPECT_EQ(TempDir::Read(folder + "/Korv_DID1180.cfg"), "[Korv]\nInitialized=1\n");
}

// As on Windows, a writable file is written also where its folder is not (in place); a new file
// cannot be made there.
TEST_F(IniFileTest, FolderWithoutWriteRightsWritesTheFileInPlace)
{
    // The folder becomes 0555 and the file 0666. An unprivileged process can then rewrite the
    // existing file but cannot create a new entry in the folder.
    SetText("[Korv]\nInitialized=1\n");
    ::chmod(m_dir.path().c_str(), 0555);
    ::chmod(m_dir.file("k.cfg").c_str(), 0666);
    // Each failed check sets its own bit: 1 for rewriting a key, 2 for appending a section with a
    // break, 4 unless creating new.cfg returns 1, and 8 unless 0 reads back. A nonzero rc
    // therefore names the failures.
    int rc = test::RunUnprivileged([&] {
        IniFile ini("k.cfg");
        IniFile fresh("new.cfg");
        int bad = 0;
        bad |= ini.WriteKey(Key("Korv", "Initialized", 0), 10, false) != 0 ? 1 : 0;
        bad |= ini.WriteKey(Key("Default", "EngineClock", 0), 10, true) != 0 ? 2 : 0;
        bad |= fresh.WriteKey(Key("Korv", "Initialized", 0), 10, false) != 1 ? 4 : 0;
        IniKey k = Key("Korv", "Initialized");
        bad |= ini.ReadKey(k) != 0 || k.nValue != 0 ? 8 : 0;
        return bad;
    });
    ::chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(rc, 0);
    // The Default section is appended after Korv, and its appendBreak leaves the trailing empty
    // line.
    EXPECT_EQ(Text(), "[Korv]\nInitialized=0\n[Default]\nEngineClock=0\n\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("new.cfg")));
}

} // namespace
