// texcook: cooked console textures from PNG pictures (or from the DXT1
// blocks of a DDS file).
//   texcook [options] IN.png|IN.dds OUT
//     --format=rgba8|cmpr|i8|ia8|cmpa   (default rgba8; a .dds input is cmpr)
//     --mips=N          levels below the top one
//     --lod-bias=F      --anisotropy=N
//     --one-color       cmpa: colour image from its smallest level only
//     --alpha-second    cmpa: alpha image from its second level

#include "TexCook.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Exit status 2 means the command line was not usable, 1 that reading, cooking or writing failed,
// and 0 that the output file was written. The arguments are parsed in full first, so a bad format
// name stops the run before a file is opened.
int main(int argc, char** argv)
{
    QANTools::TexCookOptions options;
    const char* in = nullptr;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Gives the text after the prefix, or null when the argument does not start with it.
        // "--mips=3" against "--mips=" yields "3"; a bare "--mips=" yields an empty string, which
        // still counts as a match and parses as 0.
        auto value = [&](const char* name) -> const char* {
            const size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--format="))
        {
            const std::string f = v;
            if (f == "rgba8")
                options.format = QANTools::TexCookFormat::RGBA8;
            else if (f == "cmpr")
                options.format = QANTools::TexCookFormat::CMPR;
            else if (f == "i8")
                options.format = QANTools::TexCookFormat::I8;
            else if (f == "ia8")
                options.format = QANTools::TexCookFormat::IA8;
            else if (f == "cmpa")
                options.format = QANTools::TexCookFormat::CMPA;
            else
            {
                std::fprintf(stderr, "texcook: unknown format %s\n", v);
                return 2;
            }
        }
        else if (const char* m = value("--mips="))
            options.mipLevels = u32(std::strtoul(m, nullptr, 10));
        else if (const char* b = value("--lod-bias="))
            options.lodBias = std::strtof(b, nullptr);
        else if (const char* a = value("--anisotropy="))
            options.anisotropy = u32(std::strtoul(a, nullptr, 10));
        else if (arg == "--one-color")
            options.oneColor = true;
        else if (arg == "--alpha-second")
            options.alphaFromSecondLevel = true;
        else if (!in)
            in = argv[i];
        else if (!out)
            out = argv[i];
        else
            in = nullptr;
    }
    if (!in || !out)
    {
        std::fprintf(stderr, "usage: texcook [--format=rgba8|cmpr|i8|ia8|cmpa] [--mips=N] [--lod-bias=F] "
                             "[--anisotropy=N] [--one-color] [--alpha-second] IN.png|IN.dds OUT\n");
        return 2;
    }
    std::vector<u8> cooked;
    std::string error;
    const std::string input = in;
    bool ok;
    // The size test keeps the subtraction from wrapping on short names. The match is
    // case-sensitive, so a name ending in ".DDS" goes to the PNG reader.
    if (input.size() > 4 && input.compare(input.size() - 4, 4, ".dds") == 0)
    {
        std::string bytes;
        // When the file cannot be read, the cooker is not called and error stays empty; the
        // message below then falls back to "cannot read".
        ok = QANTools::readWholeFile(in, bytes) &&
             QANTools::cookTextureFromDds(std::vector<u8>(bytes.begin(), bytes.end()), options, cooked, error);
    }
    else
    {
        QANTools::TexCookPicture picture;
        if (!QANTools::readPngPicture(in, picture))
            error = "cannot read the PNG picture";
        // A text in error marks the failed picture read, so the empty picture is not cooked and
        // the reason is kept for the message.
        ok = error.empty() && QANTools::cookTexture(picture, options, cooked, error);
    }
    if (!ok)
    {
        std::fprintf(stderr, "texcook: %s: %s\n", in, error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    // The output is opened only after cooking has succeeded, so a failed cook leaves an existing
    // file as it was.
    if (!QANTools::writeWholeFile(out, cooked))
    {
        std::fprintf(stderr, "texcook: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
