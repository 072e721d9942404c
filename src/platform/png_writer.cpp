// Unfinished: writes nothing.
#include "platform/png_writer.h"

namespace korvep {

std::string WritePalettePng(const std::filesystem::path&, const std::uint8_t*, int, int, int,
                            const std::array<Rgb, 256>&) {
  return "not built yet";
}

}  // namespace korvep
