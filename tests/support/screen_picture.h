#pragma once
// The pixels of a small screen as rows of text, for exact comparisons in tests: '.' for
// colour 0, '#' for `ink`, and the colour's last decimal digit for any other.

#include <string>
#include <vector>

#include "platform/graphics/screen.h"

namespace korvep::testing {

std::vector<std::string> Picture(const Screen& screen, int ink = 1);

// Joins the rows with line ends, so that a failing comparison shows the picture.
std::string Joined(const std::vector<std::string>& rows);

}  // namespace korvep::testing
