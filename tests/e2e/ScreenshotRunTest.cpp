// Whole-program runs: the real korvax executable, started headless with --screenshot, on the
// simulated cards and without a driver; checks its standard error lines and the PNG it writes.
#include "tests/support/TempDir.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RunResult
{
    int exitCode = -1;
    QStringList stderrLines;
    QString out; // standard output
    QImage image;
};

// A private copy of the program's folder, so the configuration files a run leaves beside the
// executable never reach the build's own folder or another test.
QString InstallCopy(const test::TempDir& dir)
{
    const std::filesystem::path bin = qEnvironmentVariable("KORVAX_BIN_DIR").toStdString();
    const std::filesystem::path to = dir.file("app");
    std::filesystem::create_directories(to);
    for (const char* item : {"korvax", "libkorvax-simgpu.so", "libkorvax-nvml.so", "Resource"})
        std::filesystem::copy(bin / item, to / item, std::filesystem::copy_options::recursive);
    return QString::fromStdString(to.string());
}

RunResult RunKorvax(const QMap<QString, QString>& env, const test::TempDir& dir, QString png = {})
{
    const QString bin = InstallCopy(dir);
    QProcess process;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    e.remove("QT_QPA_PLATFORM"); // the program must pick the offscreen platform by itself
    e.remove("KORVAX_NVAPI");
    e.remove("KORVAX_SIM_SCENARIO");
    e.insert("KORVAX_SIM_SCENARIO", "offset"); // the simulated card unless a test says otherwise
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    if (e.value("KORVAX_SIM_SCENARIO").isEmpty())
        e.remove("KORVAX_SIM_SCENARIO"); // no scenario: the program's own choice of driver
    process.setProcessEnvironment(e);
    if (png.isEmpty())
        png = QString::fromStdString(dir.file("shot.png"));
    process.start(bin + "/korvax", {"--screenshot", png});
    RunResult r;
    if (!process.waitForFinished(60000)) {
        process.kill();
        return r;
    }
    r.exitCode = process.exitCode();
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith("QStandardPaths")) // Qt's own notices about the runtime folder
            r.stderrLines << line;
    r.image.load(png);
    return r;
}

QImage Bitmap(int id)
{
    return QImage(QString(":/korvax/bitmaps/%1.png").arg(id)).convertToFormat(QImage::Format_RGB32);
}

// What a person sees of the main window in the picture: the skin painted around the controls,
// the EASY MODE strip in its place, the card line's text on its bar (when there is a card) and
// the grids of both graphs. A picture of the right size but black, unskinned or laid out wrongly fails.
void ExpectShowsTheMainWindow(const QImage& picture, bool cardLine = true)
{
    ASSERT_EQ(picture.size(), QSize(649, 413));
    const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
    const QImage skin = Bitmap(129), strip = Bitmap(142);
    ASSERT_EQ(skin.size(), QSize(649, 413));

    // The skin, wherever no control covers it (the controls' rectangles of the layout, padded).
    const QRect controls[] = {
        {57, 40, 590, 100}, {143, 170, 480, 170}, {57, 180, 60, 30},
        {57, 260, 60, 80},  {168, 60, 430, 75},   {260, 40, 360, 30},
    };
    int skinPixels = 0, matching = 0;
    for (int y = 0; y < 413; ++y)
        for (int x = 0; x < 649; ++x) {
            bool covered = false;
            for (const QRect& r : controls)
                covered = covered || r.contains(x, y);
            if (covered)
                continue;
            ++skinPixels;
            matching += shot.pixel(x, y) == skin.pixel(x, y);
        }
    EXPECT_GT(matching, skinPixels * 95 / 100) << matching << " of " << skinPixels << " skin pixels";

    // The EASY MODE strip, pixel for pixel, at its place.
    int stripMismatches = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            stripMismatches += shot.pixel(342 + x, 151 + y) != strip.pixel(x, y);
    EXPECT_EQ(stripMismatches, 0);

    // Text on the card line's bar: light pixels the skin does not have there.
    int textPixels = 0;
    for (int y = 318; y < 332; ++y)
        for (int x = 270; x < 594; ++x)
            textPixels += qGray(shot.pixel(x, y)) > 120 && shot.pixel(x, y) != skin.pixel(x, y);
    if (cardLine)
        EXPECT_GT(textPixels, 30) << "the card line shows text";
    else
        EXPECT_EQ(textPixels, 0) << "no card, no card line";

    // The grid of each graph: light lines on black.
    for (const QRect graph : {QRect(168, 64, 170, 67), QRect(383, 64, 170, 67)}) {
        int lines = 0, dark = 0;
        for (int y = graph.top(); y <= graph.bottom(); ++y)
            for (int x = graph.left(); x <= graph.right(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                lines += grey >= 50;
                dark += grey < 40;
            }
        EXPECT_GT(lines, 300) << "graph at x " << graph.x();
        EXPECT_GT(dark, graph.width() * graph.height() / 2) << "graph at x " << graph.x();
    }
}

TEST(ScreenshotRun, OffsetCardStartsWithoutAnyMessage)
{
    test::TempDir dir;
    RunResult r = RunKorvax({{"KORVAX_SIM_SCENARIO", "offset"}}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrLines, QStringList{});
    EXPECT_EQ(r.out, "") << "no trace lines unless asked for";
    ExpectShowsTheMainWindow(r.image);
}

TEST(ScreenshotRun, NoCardGivesTheEnumerationMessagesAndGoesOn)
{
    test::TempDir dir;
    RunResult r = RunKorvax({{"KORVAX_SIM_SCENARIO", "none"}}, dir);
    EXPECT_EQ(r.exitCode, 0);
    const QString driver = QString::fromStdString(dir.file("app/libkorvax-simgpu.so"));
    EXPECT_EQ(r.stderrLines, (QStringList{"korvax: the driver " + driver + " found no NVIDIA card",
                                          "NvAPI_EnumPhysicalGPUs failed", "NvAPI_EnumPhysicalGPUs failed",
                                          "Application will not work normally!"}));
    ExpectShowsTheMainWindow(r.image, false);
}

TEST(ScreenshotRun, MissingDriverLibraryGivesTheInitialisationMessagesAndGoesOn)
{
    test::TempDir dir;
    RunResult r = RunKorvax({{"KORVAX_NVAPI", "/nonexistent/libnvapi.so"}}, dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(
        r.stderrLines,
        (QStringList{"korvax: cannot open the driver library /nonexistent/libnvapi.so: No "
                     "such file or directory (named by KORVAX_NVAPI)",
                     "Initial nvAPI fail!", "Initial nvapi fail!", "Application will not work normally!"}));
    ExpectShowsTheMainWindow(r.image, false);
}

TEST(ScreenshotRun, WithoutAScenarioTheRealCardsDriverShowsTheNvmlCard)
{
    test::TempDir dir;
    const std::string scenario = dir.file("nvml.scenario");
    test::TempDir::Write(scenario, "driver 580.95.05\ncard\nname NVIDIA GeForce RTX 4070\nfans 2 30 30 100\n"
                                   "current 0\ngfx-offset 100 -1000 1000 1\n");
    const QString bin = qEnvironmentVariable("KORVAX_BIN_DIR");
    RunResult r = RunKorvax({{"KORVAX_SIM_SCENARIO", ""},
                             {"KORVAX_NVML", bin + "/tests/nvml-r555/libnvidia-ml.so.1"},
                             {"KORVAX_NVML_SCENARIO", QString::fromStdString(scenario)},
                             {"KORVAX_NVML_LOG", QString::fromStdString(dir.file("writes.log"))}},
                            dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrLines, QStringList{});
    EXPECT_EQ(r.image.size(), QSize(649, 413));
    if (const QByteArray keep = qgetenv("KORVAX_KEEP_SHOT"); !keep.isEmpty())
        r.image.save(QString::fromUtf8(keep));

    // The same run on a machine without NVIDIA's library: the program went through the bridge.
    test::TempDir other;
    RunResult none =
        RunKorvax({{"KORVAX_SIM_SCENARIO", ""}, {"KORVAX_NVML", "/nonexistent/libnvidia-ml.so.1"}}, other);
    EXPECT_EQ(none.exitCode, 0);
    // The three texts of a failed start, after one line that names the cause and what to install.
    EXPECT_EQ(
        none.stderrLines,
        (QStringList{"korvax: /nonexistent/libnvidia-ml.so.1 was not found or is not NVIDIA's management "
                     "library: install NVIDIA's driver (Debian: nvidia-driver, from non-free)",
                     "Initial nvAPI fail!", "Initial nvapi fail!", "Application will not work normally!"}));
    EXPECT_EQ(none.out, "");

    // Asked for, the trace lines come on standard output.
    test::TempDir verbose;
    RunResult traced = RunKorvax({{"KORVAX_SIM_SCENARIO", ""},
                                  {"KORVAX_NVML", "/nonexistent/libnvidia-ml.so.1"},
                                  {"KORVAX_VERBOSE", "1"}},
                                 verbose);
    EXPECT_TRUE(traced.out.startsWith("Get current state  ")) << traced.out.toStdString();
}

// Regression: a driver named without a folder was searched for along LD_LIBRARY_PATH, and a FIFO
// of that name there blocked the start for ever.
TEST(ScreenshotRun, ADriverNamedWithoutAFolderNeverHangsTheStart)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("libs"));
    ASSERT_EQ(::mkfifo(dir.file("libs/fifo").c_str(), 0600), 0);
    const QString libs = QString::fromStdString(dir.file("libs"));
    const struct
    {
        const char* name;
        QMap<QString, QString> env;
        QString line; // on standard error, before the failed start's texts
    } rows[] = {
        {"KORVAX_NVAPI",
         {{"KORVAX_NVAPI", "fifo"}, {"LD_LIBRARY_PATH", libs}},
         "korvax: cannot open the driver library fifo: the name has no folder; give the library's path, such "
         "as ./fifo (named by KORVAX_NVAPI)"},
        {"KORVAX_NVML",
         {{"KORVAX_SIM_SCENARIO", ""}, {"KORVAX_NVML", "fifo"}, {"LD_LIBRARY_PATH", libs}},
         "korvax: fifo was not found or is not NVIDIA's management library: install NVIDIA's driver (Debian: "
         "nvidia-driver, from non-free)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir run;
        RunResult r = RunKorvax(row.env, run);
        EXPECT_EQ(r.exitCode, 0) << "the start went on";
        EXPECT_EQ(r.stderrLines, (QStringList{row.line, "Initial nvAPI fail!", "Initial nvapi fail!",
                                              "Application will not work normally!"}));
    }
}

TEST(ScreenshotRun, ASecondCopyIsAskedAboutAndContinuesOnYes)
{
    test::TempDir dir;
    // Hold the single-instance marker as a running copy does.
    const int fd = ::open(dir.file("Korvax mutex.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    struct flock shared = {};
    shared.l_type = F_RDLCK; // every running copy holds its first byte shared
    shared.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &shared), 0);
    RunResult r = RunKorvax({}, dir);
    ::close(fd);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrLines,
              QStringList{"One of the program routine is already  running! Will you continue?"});
    ExpectShowsTheMainWindow(r.image);
}

TEST(ScreenshotRun, ABenchmarkRunRendersWithoutWritingAndReportsItsFirstPaint)
{
    test::TempDir dir;
    RunResult r = RunKorvax({{"KORVAX_SIM_SCENARIO", "offset"},
                             {"KORVAX_SCREENSHOT_NO_FILE", "1"},
                             {"KORVAX_REPORT_FIRST_PAINT", "1"}},
                            dir);
    const std::string err = r.stderrLines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 0) << err;
    ASSERT_EQ(r.stderrLines.size(), 1) << err;
    EXPECT_TRUE(r.stderrLines[0].startsWith("first-paint-epoch-ms=")) << r.stderrLines[0].toStdString();
    EXPECT_TRUE(r.image.isNull()) << "no file written";
}

TEST(ScreenshotRun, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    test::TempDir dir;
    RunResult r = RunKorvax({{"KORVAX_SIM_SCENARIO", "offset"}}, dir,
                            QString::fromStdString(dir.file("no-such-folder/shot.png")));
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_FALSE(r.stderrLines.isEmpty());
    EXPECT_TRUE(r.stderrLines.last().startsWith("korvax: cannot write the screenshot to"));
}

TEST(ScreenshotRun, WithoutADisplayAPlainStartSaysSoAndFails)
{
    const QString bin = qEnvironmentVariable("KORVAX_BIN_DIR");
    QProcess process;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        e.remove(var);
    process.setProcessEnvironment(e);
    process.start(bin + "/korvax", {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_NE(process.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("no display")) << lines[0].toStdString();
}

} // namespace
