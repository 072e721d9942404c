#pragma once
// The names of the areas: the optional names file "korvep.names" beside the map files, one area
// a line as "first second name" (the two numbers of the code apart by blanks, then the name in
// UTF-8 up to the line's end); blank lines and lines that start with "#" are remarks. A code
// named twice, a line without its two numbers or its name, and text that is not UTF-8 make the
// file broken: it is then not used at all, and says why.
//
// It does not check the codes against the map: a name of an area the map lacks is a name like
// any other.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvep {

inline constexpr char kNamesFile[] = "korvep.names";

struct AreaName {
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  std::string name;  // UTF-8, as the file has it
};

class AreaNames {
 public:
  AreaNames() = default;
  // The names of `text`, the file `fileName` (for the reports).
  AreaNames(std::string_view text, std::string_view fileName);
  // Reads the file of the program's name `name` (in the run's folders): none there is no names
  // and no problem; one that cannot be read or is broken gives no names and the problem.
  static AreaNames Read(std::string_view name);

  const std::string& problem() const { return problem_; }  // "" when the names are usable
  const std::vector<AreaName>& names() const { return names_; }
  // The name of an area, or nullptr.
  const AreaName* Of(std::int32_t firstNumber, std::int32_t secondNumber) const;
  // The areas that `typed` (UTF-8) names, case, accents and runs of blanks aside: those whose
  // name it is, else those whose name begins with it. Empty for an empty text.
  std::vector<const AreaName*> Matching(std::string_view typed) const;

  // A text folded for comparing: letters in lower case without their accents (Latin-1 and
  // Latin Extended-A), runs of blanks as one blank, none at the ends.
  static std::string Folded(std::string_view utf8);

 private:
  void Parse(std::string_view text, std::string_view fileName);

  std::vector<AreaName> names_;
  std::vector<std::string> folded_;  // each name folded, in the order of names_
  std::map<std::int64_t, std::size_t> byCode_;
  std::string problem_;
};

}  // namespace korvep
