// Writes a plain version-3 pack for program tests:
//   torvex_test_pack_cli <out.taf> <entry name>=<file> ...
// Entry names use "/" or "\"; the files are stored uncompressed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/pack_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <out.taf> <entry name>=<file> ...\n", argv[0]);
    return 2;
  }
  std::vector<torvex::testing::TestPackEntry> entries;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    std::vector<std::uint8_t> bytes;
    if (eq == std::string::npos || !torvex::ReadWholeFile(arg.substr(eq + 1), &bytes)) {
      std::fprintf(stderr, "cannot read %s\n", arg.c_str());
      return 1;
    }
    torvex::testing::TestPackEntry entry;
    entry.name = torvex::Utf8ToWide(arg.substr(0, eq));
    entry.content = std::move(bytes);
    entries.push_back(std::move(entry));
  }
  return torvex::testing::WriteTestPack(argv[1], torvex::testing::TestPackOptions{}, entries) ? 0 : 1;
}
