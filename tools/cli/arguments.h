#pragma once
// The command line of a tool: its options, each with what it does, and the words that are not
// options. Every tool answers -h and --help with its help text and --version with its name and
// version, and reports a wrong command line as "TOOL: PROBLEM" and the help text on standard
// error, with exit status 2.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korvep::cli {

class Arguments {
 public:
  // help is the whole text that --help shows, starting with the usage line.
  Arguments(std::string_view program, std::string_view help);

  // An option without a value, under one or more names ("-h", "--text").
  void Flag(std::initializer_list<std::string_view> names, std::function<void()> set);
  // An option that takes the next word as its value.
  void Value(std::initializer_list<std::string_view> names,
             std::function<void(const std::string&)> take);

  // Runs the options in the order given and returns the other words; "--" ends the options.
  // Help, version and a wrong command line end the program here.
  std::vector<std::string> Parse(int argc, char** argv) const;

  // Reports a wrong command line found after the parse and ends the program.
  [[noreturn]] void Fail(const std::string& problem) const;

 private:
  struct Option {
    std::vector<std::string> names;
    bool takesValue = false;
    std::function<void(const std::string&)> take;
  };
  const Option* Find(std::string_view name) const;

  std::string program_;
  std::string help_;
  std::vector<Option> options_;
};

// "1 line", "2 lines": a count and its noun, as the tools' summaries say them.
std::string Counted(std::size_t count, std::string_view noun);

}  // namespace korvep::cli
