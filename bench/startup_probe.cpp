// startup_probe: how long a program takes to show its window on an X display.
//
//   startup_probe PROGRAM [ARGUMENT...]
//
// Starts PROGRAM on the display that DISPLAY names and prints three figures in
// milliseconds from the start: when its first top-level window was mapped,
// and when the first pixels were drawn into that window (the window as the
// user first sees it); then it ends the program and prints the processor
// time it used, user and system, which the machine's load disturbs less. Meant for a bare X server
// (Xvfb) without a window manager, where top-level windows are the root's
// own children and nothing else draws into them.
//
// Exit status: 0 with the figures printed, 1 when the program could not be
// started, ended early, or showed no window in time.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

extern char** environ;

namespace {

// Longest wait for a window: far beyond any start-up, short enough that a
// hung program does not stall the benchmark.
constexpr int kTimeoutMs = 20000;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct TFree {
  void operator()(void* p) const { std::free(p); }
};

int Fail(const char* what, pid_t child) {
  std::fprintf(stderr, "startup_probe: %s\n", what);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_probe PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) return Fail("cannot connect to the display DISPLAY names", 0);
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
  if (damage == nullptr || damage->present == 0) return Fail("the display has no DAMAGE extension", 0);
  std::unique_ptr<xcb_damage_query_version_reply_t, TFree> version(
      xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
  if (!version) return Fail("cannot start the DAMAGE extension", 0);

  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // A round trip, so that the server watches the root before the program starts.
  std::unique_ptr<xcb_generic_error_t, TFree> watchError(
      xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
  if (watchError) return Fail("cannot watch the root window", 0);

  const double started = NowMs();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return Fail("cannot start the program", 0);

  // Every top-level window the program creates is watched for drawing from
  // its creation on, so that no early frame is missed; only a mapped one counts.
  std::set<xcb_window_t> watched;
  std::set<xcb_window_t> mapped;
  double mappedAt = -1;
  double drawnAt = -1;
  pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
  while (drawnAt < 0) {
    xcb_generic_event_t* raw = xcb_poll_for_event(connection);
    if (raw == nullptr) {
      if (xcb_connection_has_error(connection) != 0) return Fail("lost the display", child);
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) return Fail("the program ended before it showed a window", 0);
      const int left = kTimeoutMs - static_cast<int>(NowMs() - started);
      if (left <= 0) return Fail("the program showed no window in time", child);
      poll(&display, 1, left < 50 ? left : 50);
      continue;
    }
    std::unique_ptr<xcb_generic_event_t, TFree> event(raw);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(raw);
      if (created->parent == root && created->override_redirect == 0) {
        // An input-only window refuses the watch; the error is dropped.
        xcb_damage_create(connection, xcb_generate_id(connection), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection);
        watched.insert(created->window);
      }
    } else if (type == XCB_MAP_NOTIFY) {
      const auto* shown = reinterpret_cast<const xcb_map_notify_event_t*>(raw);
      if (shown->event == root && watched.count(shown->window) != 0) {
        mapped.insert(shown->window);
        if (mappedAt < 0) mappedAt = NowMs() - started;
      }
    } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
      const auto* drawn = reinterpret_cast<const xcb_damage_notify_event_t*>(raw);
      if (mapped.count(drawn->drawable) != 0) drawnAt = NowMs() - started;
    }
  }
  kill(child, SIGTERM);
  int status = 0;
  rusage used{};
  wait4(child, &status, 0, &used);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  std::printf("%.1f %.1f %.1f\n", mappedAt, drawnAt, ms(used.ru_utime) + ms(used.ru_stime));
  xcb_disconnect(connection);
  return 0;
}
