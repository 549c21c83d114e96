// Linked into every libFuzzer executable: leak reports skip the outside
// libraries listed in tests/lsan.supp, so a fuzz target started by hand
// behaves as under CTest. LSAN_OPTIONS, when set, still adds to or overrides
// these defaults.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" TORVEX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
