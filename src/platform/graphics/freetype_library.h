#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace korvep {

struct FreeTypeCloser {
  void operator()(FT_Library library) const;
};
using OwnedFreeType = std::unique_ptr<FT_LibraryRec_, FreeTypeCloser>;

// A FreeType library with its drivers, whose allocations are watched (see OutOfMemoryThrown);
// null when FreeType cannot start for another reason.
OwnedFreeType NewFreeType();

// FreeType's answer to a call on such a library. A call that failed while memory ran out is
// thrown as std::bad_alloc, so that the run ends "not enough memory" rather than taking the font
// or the glyph for unreadable and going on without it. FreeType often answers an allocation
// that failed deep inside with another error (a driver's probe of a face then says "unknown
// format"), so the allocations themselves are watched.
FT_Error OutOfMemoryThrown(FT_Error error);

}  // namespace korvep
