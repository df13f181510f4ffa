// The optional debug log (Data/Debug.txt) and the table of code names that
// every logged code is printed with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

class DebugLog {
 public:
  static constexpr int kSlotCount = 100;
  static constexpr int kNameSize = 256;
  static constexpr int kLineSize = 256;

  // Registers the code table; the log starts switched off.
  DebugLog();
  // Writes the finish banner when the log is on.
  ~DebugLog();

  // 1 turns the log on (main does this for -debug), 0 off.
  void set_enabled(int flag);
  int enabled() const { return enabled_; }

  // A negative code writes `text` as it is; any other code writes the text,
  // a blank and the code's name. Each line opens and closes the file; a file
  // that cannot be opened loses the line. Too long a line is cut to fit.
  void write_line(const char* text, int code);

  // The registered name of `code`, or " " when the log is off or the code is
  // unknown. Code 0 is always "RIGHT" (empty slots hold code 0 too).
  const char* code_name(int code) const;

  void write_start_banner();
  void write_finish_banner();

  // The log file, relative to the working directory.
  static const char* path() { return "Data/Debug.txt"; }
  // Opens the log file for appending, creating it when absent; null when it
  // cannot be opened. Never through a link: a link there (which could point
  // anywhere) means no log, said once on standard error.
  std::FILE* open_file();

 private:
  struct CodeName {
    int32_t code;
    char name[kNameSize];
  };
  void write_banner(const char* kind);

  int32_t enabled_ = 0;
  bool link_reported_ = false;
  CodeName names_[kSlotCount];
};

// Composes one banner line ("Session started: 1-7-2002 9:5:3\n") into `out`.
// `kind` is "started" or "finished". Fields are not padded.
void format_banner_line(char* out, int size, const char* kind, const std::tm& when);

extern DebugLog debug_log;
