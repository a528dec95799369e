/*
 * Builds, once per process, a data directory of packed bundles, a global file table and loose
 * files, and keeps in memory the bytes they were made from so that tests can compare. The first
 * call of get() writes the sources to a work directory, runs the packing tool on them as a child
 * process, and records in ok whether each run succeeded.
 */
#include "engine/file/PackedBundles.h"

#include "core/file/File.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace QANTest
{

namespace
{
// The modulus keeps bytes within 0..250, and i / 97 shifts the sequence so that it does not simply
// repeat every 251 bytes. For seed 1, byte 0 is 31 and byte 100 is (700 + 31 + 1) % 251 = 230.
std::vector<u8> pattern(size_t size, u32 seed)
{
    std::vector<u8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = u8((i * 7 + seed * 31 + i / 97) % 251);
    return bytes;
}
} // namespace

int runBundlePack(const std::vector<std::string>& args, int quietStream)
{
    std::vector<std::string> all = {QK_BUNDLEPACK_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers aim into the strings of all, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, quietStream, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status and counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

const PackedBundles& PackedBundles::get()
{
    static const PackedBundles packed;
    return packed;
}

PackedBundles::PackedBundles()
{
    plain = pattern(300, 1);
    music = std::vector<u8>(20000, 'm');
    for (size_t i = 0; i < music.size(); i += 13)
        music[i] = u8(i);
    triple = pattern(64, 3);
    both = pattern(50, 4);
    patchBoth = pattern(50, 5);
    patchOnly = pattern(10, 6);
    onlyHere = pattern(99, 7);
    discPlain = pattern(120, 8);
    discOnly = pattern(40, 9);

    m_work.write("main/plain.txt", plain);
    m_work.write("main/sub/music.bin", music);
    m_work.write("main/triple.dat", triple);
    m_work.write("main/both.txt", both);
    m_work.write("other/only_here.txt", onlyHere);
    m_work.write("patch/both.txt", patchBoth);
    m_work.write("patch/patch_only.txt", patchOnly);
    m_data.write("data/plain.txt", discPlain);
    m_data.write("data/disc_only.txt", discOnly);
    m_data.write("broken_wii.ipk", std::vector<u8>(100, 0x5A));

    // The fat step takes bundles made by the first two steps, so it comes last; && stops at the
    // first failure and leaves ok false.
    const std::string work = m_work.path() + "/";
    ok = runBundlePack({"pack", work + "main", file("bundle_wii.ipk"), "--prefix=data", "--compress=sub/music.bin",
                        "--copies=triple.dat@100,5000,9000", "--engine-signature=7", "--data-signature=3"}) == 0 &&
         runBundlePack({"pack", work + "other", file("second_wii.ipk"), "--prefix=data", "--engine-signature=7"}) == 0 &&
         runBundlePack({"pack", work + "patch", file("patch_wii.ipk"), "--prefix=data", "--engine-signature=7"}) == 0 &&
         runBundlePack({"fat", file("secure_fat.gf"), "--engine-signature=7", file("bundle_wii.ipk"),
                        file("second_wii.ipk")}) == 0;
}

bool readAll(QAN::File& file, std::vector<u8>& out)
{
    out.assign(size_t(file.getLength()), 0);
    u32 count = 0;
    return file.read(out.data(), u32(out.size()), &count) && count == out.size();
}

} // namespace QANTest
