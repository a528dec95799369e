#pragma once

#include "core/Types.h"

#include "engine/file/FileTestSupport.h"

#include <string>
#include <vector>

namespace QAN
{
class File;
}

namespace QANTest
{

// Runs the bundle packing tool with one of its streams (1 or 2) sent to
// /dev/null; its exit status, -1 when it did not run.
int runBundlePack(const std::vector<std::string>& args, int quietStream = 1);

// A data root packed once by the tool:
//   bundle_wii.ipk  data/plain.txt, data/sub/music.bin (zlib), data/triple.dat
//                   (copies at 100, 5000 and 9000 of the data area),
//                   data/both.txt
//   second_wii.ipk  data/only_here.txt (only the global file table names it)
//   patch_wii.ipk   data/both.txt (other bytes), data/patch_only.txt
//   secure_fat.gf   naming "bundle" and "second"
//   broken_wii.ipk  not a bundle
// plus loose disc files data/plain.txt (other bytes) and data/disc_only.txt.
class PackedBundles
{
public:
    static const PackedBundles& get();

    std::string root() const { return m_data.path() + "/"; }
    std::string file(const char* relative) const { return m_data.path() + "/" + relative; }

    std::vector<u8> plain, music, triple, both, patchBoth, patchOnly, onlyHere, discPlain, discOnly;
    bool ok = false;

private:
    PackedBundles();
    TempDirectory m_work;
    TempDirectory m_data;
};

// Reads a file whole from its start; false on a short or failed read.
bool readAll(QAN::File& file, std::vector<u8>& out);

} // namespace QANTest
