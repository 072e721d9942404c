/*
 * Reads the kernel's link to the running executable and drops its file name, reporting failure
 * without throwing.
 */
#include "platform/files/program_folder.h"

#include <system_error>

namespace korvep {

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path();
}

}  // namespace korvep
