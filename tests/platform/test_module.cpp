// A small run-time library for the module loader tests.
extern "C" {

__attribute__((visibility("default"))) int TorvexTestModAdd(int a, int b) { return a + b; }

// Counts calls, so two handles can be shown to reach one loaded instance.
__attribute__((visibility("default"))) int TorvexTestModNextCount() {
  static int s_count = 0;
  return ++s_count;
}

}
