// lydrano-instrument-files OUTPUT TEMPLATE...: writes OUTPUT, the templates
// one after the other with the instrument table filled in (InstrumentFiles.h).
// Run by the build.

#include "packaging/generator/InstrumentFiles.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: lydrano-instrument-files OUTPUT TEMPLATE...\n";
        return 2;
    }
    std::stringstream text;
    for (int n = 2; n < argc; ++n) {
        std::ifstream in(argv[n], std::ios::binary);
        if (!in.is_open()) {
            std::cerr << "lydrano-instrument-files: cannot read " << argv[n] << "\n";
            return 1;
        }
        text << in.rdbuf();
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << instrumentfiles::expand(text.str());
    out.close();
    if (!out) {
        std::cerr << "lydrano-instrument-files: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
