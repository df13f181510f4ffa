/*
 * Keeps an append-only text log in which numeric codes appear by name. The constructor fills a
 * lookup table from `kCodeTable`, and `write_line` turns a code into its name through `code_name`.
 * Lines and banners both get their file from `open_file`, which opens it anew for each write, so
 * no handle is held between calls. The `enabled_` flag gates writing and name lookup alike, so it
 * must be set before the start banner or nothing is written.
 */
#include "diag/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diag/codes.h"

namespace {

struct Registration {
  const char* name;
  int code;
};

// Registration order is the slot order; keep it as it is.
constexpr Registration kCodeTable[] = {
    {"HS_FILE_NOT_FOUND", HS_FILE_NOT_FOUND},
    {"HS_FILE_BAD_FORMAT", HS_FILE_BAD_FORMAT},
    {"HS_FILE_OK", HS_FILE_OK},
    {"MENU_OK", MENU_OK},
    {"MENU_QUIT", MENU_QUIT},
    {"MENU_REDRAW", MENU_REDRAW},
    {"MENU_CLEAN", MENU_CLEAN},
    {"MENU_EDIT", MENU_EDIT},
    {"ENABLED", ENABLED},
    {"DISABLED", DISABLED},
    {"RIGHT", RIGHT},
    {"LEFT", LEFT},
    {"UP", UP},
    {"DOWN", DOWN},
    {"SNAKEHEAD", SNAKEHEAD},
    {"SNAKE", SNAKE},
    {"WALL", WALL},
    {"GAME_OK", GAME_OK},
    {"GAME_QUIT", GAME_QUIT},
    {"TIMER_NOT_INSTALLED", TIMER_NOT_INSTALLED},
    {"TIMER_INSTALLED_OK", TIMER_INSTALLED_OK},
    {"NONE", NONE},
    {"BONUS", BONUS},
    {"SND_MAIN_THEME", SND_MAIN_THEME},
    {"TREE_BODY", TREE_BODY},
    {"TREE_HEAD", TREE_HEAD},
    {"BENCH_BODY", BENCH_BODY},
    {"BENCH_HEAD", BENCH_HEAD},
};

constexpr const char kBlankName[] = " ";
constexpr const char kRule[] = "------------------------------------\n";

// A line cut to fit the buffer still ends with its line end.
void end_with_newline(char* line, int written, int size) {
  // `written` is the length snprintf wanted, without the terminator. With size 256, a result of
  // 255 still fits, newline included; from 256 on the newline was cut off, so index 254, just
  // before the terminator, is overwritten with one.
  if (written >= size) line[size - 2] = '\n';
}

}  // namespace

DebugLog::DebugLog() {
  std::memset(names_, 0, sizeof names_);
  int slot = 0;
  for (const Registration& entry : kCodeTable) {
    names_[slot].code = entry.code;
    std::snprintf(names_[slot].name, kNameSize, "%s", entry.name);
    ++slot;
  }
}

DebugLog::~DebugLog() { write_finish_banner(); }

void DebugLog::set_enabled(int flag) { enabled_ = flag ? 1 : 0; }

const char* DebugLog::code_name(int code) const {
  if (!enabled_) return kBlankName;
  // The first match wins. Zeroed spare slots also carry code 0, but RIGHT sits in slot 10, ahead
  // of them, so 0 finds its name and not an empty string.
  for (const CodeName& slot : names_) {
    if (slot.code == code) return slot.name;
  }
  return kBlankName;
}

std::FILE* DebugLog::open_file() {
  // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link, which
  // the test below relies on.
  const int fd = open(path(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ELOOP && !link_reported_) {
      std::fprintf(stderr, "bramwick: %s is a link; no debug log is written\n", path());
      link_reported_ = true;
    }
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "a");
  // A failed fdopen leaves the descriptor open, so it is closed here; on success the stream owns
  // it and the caller's fclose releases both.
  if (!file) close(fd);
  return file;
}

void DebugLog::write_line(const char* text, int code) {
  if (!enabled_) return;
  std::FILE* file = open_file();
  if (!file) return;
  char line[kLineSize];
  int written = code < 0 ? std::snprintf(line, sizeof line, "%s\n", text)
                         : std::snprintf(line, sizeof line, "%s %s\n", text, code_name(code));
  end_with_newline(line, written, kLineSize);
  std::fputs(line, file);
  std::fclose(file);
}

void format_banner_line(char* out, int size, const char* kind, const std::tm& when) {
  // `tm_mon` counts from 0 and `tm_year` from 1900, so 6 and 102 print as 7 and 2002.
  std::snprintf(out, size, "Session %s: %d-%d-%d %d:%d:%d\n", kind, when.tm_mday, when.tm_mon + 1,
                when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
}

void DebugLog::write_banner(const char* kind) {
  if (!enabled_) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::FILE* file = open_file();
  if (!file) return;
  char line[kLineSize];
  format_banner_line(line, sizeof line, kind, local);
  std::fputs(kRule, file);
  std::fputs(line, file);
  std::fputs(kRule, file);
  std::fclose(file);
}

void DebugLog::write_start_banner() { write_banner("started"); }

void DebugLog::write_finish_banner() { write_banner("finished"); }
