// How much the text layer costs over FreeType doing the same work: a resize
// (which reloads every glyph of the face) against a plain load loop, and an
// anti-aliased line against rendering its glyphs into a byte buffer. The
// ratios are printed after the table, from this run's own figures.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ttf/ttf.h"

namespace {

const char* const kVeraPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const char* const kLine = "Bramwick high scores: 1234 pts";  // 30 characters
const int kLineSize = 30;

// Each iteration is one effective resize: the size alternates with its
// neighbour so that the "nothing changes" shortcut never applies.
void BM_LayerResize(benchmark::State& state) {
  TrueTypeFont* font = ttf_load_font(kVeraPath);
  int size = static_cast<int>(state.range(0));
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    ttf_set_font_size(font, 0, flip ? size : size + 1);
  }
  ttf_destroy_font(font);
}

void BM_FreeTypeLoadAllGlyphs(benchmark::State& state) {
  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  FT_New_Face(library, kVeraPath, 0, &face);
  FT_UInt size = static_cast<FT_UInt>(state.range(0));
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    FT_Set_Pixel_Sizes(face, 0, flip ? size : size + 1);
    for (FT_Long i = 0; i < face->num_glyphs; i++) {
      FT_Glyph glyph;
      FT_Load_Glyph(face, static_cast<FT_UInt>(i), FT_LOAD_NO_BITMAP);
      FT_Get_Glyph(face->glyph, &glyph);
      FT_Done_Glyph(glyph);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void BM_LayerDrawLineAntiAliased(benchmark::State& state) {
  TrueTypeFont* font = ttf_load_font(kVeraPath);
  ttf_set_font_size(font, 0, kLineSize);
  BITMAP* canvas = create_bitmap(1024, 64);
  clear_to_color(canvas, makecol(20, 40, 60));
  ttf_text_mode(-1);
  for (auto _ : state) {
    ttf_textout_aa(canvas, font, kLine, 0, 10, makecol(255, 205, 4));
  }
  destroy_bitmap(canvas);
  ttf_destroy_font(font);
}

// The same glyphs rasterised by FreeType from outlines loaded once, each
// image merged into a grey byte buffer with the line's layout.
void BM_FreeTypeRenderLineIntoBytes(benchmark::State& state) {
  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  FT_New_Face(library, kVeraPath, 0, &face);
  FT_Set_Pixel_Sizes(face, 0, kLineSize);
  std::vector<FT_Glyph> outlines;
  for (const char* c = kLine; *c; c++) {
    FT_Glyph glyph;
    FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<unsigned char>(*c)), FT_LOAD_NO_BITMAP);
    FT_Get_Glyph(face->glyph, &glyph);
    outlines.push_back(glyph);
  }
  const int width = 1024, height = 64;
  std::vector<unsigned char> buffer(static_cast<size_t>(width * height));
  for (auto _ : state) {
    int pen = 0;
    for (FT_Glyph outline : outlines) {
      FT_Glyph copy;
      FT_Glyph_Copy(outline, &copy);
      FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1);
      FT_BitmapGlyph image = reinterpret_cast<FT_BitmapGlyph>(copy);
      for (unsigned row = 0; row < image->bitmap.rows; row++) {
        int y = 10 + kLineSize - image->top + static_cast<int>(row);
        unsigned char* target = &buffer[static_cast<size_t>(y * width + pen + image->left)];
        const unsigned char* source = image->bitmap.buffer + row * static_cast<unsigned>(image->bitmap.pitch);
        for (unsigned x = 0; x < image->bitmap.width; x++) target[x] |= source[x];
      }
      pen += static_cast<int>(copy->advance.x >> 16);  // FT_Get_Glyph keeps 16.16
      FT_Done_Glyph(copy);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  for (FT_Glyph outline : outlines) FT_Done_Glyph(outline);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Each layer figure sits next to its reference so that both see the same
// load on the machine; the median of nine runs is kept.
benchmark::internal::Benchmark* in_medians(benchmark::internal::Benchmark* bench) {
  return bench->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

void register_benchmarks() {
  for (int size : {20, 30, 40, 80}) {
    in_medians(benchmark::RegisterBenchmark("BM_LayerResize", BM_LayerResize)->Arg(size));
    in_medians(benchmark::RegisterBenchmark("BM_FreeTypeLoadAllGlyphs", BM_FreeTypeLoadAllGlyphs)->Arg(size));
  }
  in_medians(benchmark::RegisterBenchmark("BM_LayerDrawLineAntiAliased", BM_LayerDrawLineAntiAliased));
  in_medians(benchmark::RegisterBenchmark("BM_FreeTypeRenderLineIntoBytes", BM_FreeTypeRenderLineIntoBytes));
}

// Prints the table as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        times_[name] = run.GetAdjustedCPUTime();
      }
    }
  }

  void print_ratios() const {
    std::printf("\nRatios of CPU time (layer / FreeType, same run):\n");
    for (int size : {20, 30, 40, 80}) {
      std::string arg = "/" + std::to_string(size);
      print_ratio(("resize at " + std::to_string(size) + " px").c_str(), "BM_LayerResize" + arg,
                  "BM_FreeTypeLoadAllGlyphs" + arg);
    }
    print_ratio("30-character anti-aliased line at 30 px", "BM_LayerDrawLineAntiAliased",
                "BM_FreeTypeRenderLineIntoBytes");
  }

 private:
  void print_ratio(const char* what, const std::string& layer, const std::string& reference) const {
    auto a = times_.find(layer);
    auto b = times_.find(reference);
    if (a == times_.end() || b == times_.end()) return;
    std::printf("  %-42s %8.2f\n", what, a->second / b->second);
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (allegro_init() != 0) {
    std::fprintf(stderr, "Allegro did not start (run through tools/with-display).\n");
    return 1;
  }
  set_color_depth(16);
  if (ttf_init() != 0) return 1;
  register_benchmarks();
  // The machine is shared: repetitions run in random order so that a busy
  // spell does not fall on one side of a comparison, and each runs long. Flags given on the
  // command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char long_runs[] = "--benchmark_min_time=0.5";
  args.insert(args.begin() + 1, {interleave, long_runs});
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  ttf_exit();
  return 0;
}
END_OF_MAIN()
