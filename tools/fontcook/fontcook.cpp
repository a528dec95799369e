// fontcook: cooked bitmap fonts and font-effect preset lists.
//   fontcook render [--lip] --font=FILE [--size=PX] [--page=SIDE] [--outline=N] OUTDIR NAME
//       Latin-1 glyphs of the font file into OUTDIR/NAME.fnt.ckd and its
//       pages OUTDIR/NAME_<n>.tga.ckd
//   fontcook font [--lip] DESCRIPTION.txt OUT       a hand-written font
//   fontcook effects [--lip] PRESETS.txt OUT        a preset list
//   fontcook white SIDE OUT                         a white texture
//   fontcook dump [--lip] font|effects FILE         readable lines

#include "FontCook.h"

#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: fontcook render [--lip] --font=FILE [--size=PX] [--page=SIDE] [--outline=N] OUTDIR NAME\n"
                         "       fontcook font|effects [--lip] SOURCE.txt OUT\n"
                         "       fontcook white SIDE OUT\n"
                         "       fontcook dump [--lip] font|effects FILE\n");
    return 2;
}

// Prints the failure itself, so callers only have to turn false into exit status 1.
bool write(const std::string& path, const std::vector<u8>& bytes)
{
    if (QANTools::writeWholeFile(path.c_str(), bytes))
        return true;
    std::fprintf(stderr, "fontcook: cannot write %s\n", path.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    // With no command there is nothing to dispatch on, and argv[1] must not be read below.
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    bool lip = false;
    QANTools::FontRenderOptions render;
    // The set of character codes is fixed here before the options are read, and no option changes
    // it.
    render.codes = QANTools::latin1Codes();
    std::vector<std::string> args;
    // Options may stand anywhere after the command and are taken for every command, even where the
    // command then ignores them. A word that matches no option becomes positional, so a misspelled
    // "--siz=12" raises the positional count and the call ends in the usage text. Each numeric
    // offset equals the length of its prefix: "--size=24" is read from character 7 and gives 24.
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--lip")
            lip = true;
        else if (a.rfind("--font=", 0) == 0)
            render.fontFile = a.substr(7);
        else if (a.rfind("--size=", 0) == 0)
            render.pixelSize = u32(std::strtoul(a.c_str() + 7, nullptr, 10));
        else if (a.rfind("--page=", 0) == 0)
            render.pageSize = u32(std::strtoul(a.c_str() + 7, nullptr, 10));
        else if (a.rfind("--outline=", 0) == 0)
            render.outline = u32(std::strtoul(a.c_str() + 10, nullptr, 10));
        else
            args.push_back(a);
    }
    std::string error;
    // A render call without --font fails this test, matches no later command and reaches the usage
    // text at the end.
    if (command == "render" && args.size() == 2 && !render.fontFile.empty())
    {
        // The font is rendered under the same NAME that the page files get below, so the two have
        // to stay in step.
        render.pageName = args[1];
        QAN::FontTemplate font;
        std::vector<std::vector<u8>> pages;
        std::vector<u8> cooked;
        // The comma operator prints the message first and then yields 1 as the exit status; the
        // later error returns work the same way.
        if (!QANTools::renderFont(render, font, pages, error))
            return std::fprintf(stderr, "fontcook: %s\n", error.c_str()), 1;
        // Serializing comes before the first write, so a refused font leaves no output behind. A
        // failed page write further down does leave the files written before it.
        if (!QANTools::writeCookedTemplate(font, lip, cooked))
            return std::fprintf(stderr, "fontcook: the serializer refused the font\n"), 1;
        if (!write(args[0] + "/" + args[1] + ".fnt.ckd", cooked))
            return 1;
        // Page numbers start at 0, so a font with two pages gives NAME_0.tga.ckd and
        // NAME_1.tga.ckd.
        for (size_t i = 0; i < pages.size(); ++i)
            if (!write(args[0] + "/" + args[1] + "_" + std::to_string(i) + ".tga.ckd", pages[i]))
                return 1;
        return 0;
    }
    if ((command == "font" || command == "effects") && args.size() == 2)
    {
        std::string text;
        if (!QANTools::readWholeFile(args[0].c_str(), text))
            return std::fprintf(stderr, "fontcook: cannot read %s\n", args[0].c_str()), 1;
        // Both objects exist, but only the one chosen by the command is filled and serialized.
        QAN::FontTemplate font;
        QAN::FontEffectList_Template list;
        const bool isFont = command == "font";
        const bool ok = isFont ? QANTools::parseFontDescription(text, font, error)
                               : QANTools::parseEffectList(text, list, error);
        if (!ok)
            return std::fprintf(stderr, "fontcook: %s: %s\n", args[0].c_str(), error.c_str()), 1;
        std::vector<u8> cooked;
        // The cast gives both arms of the conditional the common type TemplateObj; without it the
        // two template types could not meet in one expression.
        if (!QANTools::writeCookedTemplate(isFont ? static_cast<QAN::TemplateObj&>(font) : list, lip, cooked))
            return std::fprintf(stderr, "fontcook: the serializer refused %s\n", args[0].c_str()), 1;
        return write(args[1], cooked) ? 0 : 1;
    }
    if (command == "white" && args.size() == 2)
    {
        std::vector<u8> cooked;
        if (!QANTools::cookWhiteTexture(u32(std::strtoul(args[0].c_str(), nullptr, 10)), cooked, error))
            return std::fprintf(stderr, "fontcook: %s\n", error.c_str()), 1;
        return write(args[1], cooked) ? 0 : 1;
    }
    if (command == "dump" && args.size() == 2)
    {
        std::string bytes, out;
        if (!QANTools::readWholeFile(args[1].c_str(), bytes))
            return std::fprintf(stderr, "fontcook: cannot read %s\n", args[1].c_str()), 1;
        // The file reader fills a string here while the dump functions take bytes, hence the copy.
        const std::vector<u8> cooked(bytes.begin(), bytes.end());
        const bool ok = args[0] == "font" ? QANTools::dumpFont(cooked, lip, out) : QANTools::dumpEffectList(cooked, lip, out);
        if (!ok)
            return std::fprintf(stderr, "fontcook: %s does not read as a %s\n", args[1].c_str(), args[0].c_str()), 1;
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    // Reached by an unknown command and by a known one with the wrong number of positional words.
    return usage();
}
