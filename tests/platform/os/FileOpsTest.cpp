// Moving and copying files without a shell: whole or not at all, across file systems, and never
// into a folder without write rights.
#include "platform/os/FileOps.h"
#include "tests/platform/os/Unprivileged.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using test::TempDir;

TEST(FileOps, MoveReplacesOrRefusesAsAskedAndCopyKeepsTheSource)
{
    TempDir dir;
    TempDir::Write(dir.file("a"), "new");
    TempDir::Write(dir.file("b"), "old");
    // The first move passes no flags, so the existing b is refused and keeps its text; only
    // MOVEFILE_REPLACE_EXISTING lets the same move overwrite b, and then a is gone.
    EXPECT_FALSE(MoveFileExA(dir.file("a").c_str(), dir.file("b").c_str(), 0));
    EXPECT_EQ(TempDir::Read(dir.file("b")), "old");
    EXPECT_TRUE(MoveFileExA(dir.file("a").c_str(), dir.file("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(TempDir::Read(dir.file("b")), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));

    // TRUE as the third argument refuses an existing target, so the second copy to c fails once
    // the first has made it.
    EXPECT_TRUE(CopyFileA(dir.file("b").c_str(), dir.file("c").c_str(), TRUE));
    EXPECT_FALSE(CopyFileA(dir.file("b").c_str(), dir.file("c").c_str(), TRUE)) << "the copy exists now";
    EXPECT_EQ(TempDir::Read(dir.file("c")), "new");
    EXPECT_FALSE(CopyFileA(dir.file("missing").c_str(), dir.file("d").c_str(), TRUE));
    // The temporary folder itself is passed as the source, and the copy must fail rather than
    // produce a d.
    EXPECT_FALSE(CopyFileA(dir.path().c_str(), dir.file("d").c_str(), TRUE)) << "a folder is no file";
    EXPECT_TRUE(DeleteFileA(dir.file("c").c_str()));
    // After the move, the two copies and the delete, only b should remain; any further entry would
    // be a temporary that a copy or a move left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
}

TEST(FileOps, AMoveAcrossFileSystemsCopiesThenRemoves)
{
    TempDir dir;
    struct stat shm
    {
    }, here{};
    // /dev/shm counts as a second file system only when its device number differs from the
    // temporary folder's; on one device a rename would succeed and the copy path would go
    // untested.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system";
    // The process id in the name keeps two test runs from sharing one target.
    const std::string target = "/dev/shm/korvax-fileops-" + std::to_string(::getpid());
    TempDir::Write(dir.file("a"), "image");
    TempDir::Write(target, "old");
    EXPECT_TRUE(MoveFileExA(dir.file("a").c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(TempDir::Read(target), "image");
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    TempDir::Write(dir.file("a"), "again");
    // Without MOVEFILE_COPY_ALLOWED, the same move across devices must fail even though replacing
    // is allowed.
    EXPECT_FALSE(MoveFileExA(dir.file("a").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "across file systems only when allowed";
    std::filesystem::remove(target);
}

TEST(FileOps, AFolderWithoutWriteRightsTakesNothing)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("ro"));
    TempDir::Write(dir.file("a"), "image");
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(dir.file("a").c_str(), 0666);
    ::chmod(dir.file("ro").c_str(), 0555);
    // The folder and a are open to all, so the unprivileged child could read a and remove it; only
    // ro's 0555 stands in the way, and a return of 1 would mean the move went through.
    const std::string from = dir.file("a"), to = dir.file("ro/a");
    const int rc = test::RunUnprivileged([&]() {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 1
                                                                                                        : 0;
    });
    EXPECT_EQ(rc, 0);
    // Neither half of copy-then-remove may happen: a is still there and ro holds no partial file.
    EXPECT_TRUE(std::filesystem::exists(from));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("ro")));
}

} // namespace
