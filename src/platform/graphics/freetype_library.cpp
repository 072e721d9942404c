/*
 * Gives FreeType malloc, realloc and free wrappers that flag a failed allocation per thread; the
 * flag is read and cleared after a FreeType call, on the same thread, to tell memory exhaustion
 * from a bad font.
 */
#include "platform/graphics/freetype_library.h"

#include FT_MODULE_H

#include <cstdlib>
#include <new>
#include <utility>

namespace korvep {
namespace {

// Set by an allocation of this thread that failed, taken by the next answer looked at.
thread_local bool allocationFailed = false;

void* Allocate(FT_Memory, long size) {
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) allocationFailed = true;
  return block;
}

void Free(FT_Memory, void* block) {
  std::free(block);
}

void* Reallocate(FT_Memory, long, long size, void* block) {
  void* moved = std::realloc(block, static_cast<std::size_t>(size));
  if (moved == nullptr) allocationFailed = true;
  return moved;
}

// Static because a library keeps this pointer until it is closed.
FT_MemoryRec_ watchedMemory{nullptr, Allocate, Free, Reallocate};

}  // namespace

void FreeTypeCloser::operator()(FT_Library library) const {
  // Not FT_Done_FreeType, which would also free the static memory record.
  FT_Done_Library(library);
}

OwnedFreeType NewFreeType() {
  FT_Library library = nullptr;
  if (OutOfMemoryThrown(FT_New_Library(&watchedMemory, &library)) != 0) return nullptr;
  OwnedFreeType owned(library);
  FT_Add_Default_Modules(library);
  // FT_Add_Default_Modules returns nothing, so only the flag shows a failure; `owned` frees the
  // library on the throw.
  if (std::exchange(allocationFailed, false)) throw std::bad_alloc();
  FT_Set_Default_Properties(library);
  return owned;
}

FT_Error OutOfMemoryThrown(FT_Error error) {
  // Cleared even on success, so an allocation failure FreeType recovered from cannot colour a
  // later error.
  const bool failed = std::exchange(allocationFailed, false);
  if (error != 0 && (failed || error == FT_Err_Out_Of_Memory)) throw std::bad_alloc();
  return error;
}

}  // namespace korvep
