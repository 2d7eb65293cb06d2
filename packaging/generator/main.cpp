// lydrano-instrument-files [-DNAME=VALUE]... OUTPUT TEMPLATE...: writes
// OUTPUT, the templates one after the other with the instrument table and
// the definitions filled in (InstrumentFiles.h). Run by the build.

#include "packaging/generator/InstrumentFiles.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

int main(int argc, char** argv)
{
    lydrano::packaging::InstrumentFiles::Definitions definitions;
    int n = 1;
    // Options count only before OUTPUT: the first argument without -D ends the loop, and later
    // ones are taken as file names.
    for (; n < argc && std::string_view(argv[n]).starts_with("-D"); ++n) {
        const std::string_view definition = std::string_view(argv[n]).substr(2);
        const size_t equals = definition.find('=');
        // The first '=' separates name and value, so "-DA=b=c" defines A as "b=c" and "-DA="
        // defines it as empty. An empty name, as in "-D=1", is refused.
        if (equals == 0 || equals == std::string_view::npos) {
            std::cerr << "lydrano-instrument-files: " << argv[n] << " is not -DNAME=VALUE\n";
            return 2;
        }
        definitions.emplace_back(definition.substr(0, equals), definition.substr(equals + 1));
    }
    if (argc - n < 2) {
        std::cerr << "usage: lydrano-instrument-files [-DNAME=VALUE]... OUTPUT TEMPLATE...\n";
        return 2;
    }
    const char* const output = argv[n++];
    std::stringstream text;
    for (; n < argc; ++n) {
        std::ifstream in(argv[n], std::ios::binary);
        if (!in.is_open()) {
            std::cerr << "lydrano-instrument-files: cannot read " << argv[n] << "\n";
            return 1;
        }
        text << in.rdbuf();
    }
    // Opened after the loop over the templates, because trunc empties the file: a template that
    // cannot be opened returns before an existing OUTPUT is touched.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << lydrano::packaging::InstrumentFiles::expand(text.str(), definitions);
    // Closing flushes the buffer, so that a late write error is seen by the check below.
    out.close();
    if (!out) {
        std::cerr << "lydrano-instrument-files: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
