// Pads coming and going in a watched folder, without a real device: FIFOs
// named like event devices appear and go in a temporary folder, and the
// watch takes them, reads their records as keys and lets them go.
#include "platform/gamepad.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "diag/debug_log.h"
#include "platform/pad_keys.h"
#include "tests/support/temp_dir.h"

namespace {

const int kEnter = pad_key_code(PadKey::kEnter);
const int kEscape = pad_key_code(PadKey::kEscape);
const int kUp = pad_key_code(PadKey::kUp);

// Shared by all tests in this file, since collect is a plain function with no object to write to.
// PadFolder empties it before each test.
std::vector<int> keys_put;
void collect(int key) { keys_put.push_back(key); }

// Steady time, so a change of the system's date moves neither the deadline below nor the times
// handed to the watch.
long clock_ms() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Waits on the watch's descriptors and serves them, as the background thread
// does, at least once and then until `done` holds or two seconds have
// passed. The result of `done`.
bool serve_until(PadWatch& watch, const std::function<bool()>& done) {
  const long deadline = clock_ms() + 2000;
  // `done` is asked only after a round of fill, poll and serve, so a `done` that is true from the
  // start still gets exactly one round. The 50 ms limit on poll brings a quiet wait back to look
  // at the deadline.
  do {
    if (clock_ms() > deadline) return false;
    pollfd descriptors[16];
    const int count = watch.fill(descriptors, 16);
    poll(descriptors, count, 50);
    watch.serve(descriptors, count, InputContext::kMenu, clock_ms());
  } while (!done());
  return true;
}

// The record is zeroed first, so its time is zero. The ASSERT leaves only this helper when it
// fails; the calling test goes on with the failure noted.
void write_event(int fd, int type, int code, int value) {
  input_event event{};
  event.type = static_cast<unsigned short>(type);
  event.code = static_cast<unsigned short>(code);
  event.value = value;
  ASSERT_EQ(write(fd, &event, sizeof event), static_cast<ssize_t>(sizeof event));
}

class PadFolder : public ::testing::Test {
 protected:
  void SetUp() override { keys_put.clear(); }
  std::string at(const char* name) const { return folder.path() + "/" + name; }
  void make_fifo(const char* name) const { ASSERT_EQ(mkfifo(at(name).c_str(), 0600), 0); }
  std::vector<std::string> names(std::initializer_list<const char*> files) const {
    std::vector<std::string> paths;
    for (const char* file : files) paths.push_back(at(file));
    return paths;
  }

  // Declared before the watch, so it is destroyed after it: the watch lets go of its descriptors
  // while the folder still stands.
  TempWorkDir folder;
  PadWatch watch{collect};
};

TEST_F(PadFolder, ThePadsAlreadyThereAreTakenAndNothingElse) {
  make_fifo("event0");
  make_fifo("mouse0");  // not an event device
  // The name fits an event device but the file is a plain one, so the name alone must not be
  // enough. With mouse0, a FIFO under the wrong name, each half of the test for a pad is tried by
  // itself.
  std::ofstream(at("event1")) << "a plain file is no pad";
  ASSERT_TRUE(watch.watch_folder(folder.path().c_str()));
  // No round of serve_until comes before this: watch_folder itself takes what is already there.
  EXPECT_EQ(watch.pad_names(), names({"event0"}));
}

TEST_F(PadFolder, APadThatAppearsIsTakenAndItsRecordsAreKeys) {
  ASSERT_TRUE(watch.watch_folder(folder.path().c_str()));
  EXPECT_TRUE(watch.pad_names().empty());
  make_fifo("event3");
  ASSERT_TRUE(serve_until(watch, [&] { return !watch.pad_names().empty(); }));
  EXPECT_EQ(watch.pad_names(), names({"event3"}));

  // Opening a FIFO for writing with O_NONBLOCK fails when nobody has it open for reading, so a
  // good descriptor also proves that the watch holds the other end.
  const int pad = open(at("event3").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(pad, 0);
  // A press, a sync and a release. Only the press may give a key, which is why the list at the end
  // holds a single kEnter.
  write_event(pad, EV_KEY, BTN_SOUTH, 1);
  write_event(pad, EV_SYN, SYN_REPORT, 0);
  write_event(pad, EV_KEY, BTN_SOUTH, 0);
  ASSERT_TRUE(serve_until(watch, [] { return !keys_put.empty(); }));
  // A record in two parts is one record.
  input_event up{};
  up.type = EV_ABS;
  up.code = ABS_HAT0Y;
  up.value = -1;
  const char* bytes = reinterpret_cast<const char*>(&up);
  // With the 24-byte record of 64-bit Linux, these 10 bytes end inside the time stamp, before
  // type, code and value, and 14 are left for the second write. The watch has to keep the part
  // until the rest arrives.
  ASSERT_EQ(write(pad, bytes, 10), 10);
  ASSERT_TRUE(serve_until(watch, [] { return true; }));  // the first part read alone
  ASSERT_EQ(write(pad, bytes + 10, sizeof up - 10), static_cast<ssize_t>(sizeof up - 10));
  // A whole record right behind the split one: had the watch dropped or miscounted the first 10
  // bytes, this one would be read out of step and no kEscape would come.
  write_event(pad, EV_KEY, BTN_EAST, 1);
  ASSERT_TRUE(serve_until(watch, [] { return keys_put.size() >= 3; }));
  EXPECT_EQ(keys_put, (std::vector<int>{kEnter, kUp, kEscape}));
  close(pad);
}

TEST_F(PadFolder, APadThatGoesIsLetGo) {
  make_fifo("event0");
  make_fifo("event1");
  ASSERT_TRUE(watch.watch_folder(folder.path().c_str()));
  ASSERT_EQ(watch.pad_names().size(), 2u);
  // Removing the name does not close the descriptor the watch has open, and no writer ever opened
  // this FIFO, so the news has to come from the folder and not from the pad's own reads.
  ASSERT_EQ(unlink(at("event0").c_str()), 0);
  ASSERT_TRUE(serve_until(watch, [&] { return watch.pad_names().size() == 1; }));
  EXPECT_EQ(watch.pad_names(), names({"event1"}));
  // Back again: taken again.
  make_fifo("event0");
  // Only the number is compared: two again means that the name let go earlier does not stop the
  // same name from being taken anew.
  ASSERT_TRUE(serve_until(watch, [&] { return watch.pad_names().size() == 2; }));
}

TEST_F(PadFolder, APadWhoseEventsEndIsLetGo) {
  make_fifo("event2");
  ASSERT_TRUE(watch.watch_folder(folder.path().c_str()));
  const int pad = open(at("event2").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(pad, 0);
  write_event(pad, EV_KEY, BTN_SOUTH, 1);
  close(pad);  // as an unplugged device's reads end
  // The FIFO keeps its name in the folder, so only the end of its reads can remove it from the
  // list. The record written before the close is still in the pipe and is read ahead of that end.
  ASSERT_TRUE(serve_until(watch, [&] { return watch.pad_names().empty(); }));
  EXPECT_EQ(keys_put, std::vector<int>{kEnter});  // what came before the end still counts
}

TEST_F(PadFolder, AQuietPadLeavesTheWaitAsleep) {
  make_fifo("event0");
  ASSERT_TRUE(watch.watch_folder(folder.path().c_str()));
  // The writing end stays open and silent until after the checks. Closing it earlier would raise a
  // hang-up on the pad's descriptor and wake the poll.
  const int pad = open(at("event0").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(pad, 0);
  pollfd descriptors[4];
  const int count = watch.fill(descriptors, 4);
  EXPECT_EQ(count, 2);  // the folder and the pad
  // Zero means that the full 200 ms went by with neither descriptor ready.
  EXPECT_EQ(poll(descriptors, count, 200), 0);
  // -1 stands for no timer, the value poll takes as a wait without limit; with no button or
  // direction held there is nothing to repeat.
  EXPECT_EQ(watch.due_in_ms(InputContext::kMenu, clock_ms()), -1);
  close(pad);
}

TEST_F(PadFolder, EachPadTakenOrLetGoIsOneLogLine) {
  // Switched on before watch_folder, because a pad already in the folder is taken, and its line
  // written, during that call.
  debug_log.set_enabled(1);
  make_fifo("event4");
  ASSERT_TRUE(watch.watch_folder(folder.path().c_str()));
  ASSERT_EQ(unlink(at("event4").c_str()), 0);
  ASSERT_TRUE(serve_until(watch, [&] { return watch.pad_names().empty(); }));
  debug_log.set_enabled(0);
  const std::string log = folder.read("Data/Debug.txt");
  const std::string pad = at("event4");
  EXPECT_NE(log.find("INPUT:Gamepad connected: " + pad + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("INPUT:Gamepad disconnected: " + pad + "\n"), std::string::npos) << log;
}

// The name does not begin with "event" and no folder is watched, so a pad given by its path is not
// held to the folder's naming rule. The missing path fails and adds nothing to the list.
TEST_F(PadFolder, ANamedPadIsReadBesideTheFolder) {
  make_fifo("named");
  EXPECT_TRUE(watch.open_named(at("named").c_str()));
  EXPECT_FALSE(watch.open_named(at("missing").c_str()));
  EXPECT_EQ(watch.pad_names(), names({"named"}));
}

TEST(PadDescriptor, IsAPadOnlyWithTheSouthButtonOrAsAFifo) {
  TempWorkDir folder;
  const std::string fifo = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(folder.path() + "/plain") << "x";
  struct Case {
    std::string path;
    bool pad;
  };
  // /dev/null is a character device without buttons: being a device is not enough to count as a
  // pad.
  for (const Case& c : {Case{fifo, true}, Case{folder.path() + "/plain", false}, Case{"/dev/null", false}}) {
    // Without O_NONBLOCK, opening the FIFO for reading would block here until someone opened it
    // for writing.
    const int fd = open(c.path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << c.path;
    EXPECT_EQ(pad_descriptor_is_pad(fd), c.pad) << c.path;
    close(fd);
  }
}

}  // namespace
