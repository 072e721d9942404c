#include "gis/bundled_font.h"

#include <system_error>

#include "platform/files/program_folder.h"

#ifndef KORVEP_EXAMPLE_DIR
#define KORVEP_EXAMPLE_DIR "../share/korvep/examples/europe"
#endif

namespace korvep::gis {

std::filesystem::path BundledCourierFont() {
  const std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) return {};
  std::error_code error;
  // Installed, then in the build folder (the tools lie one below the program, beside which the
  // build links the source tree's examples).
  for (const std::filesystem::path& place :
       {(folder / KORVEP_EXAMPLE_DIR).lexically_normal(), folder / ".." / "examples" / "europe"}) {
    if (std::filesystem::is_regular_file(place / "courb.fon", error)) return place / "courb.fon";
  }
  return {};
}

}  // namespace korvep::gis
