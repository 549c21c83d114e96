// Fuzz entry point for the document viewer's RTF reader: any bytes give one
// wrapped HTML block whose tags all close. Built as a libFuzzer target with
// TORVEX_BUILD_FUZZ; the corpus is replayed in every build.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/rtf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string html = torvex::RtfToHtml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!html.starts_with("<div") || !html.ends_with("</div>")) std::abort();
  std::size_t opened = 0, closed = 0;
  for (std::size_t at = html.find("<span"); at != std::string::npos; at = html.find("<span", at + 1)) ++opened;
  for (std::size_t at = html.find("</span>"); at != std::string::npos; at = html.find("</span>", at + 1)) ++closed;
  if (opened != closed) std::abort();
  return 0;
}
