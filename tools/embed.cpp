// Build tool: turns a data file into a C++ source holding its bytes.
// Usage: embed <input> <output.cpp> <symbol>
// Declares `std::string_view <symbol>()` in namespace vorflux::embedded.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: embed <input> <output.cpp> <symbol>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::string out;
  out.reserve(bytes.size() * 5 + 256);
  out += "// Generated from ";
  out += argv[1];
  out += "; do not edit.\n#include <string_view>\nnamespace vorflux::embedded {\nnamespace {\nconst char data[] = {";
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out += "\n";
    std::snprintf(buf, sizeof buf, "%d,", static_cast<int>(static_cast<signed char>(bytes[i])));
    out += buf;
  }
  out += "0};\n}\nstd::string_view ";
  out += argv[3];
  out += "() { return {data, sizeof data - 1}; }\n}\n";
  std::ofstream o(argv[2], std::ios::binary);
  o << out;
  return o ? 0 : 1;
}
