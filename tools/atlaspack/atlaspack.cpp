// atlaspack: UV atlas files and atlas containers from readable sources.
//   atlaspack SOURCE OUT

#include "AtlasPack.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>

// Exit status is 2 for a wrong argument count, 1 for a read, pack or write failure and 0 on
// success. Writing starts only after packing succeeds, so a bad source leaves an existing OUT
// untouched.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: atlaspack SOURCE OUT\n");
        return 2;
    }
    std::string source;
    if (!QANTools::readWholeFile(argv[1], source))
    {
        std::fprintf(stderr, "atlaspack: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<u8> out;
    std::string error;
    if (!QANTools::packAtlases(source, out, error))
    {
        std::fprintf(stderr, "atlaspack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!QANTools::writeWholeFile(argv[2], out))
    {
        std::fprintf(stderr, "atlaspack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
