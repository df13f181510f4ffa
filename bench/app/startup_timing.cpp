// Measures the game's start-up: the real program from its launch until the
// log says everything is loaded, resource loading in-process with and without
// a tune to decode, and the tune's decoding alone, so that the decoding's
// share of the start-up can be read off one run. Needs a display.
#include <allegro.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/resources.h"
#include "audio/mp3.h"
#include "audio/sound_bank.h"
#include "build_settings.h"
#include "ttf/ttf.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr double kLaunchTimeout = 30.0;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool run_command(const std::string& command) { return std::system(command.c_str()) == 0; }

// A scratch folder with the game's data file (as Data/bram.dat and
// Data/full.dat) and Data/notune.dat, whose tune entry has the tune's size
// but no frame header at its start, so loading it decodes nothing while
// every named picture still lies behind as many bytes.
std::string prepare_folder() {
  char pattern[] = "/tmp/bramwick-bench-XXXXXX";
  if (!mkdtemp(pattern)) return "";
  std::string folder = pattern;
  std::string data = folder + "/Data";
  std::string no_tune = folder + "/notune.mp3";
  bool made =
      run_command("mkdir -p '" + data + "' && cp '" BRAMWICK_DATA_FILE "' '" + data + "/full.dat'") &&
      run_command("cp '" + data + "/full.dat' '" + data + "/bram.dat'") &&
      run_command("cp '" BRAMWICK_ASSET_DIR "/theme.mp3' '" + no_tune +
                  "' && printf '\\000\\000\\000\\000' | dd of='" + no_tune + "' conv=notrunc status=none") &&
      run_command(std::string(BRAMWICK_MAKE_DATAFILE) + " " + kDataPassword + " '" + data +
                  "/notune.dat' '" BRAMWICK_ASSET_DIR "' --replace-entry 5 '" + no_tune + "' >/dev/null");
  return made ? folder : "";
}

// Seconds from launching the game (-debug -nosound) until its log holds the
// last start-up line; negative when it never came.
double launch_to_loaded(const std::string& folder) {
  std::string log = folder + "/Data/Debug.txt";
  std::remove(log.c_str());
  char game[] = BRAMWICK_GAME;
  char debug[] = "-debug";
  char nosound[] = "-nosound";
  char* argv[] = {game, debug, nosound, nullptr};
  Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, game, nullptr, nullptr, argv, environ) != 0) return -1;
  double loaded = -1;
  while (seconds_since(start) < kLaunchTimeout) {
    if (file_text(log).find("DATAFILE:All objects loaded OK!") != std::string::npos) {
      loaded = seconds_since(start);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return loaded;
}

// Median seconds of load_resources on `data_file` (copied to Data/bram.dat).
double load_seconds(const std::string& folder, const std::string& data_file) {
  if (data_file != "bram.dat")
    run_command("cp '" + folder + "/Data/" + data_file + "' '" + folder + "/Data/bram.dat'");
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    int result = load_resources();
    times.push_back(seconds_since(start));
    release_resources();
    if (result != 0) return -1;
  }
  return median(times);
}

// Median seconds of reading every byte of `path` through the packfile layer
// with the password, as the start-up's structure check does.
double packfile_seconds(const std::string& path) {
  packfile_password(kDataPassword);
  std::vector<double> times;
  std::vector<char> buffer(4096);
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    PACKFILE* file = pack_fopen(path.c_str(), F_READ_PACKED);
    if (!file) return -1;
    while (pack_fread(buffer.data(), static_cast<long>(buffer.size()), file) > 0) {
    }
    pack_fclose(file);
    times.push_back(seconds_since(start));
  }
  return median(times);
}

// Median seconds of reading `path` with Allegro's loader alone.
double datafile_seconds(const std::string& path) {
  packfile_password(kDataPassword);
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    DATAFILE* data = load_datafile(path.c_str());
    times.push_back(seconds_since(start));
    if (!data) return -1;
    unload_datafile(data);
  }
  return median(times);
}

// Median seconds of decoding the tune as start-up does it: a new clip, the
// whole clip into a sample. `frames` gets the sample's length.
double decode_seconds(const std::string& tune, unsigned long* frames) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    Mp3Clip* clip = mp3_create_clip(tune.data(), static_cast<int>(tune.size()));
    SAMPLE* sample = mp3_clip_to_sample(clip);
    times.push_back(seconds_since(start));
    mp3_destroy_clip(clip);
    if (!sample) return -1;
    *frames = sample->len;
    destroy_sample(sample);
  }
  return median(times);
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "startup_timing needs an X display (run it through tools/with-display).\n");
    return 2;
  }
  std::string folder = prepare_folder();
  if (folder.empty() || chdir(folder.c_str()) != 0) return 1;

  std::vector<double> launches;
  for (int round = 0; round < kRounds; ++round) launches.push_back(launch_to_loaded(folder));

  allegro_init();
  install_timer();
  set_color_depth(16);
  screen = create_bitmap(640, 480);  // load_resources clears it at the end
  ttf_init();
  sound_bank.set_enabled(0);  // the tune is still decoded, then dropped

  double with_tune = load_seconds(folder, "full.dat");
  double without_tune = load_seconds(folder, "notune.dat");
  double read_with_tune = datafile_seconds(folder + "/Data/full.dat");
  double read_without_tune = datafile_seconds(folder + "/Data/notune.dat");
  double pack_read = packfile_seconds(folder + "/Data/full.dat");
  unsigned long frames = 0;
  double decode = decode_seconds(file_text(BRAMWICK_ASSET_DIR "/theme.mp3"), &frames);
  run_command("rm -rf '" + folder + "'");

  std::printf("median of %d rounds\n", kRounds);
  std::printf("launch until loaded (-nosound)    %8.1f ms\n", 1000 * median(launches));
  std::printf("load_resources, with the tune     %8.1f ms\n", 1000 * with_tune);
  std::printf("load_resources, tune not decoded  %8.1f ms\n", 1000 * without_tune);
  std::printf("load_datafile, with / no tune      %8.1f / %.1f ms\n", 1000 * read_with_tune,
              1000 * read_without_tune);
  std::printf("every byte through the packfile   %8.1f ms\n", 1000 * pack_read);
  std::printf("the tune: new clip, to a sample   %8.1f ms (%lu frames, %.1f s of audio)\n", 1000 * decode,
              frames, frames / 44100.0);
  std::printf("decoding share of load_resources  %8.0f %% (by difference %.0f %%)\n",
              100 * decode / with_tune, 100 * (with_tune - without_tune) / with_tune);
  std::printf("decoding share of the launch      %8.0f %%\n", 100 * decode / median(launches));
  return with_tune > 0 && without_tune > 0 && decode > 0 && median(launches) > 0 ? 0 : 1;
}
END_OF_MAIN()
