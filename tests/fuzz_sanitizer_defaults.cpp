// Linked into every libFuzzer executable: leak reports skip the outside
// libraries listed in tests/lsan.supp, so a fuzz target started by hand
// behaves as under CTest. LSAN_OPTIONS, when set, still adds to or overrides
// these defaults.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" TORVEX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// Allocation stacks are walked by frame pointers, as this project's code is
// built with them: the full walk at every allocation was most of a target's
// time (the storage target: about 70 runs/s with it, 3,600 without). A
// target that reaches libvorbisfile walks them in full
// (TORVEX_FUZZ_FULL_UNWIND): the fast walk stops inside libvorbis, built
// without frame pointers, and a leak of libvorbisfile's would then show no
// frame its suppression names. ASAN_OPTIONS, when
// set, still adds to or overrides this.
extern "C" const char* __asan_default_options() {
#ifdef TORVEX_FUZZ_FULL_UNWIND
  return "fast_unwind_on_malloc=0";
#else
  return "fast_unwind_on_malloc=1";
#endif
}
