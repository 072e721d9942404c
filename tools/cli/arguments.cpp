/*
 * Keeps the options as a list of names with a callback each, and walks the command line once,
 * running a callback as soon as its option is met. An option's effect therefore comes before an
 * error found further along. The constructor enters the built-in options first, and Find takes the
 * first match, so a tool cannot replace them by adding the same name.
 */
#include "cli/arguments.h"

#include <cstdlib>
#include <iostream>

#include "platform/run/error_report.h"

namespace korvep::cli {

Arguments::Arguments(std::string_view program, std::string_view help)
    : program_(program), help_(help) {
  // The callbacks hold this, so Parse has to be called on the object that was constructed here.
  Flag({"-h", "--help"}, [this] {
    std::cout << help_;
    std::exit(0);
  });
  Flag({"--version"}, [this] {
    std::cout << program_ << " " KORVEP_VERSION "\n";
    std::exit(0);
  });
}

void Arguments::Flag(std::initializer_list<std::string_view> names, std::function<void()> set) {
  // Wrapped to the signature that Value uses; the empty string Parse passes is dropped.
  options_.push_back({{names.begin(), names.end()}, false, [set](const std::string&) { set(); }});
}

void Arguments::Value(std::initializer_list<std::string_view> names,
                      std::function<void(const std::string&)> take) {
  options_.push_back({{names.begin(), names.end()}, true, std::move(take)});
}

const Arguments::Option* Arguments::Find(std::string_view name) const {
  for (const Option& option : options_) {
    for (const std::string& known : option.names) {
      if (known == name) return &option;
    }
  }
  return nullptr;
}

std::vector<std::string> Arguments::Parse(int argc, char** argv) const {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A lone "-" is a word: the usual name of standard input or output.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      words.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const Option* option = Find(word);
    if (option == nullptr) Fail("unknown option " + word);
    if (!option->takesValue) {
      option->take("");
    } else if (i + 1 >= argc) {
      Fail(word + " needs a value");
    } else {
      // The next word is taken whatever it looks like, even "--" or one that starts with a dash.
      option->take(argv[++i]);
    }
  }
  return words;
}

void Arguments::Fail(const std::string& problem) const {
  std::cerr << program_ << ": " << Escaped(problem) << "\n" << help_;
  std::exit(2);
}

std::string Counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace korvep::cli
