// Linked into every libFuzzer executable: leak reports skip the outside
// libraries listed in tests/lsan.supp, so a fuzz target started by hand
// behaves as under CTest. LSAN_OPTIONS, when set, still adds to or overrides
// these defaults.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" TORVEX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// Allocation stacks are walked in full: the fast unwinder stops inside
// outside libraries built without frame pointers (libvorbis under
// libvorbisfile), so a leak of theirs would show no frame a suppression
// names. A target that reaches only this project's code, built with frame
// pointers, takes the fast unwinder (TORVEX_FUZZ_FAST_UNWIND): the full walk
// at every allocation was most of its time. ASAN_OPTIONS, when set, still
// adds to or overrides this.
extern "C" const char* __asan_default_options() {
#ifdef TORVEX_FUZZ_FAST_UNWIND
  return "fast_unwind_on_malloc=1";
#else
  return "fast_unwind_on_malloc=0";
#endif
}
