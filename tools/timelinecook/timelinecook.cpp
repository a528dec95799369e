// timelinecook: song timelines from readable sources, and back.
//   timelinecook cook [--lip] SOURCE OUT   cooked without size words, or with
//                                         them (load in place)
//   timelinecook dump [--lip] FILE         the source form of a timeline file

#include "TimelineCook.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstring>

namespace
{

// Returns 2, the status for a wrong command line; a file that cannot be read, cooked or written
// gives 1, and success gives 0.
int usage()
{
    std::fprintf(stderr, "usage: timelinecook cook [--lip] SOURCE OUT\n       timelinecook dump [--lip] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    int arg = 2;
    QANTools::TimelineForm form = QANTools::TimelineForm::Cooked;
    // The option is recognised straight after the command and nowhere else; in a later place it
    // counts as an operand.
    if (arg < argc && std::strcmp(argv[arg], "--lip") == 0)
    {
        form = QANTools::TimelineForm::CookedLoadInPlace;
        ++arg;
    }
    // An unknown command gets -1. Since arg never passes argc, the difference is 0 or more, so the
    // test below sends that case to the usage text too. For "cook --lip A B", argc is 5 and arg is
    // 3, which leaves the 2 operands wanted.
    const int operands = command == "cook" ? 2 : command == "dump" ? 1 : -1;
    if (argc - arg != operands)
        return usage();
    std::string input;
    if (!QANTools::readWholeFile(argv[arg], input))
    {
        std::fprintf(stderr, "timelinecook: cannot read %s\n", argv[arg]);
        return 1;
    }
    if (command == "cook")
    {
        std::vector<u8> out;
        std::string error;
        if (!QANTools::cookTimeline(input, form, out, error))
        {
            std::fprintf(stderr, "timelinecook: %s: %s\n", argv[arg], error.c_str());
            return 1;
        }
        if (!QANTools::writeWholeFile(argv[arg + 1], out))
        {
            std::fprintf(stderr, "timelinecook: cannot write %s\n", argv[arg + 1]);
            return 1;
        }
        return 0;
    }
    QANTools::TimelineFile file =
        QANTools::readTimeline(reinterpret_cast<const u8*>(input.data()), u32(input.size()), form);
    // A null timeline is the reader's sign of failure. The form must match the one the file was
    // cooked with, because it picks the reader.
    if (!file.timeline)
    {
        std::fprintf(stderr, "timelinecook: %s is not a timeline of that form, or is damaged\n", argv[arg]);
        return 1;
    }
    std::fputs(QANTools::describeTimeline(*file.timeline).c_str(), stdout);
    QANTools::destroyTimelineFile(file);
    return 0;
}
