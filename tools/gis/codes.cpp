// The parts of gis_common.h that need no GDAL, for the tools that do without it.

#include "gis/gis_common.h"

#include <cctype>
#include <charconv>

namespace korvep::gis {

Kind KindOf(std::int32_t firstNumber, std::size_t pointCount) {
  // A single point is a site whatever its number; only other counts go by the number.
  if (pointCount == 1) return Kind::kSite;
  return firstNumber < kFirstLineNumber ? Kind::kArea : Kind::kLine;
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kArea:
      return "area";
    case Kind::kLine:
      return "line";
    case Kind::kSite:
      return "site";
  }
  return "";
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  // from_chars takes no plus sign, so it is removed here; without the test for a minus, "+-5"
  // would pass as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used and the number must fit. "12x" fails, yet value is then already
  // 12, so callers must go by the result.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace korvep::gis
