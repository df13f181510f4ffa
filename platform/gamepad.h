// The gamepads: event devices read as they come and go, their events turned
// into keys (platform/pad_mapping) and put into the library's key buffer, so
// that every screen takes them as it takes the keyboard's. A folder of event
// devices is watched through inotify (a pad plugged in is announced, never
// looked for), and one more device or FIFO may be named. The game reads
// them on its background thread, which waits on their descriptors with the
// X connection: a pad that sends nothing costs no pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/input_context.h"

struct pollfd;

// Where a watch's keys go; the game's is pad_key_put.
using PadKeySink = void (*)(int key);

// The pads of one watched folder and the ones named, with the state of
// each. Not thread-safe: one thread calls it (the game's background one).
class PadWatch {
 public:
  explicit PadWatch(PadKeySink sink);
  ~PadWatch();
  PadWatch(const PadWatch&) = delete;
  PadWatch& operator=(const PadWatch&) = delete;

  // Watches `folder` for event devices ("event*") that appear, change their
  // permissions or go, and opens the pads already there. False, and no pad
  // from it, when the folder cannot be watched.
  bool watch_folder(const char* folder);

  // Opens `path` as one more pad with the standard layout: an event device
  // (taken only when it is a pad) or a FIFO carrying input_event records.
  // False when it cannot be opened or is no pad.
  bool open_named(const char* path);

  // The descriptors to wait on for reading, put into `into` (at most
  // `room`); returns how many.
  int fill(pollfd* into, int room) const;

  // After a wait on what fill gave: reads every pad and the folder's news,
  // turns events into keys on a screen of `context` at `now_ms` (repeats of
  // a held direction too) and lets go of pads that are gone, with a log line
  // for each pad taken or let go.
  void serve(const pollfd* descriptors, int count, InputContext context, long now_ms);

  // Milliseconds until serve has a repeat to give, -1 when none is coming.
  long due_in_ms(InputContext context, long now_ms) const;

  // The names of the pads held now, in the order they were taken.
  std::vector<std::string> pad_names() const;

  // Lets go of every pad and of the folder.
  void close_all();

 private:
  struct Pad;
  void take_pad(const std::string& path);
  void let_go(size_t index);
  void read_folder_news();
  bool read_pad(Pad& pad, InputContext context, long now_ms, std::vector<int>* keys);
  static bool reported(const pollfd* descriptors, int count, int fd);
  bool holds(const std::string& path) const;

  PadKeySink sink_;
  std::string folder_;
  int notify_fd_ = -1;
  std::vector<std::unique_ptr<Pad>> pads_;
};

// A device is a pad when it reports the standard layout's south button
// (BTN_SOUTH, which BTN_GAMEPAD is too). A FIFO counts as a pad.
bool pad_descriptor_is_pad(int fd);

// The game's pads: the folder (/dev/input) watched and `named` (the
// BRAMWICK_GAMEPAD path; null for none) opened, read on the game's
// background thread. Call after install_keyboard, once the background
// thread is known. When the library runs its own thread, no pad is read and
// a log line says so.
void gamepad_start(const char* folder, const char* named);

// Stops reading the pads and lets them go.
void gamepad_stop();
