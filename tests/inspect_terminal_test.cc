// SPDX-License-Identifier: MIT
// acesso-inspect --map with standard output on a pseudo-terminal of a set
// window size (POSIX only): the map takes the terminal's width and, unless
// NO_COLOR is set or the terminal is "dumb", colours its characters.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "load_model.h"
#include "program_runner.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// Sets an environment variable, or unsets it (nullopt), until it goes.
class EnvironmentValue {
 public:
  EnvironmentValue(char const* name, std::optional<std::string> const& value)
      : name_(name) {
    if (char const* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentValue() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentValue(EnvironmentValue const&) = delete;
  EnvironmentValue& operator=(EnvironmentValue const&) = delete;

 private:
  char const* name_;
  std::optional<std::string> old_;
};

struct TerminalRun {
  int status = -1;     // the exit status; -1 when it did not exit
  std::string screen;  // what the terminal received
};

// Runs acesso-inspect with args in dir, standard output on a new
// pseudo-terminal of `columns` columns that passes bytes as they are (no
// LF made CR LF), standard input the null device and standard error a file.
TerminalRun runAtTerminal(fs::path const& dir,
                          std::vector<std::string> const& args,
                          unsigned short columns,
                          std::string const& locale = "C") {
  TerminalRun run;
  int const master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  int const terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  struct termios mode;
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = columns;
  if (terminal < 0 || tcgetattr(terminal, &mode) != 0) {
    ADD_FAILURE() << "no terminal side";
    close(master);
    return run;
  }
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (tcsetattr(terminal, TCSANOW, &mode) != 0 ||
      ioctl(terminal, TIOCSWINSZ, &size) != 0) {
    ADD_FAILURE() << "cannot set the terminal";
  }
  RunOptions options;
  options.program = ACESSO_INSPECT_PROGRAM;
  options.args = args;
  std::vector<std::string> words = emulatedCommandLine(options);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string const err = (dir / ".stderr").string();
  ProgramEnvironment environment(locale);

  pid_t const pid = fork();
  if (pid == 0) {
    setsid();
    int const in = open("/dev/null", O_RDONLY);
    int const e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || e < 0 || dup2(in, 0) < 0 || dup2(terminal, 1) < 0 ||
        dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    close(master);
    execvpe(argv[0], argv.data(), environment.get());
    _exit(127);
  }
  close(terminal);
  // The terminal side closes when the program ends: reads then give what
  // is left, then EIO.
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    int const n = poll(&ready, 1, 60000);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "the program wrote nothing for a minute";
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    ssize_t const got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    run.screen.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
}

// A clean image as acesso-direto writes it: three occupied slots, or
// `empty` at slot 2.
std::string bucket(bool empty = false) {
  std::string image(268, '\0');
  for (std::size_t s = 0; s < 3; ++s) {
    std::size_t const at = 4 + 88 * s;
    image[at] = empty && s == 1 ? 0 : 1;
    image.replace(at + 8, 7, "2000001");
  }
  return image;
}

// The screen without its colour sequences (ESC [ ... m).
std::string withoutColour(std::string const& screen) {
  std::string plain;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      i = screen.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    plain.push_back(screen[i]);
  }
  return plain;
}

// The lines of the map: those before the first empty line.
std::vector<std::string> mapLines(std::string const& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end;
       (end = text.find('\n', at)) != std::string::npos && end != at;
       at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

RunResult runToFile(fs::path const& dir, std::vector<std::string> args) {
  RunOptions options;
  options.program = ACESSO_INSPECT_PROGRAM;
  options.args = std::move(args);
  return runProgram(dir, options);
}

TEST(InspectTerminalTest, MapTakesTheTerminalsWidthInGroupsOfTen) {
  TempDir root;
  std::string data;
  for (int b = 1; b <= 45; ++b) data += bucket(b == 45);
  writeFile(root / "dados.dsk", data + "tail");
  RunResult const file = runToFile(root.path(), {"--map", "dados.dsk"});
  EnvironmentValue const no_colour("NO_COLOR", "1");
  struct Case {
    unsigned short columns;  // 0: the terminal gives no width
    std::vector<std::uint64_t> starts;
  } const cases[] = {
      {0, {1, 11, 21, 31, 41}},
      {30, {1, 11, 21, 31, 41}},
      {80, {1, 11, 21, 31, 41}},
      {86, {1, 11, 21, 31, 41}},
      {87, {1, 21, 41}},
      {132, {1, 31}},
      {300, {1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.columns);
    TerminalRun const r =
        runAtTerminal(root.path(), {"--map", "dados.dsk"}, c.columns);
    EXPECT_EQ(r.status, 1);
    // The lines start where the width says, fit it, and hold the same
    // slots in the same order as the map into a file.
    std::vector<std::string> const lines = mapLines(r.screen);
    std::vector<std::uint64_t> starts;
    std::string slots;
    for (std::string const& line : lines) {
      starts.push_back(std::stoull(line));
      // One group takes 47 columns, the least a line holds.
      std::size_t const width = c.columns == 0 ? 80 : c.columns;
      if (width >= 47) {
        EXPECT_LE(line.size(), width) << line;
      }
      slots += line.substr(7);
    }
    EXPECT_EQ(starts, c.starts) << r.screen;
    std::string file_slots;
    for (std::string const& line : mapLines(file.out)) {
      file_slots += line.substr(7);
    }
    EXPECT_EQ(slots, file_slots);
    EXPECT_EQ(r.screen.substr(r.screen.find("\n\n")),
              file.out.substr(file.out.find("\n\n")));
  }
  EXPECT_EQ(file.out.substr(0, file.out.find('\n')),
            "     1 ### ### ### ### ### ### ### ### ### ### ");
  EXPECT_EQ(file.out.substr(file.out.find("\n    41 "), 33),
            "\n    41 ### ### ### ### #.# ??? \n");
}

// Colour at a terminal unless NO_COLOR is set, to anything, or TERM says
// the terminal is dumb; the characters are those of the plain map.
TEST(InspectTerminalTest, MapIsColouredAtATerminalUnlessToldNot) {
  TempDir root;
  writeFile(root / "dados.dsk", bucket() + bucket(true));
  RunResult const file = runToFile(root.path(), {"--map", "dados.dsk"});
  struct Case {
    std::optional<std::string> no_colour;
    std::optional<std::string> term;
    bool coloured;
  } const cases[] = {
      {std::nullopt, "xterm", true}, {std::nullopt, std::nullopt, true},
      {"1", "xterm", false},         {"", "xterm", false},
      {std::nullopt, "dumb", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.no_colour.value_or("(unset)") + " " +
                 c.term.value_or("(unset)"));
    EnvironmentValue const no_colour("NO_COLOR", c.no_colour);
    EnvironmentValue const term("TERM", c.term);
    TerminalRun const r =
        runAtTerminal(root.path(), {"--map", "dados.dsk"}, 80);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.find('\x1b') != std::string::npos, c.coloured)
        << r.screen;
    EXPECT_EQ(withoutColour(r.screen), file.out);
  }
  EXPECT_EQ(file.out.find('\x1b'), std::string::npos);
}

}  // namespace

}  // namespace acesso

namespace acesso {

namespace {

// The first row of the table of a data file whose first record is an
// accented name, stored as the load stores it: Windows-1252.
std::string firstRow(std::string const& out) {
  std::size_t const start = out.find('\n') + 1;
  return out.substr(start, out.find('\n', start) - start);
}

// The table fits the width it is given: the terminal's, else COLUMNS,
// else 80; wider gives whole fields. Under a UTF-8 locale the names show
// converted, and each character takes one column.
TEST(InspectTerminalTest, TableFitsItsWidthAndShowsTheNamesInUtf8) {
  if (!localeAvailable("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
  TempDir root;
  ModelRecord record;
  record.matricula = "2024002";
  record.nome = "Maria da Concei\xe7\xe3o Assun\xe7\xe3o";  // 27 characters
  record.endereco = "Pra\xe7" "a da S\xe9 1187 bloco B";  // 24
  record.periodo = 2;
  writeFile(root / "dados.dsk", modelData({record}));
  std::string const nome = "Maria da Concei\xc3\xa7\xc3\xa3o Assun\xc3\xa7\xc3\xa3o";
  std::string const endereco = "Pra\xc3\xa7" "a da S\xc3\xa9 1187 bloco B";
  struct Case {
    unsigned short columns;  // 0: no terminal, into a file
    char const* columns_variable;
    std::string nome_shown;
    std::string endereco_shown;
  } const cases[] = {
      {80, nullptr, "Maria da Conc>", "Pra\xc3\xa7" "a da S\xc3\xa9 1>"},
      {100, nullptr, "Maria da Concei\xc3\xa7\xc3\xa3o Assu>",
       endereco},
      {200, nullptr, nome + "     ", endereco + "        "},
      {200, "90", nome + "     ", endereco + "        "},
      {0, "116", nome + "     ", endereco + "        "},
      {0, "x", "Maria da Conc>", "Pra\xc3\xa7" "a da S\xc3\xa9 1>"},
      {0, nullptr, "Maria da Conc>", "Pra\xc3\xa7" "a da S\xc3\xa9 1>"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, COLUMNS=" +
                 (c.columns_variable != nullptr ? c.columns_variable : "-"));
    EnvironmentValue const variable(
        "COLUMNS", c.columns_variable != nullptr
                       ? std::optional<std::string>(c.columns_variable)
                       : std::nullopt);
    std::string out;
    if (c.columns != 0) {
      out = runAtTerminal(root.path(), {"dados.dsk"}, c.columns, "C.UTF-8")
                .screen;
    } else {
      RunOptions options;
      options.program = ACESSO_INSPECT_PROGRAM;
      options.args = {"dados.dsk"};
      options.locale = "C.UTF-8";
      out = runProgram(root.path(), options).out;
    }
    std::string const row = firstRow(out);
    EXPECT_NE(row.find(" 2024002   " + c.nome_shown + " " + c.endereco_shown +
                       "       2"),
              std::string::npos)
        << row;
  }
}

}  // namespace

}  // namespace acesso
