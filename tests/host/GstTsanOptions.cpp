// ThreadSanitizer defaults for the test programs that run GStreamer pipelines.
//
// GLib's type system takes its own read-write lock recursively while GStreamer creates
// elements; TSan's deadlock detector aborts on that with an internal CHECK failure, inside
// the system library, before any of our code is involved. Race detection stays on; only the
// lock-order detector is off in these programs. The environment's TSAN_OPTIONS still apply
// on top of this.
extern "C" const char* __tsan_default_options() {
    return "detect_deadlocks=0";
}
