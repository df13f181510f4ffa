// How long the start-up decoding of the theme takes: mp3_clip_to_sample on a
// 30 s, 128 kbit/s stereo tune, against libmpg123 decoding the same bytes
// into one buffer on its own (fed at once, no per-frame work). The ratio of
// the two is the layer's overhead. Pass another MP3 file as the first
// argument to measure that instead.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/mp3.h"

namespace {

std::vector<unsigned char> tune;

void BM_Mp3ClipToSample(benchmark::State& state) {
  for (auto _ : state) {
    Mp3Clip* clip = mp3_create_clip(tune.data(), static_cast<int>(tune.size()));
    SAMPLE* sample = mp3_clip_to_sample(clip);
    if (sample == nullptr) state.SkipWithError("no sample");
    benchmark::DoNotOptimize(sample);
    destroy_sample(sample);
    mp3_destroy_clip(clip);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tune.size()));
}
BENCHMARK(BM_Mp3ClipToSample)->Unit(benchmark::kMillisecond);

// The same output from the library alone: one handle, all bytes fed at
// once, every frame's PCM copied into one buffer allocated up front.
void BM_Mpg123Direct(benchmark::State& state) {
  std::vector<unsigned char> pcm;
  pcm.reserve(tune.size() * 16);  // room for more than 11:1 expansion
  for (auto _ : state) {
    pcm.clear();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, 2, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    mpg123_feed(handle, tune.data(), tune.size());
    for (;;) {
      off_t frame = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      const int result = mpg123_decode_frame(handle, &frame, &audio, &bytes);
      if (result == MPG123_NEW_FORMAT) continue;
      if (result != MPG123_OK) break;
      pcm.insert(pcm.end(), audio, audio + bytes);
    }
    mpg123_delete(handle);
    benchmark::DoNotOptimize(pcm.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tune.size()));
  state.counters["pcm_bytes"] = static_cast<double>(pcm.size());
}
BENCHMARK(BM_Mpg123Direct)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* path = argc > 1 ? argv[1] : BRAMWICK_MP3_TUNE;
  std::ifstream in(path, std::ios::binary);
  tune.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (tune.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  // create_sample needs the library; a display is not touched.
  if (allegro_init() != 0) return 1;
  mpg123_init();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
END_OF_MAIN()
