// SPDX-License-Identifier: MIT
// runProgram on Windows: CreateProcess with the three standard handles
// redirected to files and the working directory set for the child.
#include "port/windows_prologue.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "program_runner.h"
#include "test_files.h"

namespace acesso {

bool localeAvailable(char const*) { return true; }

namespace fs = std::filesystem;

namespace {

// A file handle that the child inherits; the parent closes its own copy
// when it is done.
class InheritedFile {
 public:
  InheritedFile(fs::path const& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    handle_ =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("cannot open " + path.string());
    }
  }
  ~InheritedFile() { CloseHandle(handle_); }
  InheritedFile(InheritedFile const&) = delete;
  InheritedFile& operator=(InheritedFile const&) = delete;

  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Console text as the program wrote it on Linux: its standard streams are in
// text mode here, where each "\n" reaches the file as CR LF.
std::string withLinuxLineEnds(std::string const& text) {
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  return lf;
}

// arg as one word of a Windows command line, quoted as the C runtime's
// parser reads it back: backslashes are literal except before a quote.
std::wstring quoted(std::string const& arg) {
  std::wstring const wide = fs::path(arg).wstring();
  std::wstring word = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    word.append(backslashes, L'\\');
    backslashes = 0;
    word += c;
  }
  word.append(backslashes * 2, L'\\');
  return word + L"\"";
}

// The first try and one more.
constexpr int kStartAttempts = 2;

}  // namespace

RunResult runProgram(fs::path const& workdir, RunOptions const& options) {
  // One directory per working directory, so that runs in two of them at
  // once keep their streams apart.
  fs::path const io =
      workdir.parent_path() / (".io-" + workdir.filename().string());
  fs::create_directories(io);
  fs::path const in = io / "stdin";
  fs::path const out = io / "stdout";
  fs::path const err = io / "stderr";
  writeFile(in, options.input);
  fs::path const out_target =
      options.stdout_path.empty() ? out : fs::path(options.stdout_path);

  DWORD code = 0;
  {
    if (options.stdout_unread_pipe || options.file_size_limit != 0 ||
        options.address_space_limit != 0 || !options.ignored_signals.empty()) {
      throw std::runtime_error("no such stream or limit on Windows");
    }
    std::optional<InheritedFile> err_file;
    std::optional<InheritedFile> in_file;
    std::optional<InheritedFile> out_file;
    writeFile(err, "");
    if (!options.close_stderr && !options.stderr_path.empty()) {
      err_file.emplace(options.stderr_path, FILE_APPEND_DATA, OPEN_ALWAYS);
    } else if (!options.close_stderr) {
      err_file.emplace(err, GENERIC_WRITE, CREATE_ALWAYS);
    }
    if (!options.close_stdin) in_file.emplace(in, GENERIC_READ, OPEN_EXISTING);
    if (!options.close_stdout) {
      if (options.stdout_append) {
        out_file.emplace(out_target, FILE_APPEND_DATA, OPEN_ALWAYS);
      } else {
        out_file.emplace(out_target, GENERIC_WRITE, CREATE_ALWAYS);
      }
    }

    // A null handle is a closed stream: the child's C runtime finds no
    // file behind it, as a POSIX program finds a closed descriptor.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_file ? in_file->get() : nullptr;
    startup.hStdOutput = out_file ? out_file->get() : nullptr;
    startup.hStdError = err_file ? err_file->get() : nullptr;
    if (options.stderr_to_stdout) startup.hStdError = startup.hStdOutput;

    std::wstring const program =
        fs::absolute(options.program.empty() ? ACESSO_PROGRAM : options.program)
            .wstring();
    std::wstring command = L"\"" + program + L"\"";
    for (std::string const& arg : options.args) command += L" " + quoted(arg);
    std::wstring const directory = workdir.wstring();
    // The program's locale, as the environment tells it (LC_ALL).
    SetEnvironmentVariableW(
        L"LC_ALL", fs::path(options.locale).wstring().c_str());
    PROCESS_INFORMATION process{};
    // Wine, on a loaded machine, now and then fails to start a process that
    // starts at the next try, before any of the program has run; the one
    // further try says so on standard error, in the test's log. A program
    // that cannot start fails both.
    bool started = false;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
      if (attempt > 0) {
        std::cerr << "runProgram: Wine did not start " << fs::path(program)
                  << " (error " << start_error << "): starting it once more\n";
        Sleep(200);
      }
      started = CreateProcessW(program.c_str(), command.data(), nullptr,
                               nullptr, TRUE, 0, nullptr, directory.c_str(),
                               &startup, &process) != 0;
      if (!started) start_error = GetLastError();
    }
    if (!started) {
      throw std::runtime_error("CreateProcess failed, error " +
                               std::to_string(start_error));
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
  }

  RunResult result;
  // An exception that ends the process leaves its NTSTATUS code, whose two
  // top bits mark an error; a program's own exit status never has them.
  result.status =
      (code & 0xC0000000u) == 0xC0000000u ? -1 : static_cast<int>(code);
  if (options.stdout_path.empty() && !options.close_stdout) {
    result.out = withLinuxLineEnds(readFile(out));
  }
  result.err = withLinuxLineEnds(readFile(err));
  return result;
}

}  // namespace acesso
