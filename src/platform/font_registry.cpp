// Unfinished: registers nothing.
#include "platform/font_registry.h"

namespace korvep {

struct FontRegistry::Impl {};
FontRegistry::FontRegistry() : impl_(new Impl) {}
FontRegistry::~FontRegistry() = default;
// Load, Draw and faceCount answer 0 and Select answers false whatever they are given, so a caller
// sees a registry with no faces.
int FontRegistry::Load(const std::filesystem::path&, std::string_view) { return 0; }
bool FontRegistry::Select(std::string_view) { return false; }
int FontRegistry::Draw(Screen&, int, int, std::string_view, std::uint8_t) { return 0; }
int FontRegistry::faceCount() const { return 0; }

}  // namespace korvep
