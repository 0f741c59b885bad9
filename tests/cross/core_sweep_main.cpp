// core_sweep fast|reference: prints the core's sweep lines for one renderer, so a build
// for another processor can be compared with the native one line by line.
#include <cstdio>
#include <cstring>

#include "core_sweep.h"

int main(int argc, char** argv)
{
    using tubeoff::Renderer;
    if (argc != 2 || (std::strcmp(argv[1], "fast") != 0 && std::strcmp(argv[1], "reference") != 0)) {
        std::fprintf(stderr, "usage: core_sweep fast|reference\n");
        return 2;
    }
    const Renderer renderer = std::strcmp(argv[1], "fast") == 0 ? Renderer::Fast : Renderer::Reference;
    for (const std::string& line : tubeoff::testing::coreSweepLines(renderer)) std::printf("%s\n", line.c_str());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
