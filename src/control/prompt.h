#pragma once
// The operator's prompt.

#include <cstdint>

namespace korvep {

// Prompts on row 2 and reads the two numbers of an area code; at the end of input it stops the
// run with "done". Empty values keep the numbers' previous values.
void AskForPolygon(std::int32_t& firstNumber, std::int32_t& secondNumber);

}  // namespace korvep
