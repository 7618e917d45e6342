#include <cstdio>
#include <cstring>

namespace {

void printHelp() {
    std::printf(
        "Usage: zumblo [options]\n"
        "Zumblo, a timed puzzle-battle game.\n\n"
        "  --version   print the version and exit\n"
        "  --help      print this help and exit\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zumblo %s\n", ZUMBLO_VERSION);
            return 0;
        }
        std::fprintf(stderr, "zumblo: unknown option %s (try --help)\n", argv[i]);
        return 2;
    }
    printHelp();
    return 0;
}
