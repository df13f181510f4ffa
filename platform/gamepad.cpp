/*
 * Turns the events of gamepad devices into the game's keys. A PadWatch holds the open pads and an
 * inotify descriptor: fill offers them for a wait, serve reads those that reported, and each pad's
 * mapper adds keys to a list that goes to the sink at the end. Pads join through take_pad, whether
 * found in the folder, announced by inotify or named, and leave through let_go. The background
 * thread reaches the one shared watch, game_pads, through three functions registered by
 * gamepad_start.
 */
#include "platform/gamepad.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "diag/debug_log.h"
#include "platform/background_thread.h"
#include "platform/monotonic_clock.h"
#include "platform/pad_keys.h"
#include "platform/pad_mapping.h"

namespace {

constexpr const char kEventPrefix[] = "event";
constexpr int kNameBytes = 128;
constexpr int kEventsPerRead = 64;
constexpr uint32_t kFolderNews = IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
// A changed attribute counts as an arrival, since a device may appear before its permissions let
// it be opened. Repeated news of a held pad is dropped by take_pad.
constexpr uint32_t kComes = IN_CREATE | IN_ATTRIB | IN_MOVED_TO;
constexpr uint32_t kGoes = IN_DELETE | IN_MOVED_FROM;

bool is_event_device_name(const char* name) {
  return std::strncmp(name, kEventPrefix, sizeof kEventPrefix - 1) == 0;
}

// Bit 10, for example, is bit 2 of byte 1.
bool bit_set(const unsigned char* bits, int bit) { return (bits[bit / CHAR_BIT] >> (bit % CHAR_BIT)) & 1; }

std::string device_name(int fd, const std::string& path) {
  char name[kNameBytes] = {};
  // The byte held back from the call keeps the name zero-terminated. A FIFO has no device name, so
  // its path stands in.
  if (ioctl(fd, EVIOCGNAME(sizeof name - 1), name) > 0 && name[0] != '\0') return name;
  return path;
}

void log_pad(const char* what, const std::string& name) {
  std::string line = std::string("INPUT:Gamepad ") + what + ": " + name;
  debug_log.write_line(line.c_str(), -1);
}

}  // namespace

// Dropping a Pad does not close its descriptor; let_go and close_all do that first.
struct PadWatch::Pad {
  int fd = -1;
  std::string path;
  std::string name;
  PadMapper mapper;
  unsigned char partial[sizeof(input_event)] = {};  // a FIFO may hand over part of a record
  // Less than one whole record between reads, so the rest fits in `partial`.
  size_t partial_bytes = 0;
};

bool pad_descriptor_is_pad(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  if (S_ISFIFO(status.st_mode)) return true;
  if (!S_ISCHR(status.st_mode)) return false;
  // KEY_MAX is the highest bit number, not a count, so its byte needs the extra one.
  unsigned char keys[KEY_MAX / CHAR_BIT + 1] = {};
  if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
  return bit_set(keys, BTN_SOUTH);
}

PadWatch::PadWatch(PadKeySink sink) : sink_(sink) {}

PadWatch::~PadWatch() { close_all(); }

// One folder per watch: a second call returns false and changes nothing. A failed
// inotify_add_watch resets the descriptor, so the call can be tried again.
bool PadWatch::watch_folder(const char* folder) {
  if (notify_fd_ >= 0) return false;
  notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_fd_ < 0) return false;
  if (inotify_add_watch(notify_fd_, folder, kFolderNews) < 0) {
    close(notify_fd_);
    notify_fd_ = -1;
    return false;
  }
  folder_ = folder;
  // Watched before the look, so that a pad arriving meanwhile is not missed.
  if (DIR* entries = opendir(folder)) {
    while (const dirent* entry = readdir(entries)) {
      // A pad that arrives during this look may also be in the inotify queue; holds() keeps it
      // from being opened twice.
      if (is_event_device_name(entry->d_name)) take_pad(folder_ + "/" + entry->d_name);
    }
    closedir(entries);
  }
  return true;
}

bool PadWatch::open_named(const char* path) {
  const size_t before = pads_.size();
  take_pad(path);
  // False also for a path already held, as nothing is added then.
  return pads_.size() > before;
}

bool PadWatch::holds(const std::string& path) const {
  for (const auto& pad : pads_)
    if (pad->path == path) return true;
  return false;
}

void PadWatch::take_pad(const std::string& path) {
  if (holds(path)) return;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer, and read_pad could not drain a pad
  // until EAGAIN.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // not allowed yet: its permissions may follow (IN_ATTRIB)
  if (!pad_descriptor_is_pad(fd)) {
    close(fd);
    return;
  }
  auto pad = std::make_unique<Pad>();
  pad->fd = fd;
  pad->path = path;
  pad->name = device_name(fd, path);
  for (int axis : {ABS_X, ABS_Y}) {
    input_absinfo range{};
    // Where the query fails, as on a FIFO, the mapper keeps the range it was made with.
    if (ioctl(fd, EVIOCGABS(axis), &range) == 0)
      pad->mapper.set_axis_range(axis, range.minimum, range.maximum);
  }
  log_pad("connected", pad->name);
  pads_.push_back(std::move(pad));
}

void PadWatch::let_go(size_t index) {
  log_pad("disconnected", pads_[index]->name);
  close(pads_[index]->fd);
  pads_.erase(pads_.begin() + static_cast<long>(index));
}

int PadWatch::fill(pollfd* into, int room) const {
  int count = 0;
  // The folder's descriptor comes first, so pads cannot crowd it out when room is short.
  if (notify_fd_ >= 0 && count < room) into[count++] = {notify_fd_, POLLIN, 0};
  for (const auto& pad : pads_) {
    if (count < room) into[count++] = {pad->fd, POLLIN, 0};
  }
  return count;
}

void PadWatch::read_folder_news() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(notify_fd_, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* news = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length with their name. Stepping on before the checks lets `continue` move
      // to the next one.
      at += static_cast<ssize_t>(sizeof(inotify_event) + news->len);
      if (news->len == 0 || !is_event_device_name(news->name)) continue;
      const std::string path = folder_ + "/" + news->name;
      if (news->mask & kComes) take_pad(path);
      if (news->mask & kGoes) {
        for (size_t index = 0; index < pads_.size(); ++index) {
          if (pads_[index]->path != path) continue;
          let_go(index);
          // A path is held at most once, and let_go has shifted the later indexes.
          break;
        }
      }
    }
  }
}

// False once the pad is gone: unplugged (ENODEV), or a FIFO whose writer left.
// Only a pad the wait reported is read: a FIFO that never had a writer reads
// as ended, yet waits quietly for one.
bool PadWatch::read_pad(Pad& pad, InputContext context, long now_ms, std::vector<int>* keys) {
  unsigned char buffer[kEventsPerRead * sizeof(input_event)];
  for (;;) {
    std::memcpy(buffer, pad.partial, pad.partial_bytes);
    const ssize_t got = read(pad.fd, buffer + pad.partial_bytes, sizeof buffer - pad.partial_bytes);
    // EAGAIN means the pad is drained; after EINTR the rest waits for the next round. Any partial
    // record is already stored.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (got <= 0) return false;
    const size_t bytes = pad.partial_bytes + static_cast<size_t>(got);
    size_t at = 0;
    for (; at + sizeof(input_event) <= bytes; at += sizeof(input_event)) {
      input_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      pad.mapper.take_event(event.type, event.code, event.value, context, now_ms, keys);
    }
    // With 24-byte records, 10 bytes kept and 50 read make 60: two records are taken and 12 bytes
    // kept.
    pad.partial_bytes = bytes - at;
    std::memcpy(pad.partial, buffer + at, pad.partial_bytes);
  }
}

// Matches by descriptor, not position, since pads may have left since fill. Hang-ups and errors
// count too, so that read_pad gets to see the end.
bool PadWatch::reported(const pollfd* descriptors, int count, int fd) {
  for (int at = 0; at < count; ++at)
    if (descriptors[at].fd == fd && descriptors[at].revents != 0) return true;
  return false;
}

void PadWatch::serve(const pollfd* descriptors, int count, InputContext context, long now_ms) {
  std::vector<int> keys;
  // The index moves on only past a pad that stays, because let_go puts the next one in its place.
  for (size_t index = 0; index < pads_.size();) {
    Pad& pad = *pads_[index];
    if (reported(descriptors, count, pad.fd) && !read_pad(pad, context, now_ms, &keys)) {
      let_go(index);
      continue;
    }
    // Runs for pads without input too, so that keys due by time alone still come.
    pad.mapper.take_time(context, now_ms, &keys);
    ++index;
  }
  // After the pads: a pad that came just now was in no wait yet.
  if (notify_fd_ >= 0 && reported(descriptors, count, notify_fd_)) read_folder_news();
  // Includes the keys a pad gave just before it was lost in this round.
  for (int key : keys) sink_(key);
}

long PadWatch::due_in_ms(InputContext context, long now_ms) const {
  // -1 stands for nothing due: pads answering -1, 120 and 40 give 40.
  long soonest = -1;
  for (const auto& pad : pads_) {
    const long due = pad->mapper.due_in_ms(context, now_ms);
    if (due >= 0 && (soonest < 0 || due < soonest)) soonest = due;
  }
  return soonest;
}

std::vector<std::string> PadWatch::pad_names() const {
  std::vector<std::string> names;
  for (const auto& pad : pads_) names.push_back(pad->name);
  return names;
}

void PadWatch::close_all() {
  for (const auto& pad : pads_) close(pad->fd);
  pads_.clear();
  if (notify_fd_ >= 0) close(notify_fd_);
  notify_fd_ = -1;
}

// ---- The game's pads, on the background thread ----

namespace {

// Set before the reader is added and reset after it is removed, so the functions below use it
// without a null check.
std::unique_ptr<PadWatch> game_pads;

int fill_game_pads(pollfd* into, int room) { return game_pads->fill(into, room); }

void serve_game_pads(const pollfd* descriptors, int count) {
  game_pads->serve(descriptors, count, input_context(), static_cast<long>(monotonic_ms()));
}

int game_pads_due_in_ms() {
  const long due = game_pads->due_in_ms(input_context(), static_cast<long>(monotonic_ms()));
  // A long may exceed an int, so long waits are capped; -1 passes through unchanged.
  return due > INT_MAX ? INT_MAX : static_cast<int>(due);
}

constexpr BackgroundReader kGamePadReader{fill_game_pads, serve_game_pads, game_pads_due_in_ms};

}  // namespace

// Does nothing while a watch already exists. `named` may be null or empty, and its pad is read
// along with the folder's.
void gamepad_start(const char* folder, const char* named) {
  if (game_pads) return;
  if (!background_thread_in_use()) {
    debug_log.write_line("INPUT:Gamepads are not read: the library's own background thread runs", -1);
    return;
  }
  game_pads = std::make_unique<PadWatch>(pad_key_put);
  // A folder that cannot be watched (none in a container) only means no pad
  // is plugged in; a named one that cannot be opened is said.
  game_pads->watch_folder(folder);
  if (named && *named && !game_pads->open_named(named)) {
    std::string line = std::string("INPUT:Gamepad not opened: ") + named;
    debug_log.write_line(line.c_str(), -1);
  }
  background_thread_add_reader(kGamePadReader);
}

void gamepad_stop() {
  if (!game_pads) return;
  background_thread_remove_reader(kGamePadReader);
  game_pads.reset();
}
