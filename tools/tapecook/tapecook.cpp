// tapecook: tapes from readable sources, and back.
//   tapecook cook [--lip|--blob] SOURCE OUT   cooked without size words, with
//                                            them (load in place), or a blob
//   tapecook dump [--lip|--blob] FILE         the source form of a tape file
//   tapecook rack SOURCE OUT                  a tape case's rack template

#include "TapeCook.h"

#include "engine/tapes/Tape.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{

// Returns 2 for a wrong command line, so scripts can tell it from the 1 that main returns for
// failed work.
int usage()
{
    std::fprintf(stderr, "usage: tapecook cook [--lip|--blob] SOURCE OUT\n       tapecook dump [--lip|--blob] FILE\n"
                         "       tapecook rack SOURCE OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    int arg = 2;
    QANTools::TapeForm form = QANTools::TapeForm::Cooked;
    // The option is recognised only directly after the command; anywhere else it counts as an
    // operand.
    if (arg < argc && std::strcmp(argv[arg], "--lip") == 0)
    {
        form = QANTools::TapeForm::CookedLoadInPlace;
        ++arg;
    }
    else if (arg < argc && std::strcmp(argv[arg], "--blob") == 0)
    {
        form = QANTools::TapeForm::Blob;
        ++arg;
    }
    // An unknown command gets -1, which the count left over can never equal, so it ends in
    // usage(). For "cook --lip a b" argc is 5 and arg is 3, which leaves the 2 operands needed.
    const int operands = command == "cook" || command == "rack" ? 2 : command == "dump" ? 1 : -1;
    // Racks have a single form, so a form option is refused instead of being ignored.
    if (command == "rack" && form != QANTools::TapeForm::Cooked)
        return usage();
    if (argc - arg != operands)
        return usage();
    std::string input;
    if (!QANTools::readWholeFile(argv[arg], input))
    {
        std::fprintf(stderr, "tapecook: cannot read %s\n", argv[arg]);
        return 1;
    }
    if (command == "cook" || command == "rack")
    {
        std::vector<u8> out;
        std::string error;
        const bool cooked = command == "cook" ? QANTools::cookTape(input, form, out, error)
                                              : QANTools::cookRack(input, out, error);
        if (!cooked)
        {
            std::fprintf(stderr, "tapecook: %s: %s\n", argv[arg], error.c_str());
            return 1;
        }
        // The output is written only after cooking succeeded, so a bad source leaves an existing
        // file as it was.
        if (!QANTools::writeWholeFile(argv[arg + 1], out))
        {
            std::fprintf(stderr, "tapecook: cannot write %s\n", argv[arg + 1]);
            return 1;
        }
        return 0;
    }
    // Only "dump" gets this far, as the other commands returned above.
    QAN::Tape* tape = QANTools::readTape(reinterpret_cast<const u8*>(input.data()), u32(input.size()), form);
    if (!tape)
    {
        std::fprintf(stderr, "tapecook: %s is not a tape of that form, or is damaged\n", argv[arg]);
        return 1;
    }
    std::fputs(QANTools::describeTape(*tape).c_str(), stdout);
    QANTools::destroyTape(tape);
    return 0;
}
