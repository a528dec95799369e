// Entry point of the game on the host. The application framework and its main
// loop come next; until then the program reports what it is and its options.

#include <cstdio>
#include <cstring>

namespace
{
struct OptionHelp
{
    const char* name;
    const char* text;
};

const OptionHelp s_options[] = {
    {"--help", "print this list and exit"},
    {"--version", "print the program's name and version and exit"},
};

void printHelp()
{
    std::printf("Usage: qk [options]\n\nOptions:\n");
    for (const OptionHelp& o : s_options)
        std::printf("  %-14s %s\n", o.name, o.text);
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0)
            break;
        std::fprintf(stderr, "qk: unknown option '%s' (see qk --help)\n", argv[i]);
        return 2;
    }
    std::printf("QK %s\n", QK_VERSION_TEXT);
    return 0;
}
