// The classifier tool as a program: its commands, what they print, and that
// the fuzz seeds are exactly what it writes from the sample descriptions.

#include "tools/kntclassifier/ClassifierDescription.h"

#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program. run passes it on so that the tool gets
// the test's environment.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

struct ToolRun
{
    // -1 lies outside the exit codes 0 to 255, so a tool that did not start or was killed by a
    // signal cannot pass for one that exited.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes as they are, which the .knt comparisons need. A file that cannot be
// opened gives an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KntClassifierTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's files.
        m_dir = fs::temp_directory_path() / ("kntclassifier_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the tool to its end and returns what it printed. args is a copy, so the program path
    // can be put in front; argv points into its strings, which must not change until the spawn is
    // done.
    ToolRun run(std::vector<std::string> args)
    {
        args.insert(args.begin(), QK_KNTCLASSIFIER_PATH);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string out = (m_dir / "stdout").string();
        const std::string err = (m_dir / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens these files as its descriptors 1 and 2. O_TRUNC drops the output of the
        // run before, as the runs of a test share both names.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ToolRun result;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return result;
        int status = 0;
        // The output files are complete only once the tool has ended, so they are read after this
        // wait.
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(out);
        result.err = readText(err);
        return result;
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

} // namespace

TEST_F(KntClassifierTool, SeedsAreWhatTheToolWrites)
{
    const fs::path samples = fs::path(QK_SOURCE_DIR) / "tools/kntclassifier/samples";
    const fs::path seeds = fs::path(QK_SOURCE_DIR) / "tests/fuzz/corpus/knt_classifier";
    // Counts the samples, so that an empty or shrunken directory cannot pass with nothing
    // compared.
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(samples))
    {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const ToolRun write = run({"write", entry.path().string(), path("out.knt")});
        ASSERT_EQ(write.exitCode, 0) << write.err;
        EXPECT_EQ(readText(path("out.knt")), readText(seeds / (name + ".knt")));

        ++checked;
        if (name != "all_packed_big")
            continue;
        // Dump, write the dump again: the same bytes (the description round
        // trip itself is checked in-process for every kind of file).
        const ToolRun dump = run({"dump", path("out.knt")});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        std::ofstream(path("dump.txt")) << dump.out;
        ASSERT_EQ(run({"write", path("dump.txt"), path("again.knt")}).exitCode, 0);
        EXPECT_EQ(readText(path("again.knt")), readText(path("out.knt")));
    }
    EXPECT_EQ(checked, 4);
}

TEST_F(KntClassifierTool, TrainsAndScoresARecording)
{
    // Remote 2 waves along x for three seconds; the move is the second and
    // a half from 0.25 s on.
    std::ostringstream script;
    script << "rate 200 60\nframe 0: remote 2 connect\n";
    for (int frame = 0; frame < 180; ++frame)
        script << "frame " << frame << ": remote 2 accel " << std::sin(frame / 9.0) << " 0.2 "
               << 1.0 + 0.4 * std::cos(frame / 5.0) << "\n";
    remote::Recording recording;
    std::string error;
    ASSERT_TRUE(remote::parseRemoteScript(script.str(), recording, error)) << error;
    ASSERT_TRUE(remote::saveRecordingFile(path("wave.qkrr").c_str(), recording, error)) << error;
    // No means or weights are given: train has to get them from the recording. A duration of 2.5
    // from 0.25 on ends at 2.75, within the 180 / 60 = 3 seconds recorded; the later start at 0.4
    // ends at 2.9 and fits too.
    std::ofstream(path("move.txt")) << "format 5\norder big\nkind packed\nduration 2.5\nlow 0.1\nhigh 3\n"
                                       "mask 50 51 52 56 61\nenergies measured\n";

    const ToolRun train =
        run({"train", path("move.txt"), path("wave.qkrr"), path("move.knt"), "--remote", "2", "--start", "0.25"});
    ASSERT_EQ(train.exitCode, 0) << train.err;
    const ToolRun score = run({"score", path("move.knt"), path("wave.qkrr"), "--remote", "2", "--start", "0.25"});
    ASSERT_EQ(score.exitCode, 0) << score.err;
    // Scored on the stretch it was trained on, the move matches itself, hence distance 0 and score
    // 1. low and high are those of the description.
    EXPECT_NE(score.out.find("distance 0\nscore 1\nlow 0.1\nhigh 3\n"), std::string::npos) << score.out;
    EXPECT_NE(score.out.find("energy_factor 1\n"), std::string::npos) << score.out;
    EXPECT_NE(score.out.find("measure 61 part 10 "), std::string::npos) << score.out;

    // Another stretch of the same recording is another move.
    const ToolRun later = run({"score", path("move.knt"), path("wave.qkrr"), "--remote", "2", "--start", "0.4"});
    ASSERT_EQ(later.exitCode, 0) << later.err;
    // The line end in the search text makes it match a score of exactly 1 and not a longer number.
    EXPECT_EQ(later.out.find("score 1\n"), std::string::npos) << later.out;

    // A remote without readings, a damaged classifier, a bad option.
    const ToolRun silent = run({"score", path("move.knt"), path("wave.qkrr"), "--remote", "0"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_NE(silent.err.find("no readings"), std::string::npos) << silent.err;
    std::string bytes = readText(path("move.knt"));
    // Losing the last byte leaves the header whole, so the error has to come from checking the
    // size against the counts.
    bytes.pop_back();
    std::ofstream(path("cut.knt"), std::ios::binary) << bytes;
    const ToolRun cut = run({"dump", path("cut.knt")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("counts ask for"), std::string::npos) << cut.err;
    EXPECT_EQ(run({"score", path("move.knt"), path("wave.qkrr"), "--remote", "5"}).exitCode, 2);
}
