// Pictures of an X window with its alpha channel, for checking by eye and by number that the
// mascot looks the same after a change to how it is drawn, and that the window stays
// see-through outside it.
//
//   window_shot shot <window id> <out.png>    the window's own pixels, alpha included
//   window_shot compare <a.png> <b.png>...    for each b, the a it is closest to: the largest
//                                             channel difference and how many pixels differ
//   window_shot opaque <shot.png>             the box around the pixels that are not fully
//                                             see-through, and how many there are
//
// Built by bench/pose_shots.sh with the toolkit's own pkg-config flags.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Diff {
  int max = 255;
  long pixels = -1;
};

Diff difference(GdkPixbuf* a, GdkPixbuf* b) {
  Diff d;
  int w = gdk_pixbuf_get_width(a);
  int h = gdk_pixbuf_get_height(a);
  if (w != gdk_pixbuf_get_width(b) || h != gdk_pixbuf_get_height(b) ||
      !gdk_pixbuf_get_has_alpha(a) || !gdk_pixbuf_get_has_alpha(b))
    return d;
  d.max = 0;
  d.pixels = 0;
  for (int y = 0; y < h; ++y) {
    const guchar* pa = gdk_pixbuf_get_pixels(a) + y * gdk_pixbuf_get_rowstride(a);
    const guchar* pb = gdk_pixbuf_get_pixels(b) + y * gdk_pixbuf_get_rowstride(b);
    for (int x = 0; x < w; ++x) {
      int m = 0;
      for (int c = 0; c < 4; ++c)
        m = std::max(m, std::abs(int(pa[x * 4 + c]) - int(pb[x * 4 + c])));
      d.max = std::max(d.max, m);
      d.pixels += m > 0;
    }
  }
  return d;
}

GdkPixbuf* load(const char* path) {
  GdkPixbuf* p = gdk_pixbuf_new_from_file(path, nullptr);
  if (!p)
    std::fprintf(stderr, "window_shot: cannot read %s\n", path);
  return p;
}

int shot(const char* id, const char* out) {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* window =
      gdk_x11_window_foreign_new_for_display(display, Window(std::strtoul(id, nullptr, 0)));
  if (!window) {
    std::fprintf(stderr, "window_shot: no window %s\n", id);
    return 1;
  }
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
  if (!pixels || !gdk_pixbuf_save(pixels, out, "png", nullptr, nullptr)) {
    std::fprintf(stderr, "window_shot: cannot capture %s\n", id);
    return 1;
  }
  std::printf("%s %dx%d alpha=%d\n", out, gdk_pixbuf_get_width(pixels),
              gdk_pixbuf_get_height(pixels), gdk_pixbuf_get_has_alpha(pixels));
  return 0;
}

int opaque(const char* path) {
  GdkPixbuf* p = load(path);
  if (!p || !gdk_pixbuf_get_has_alpha(p))
    return 1;
  int w = gdk_pixbuf_get_width(p);
  int h = gdk_pixbuf_get_height(p);
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  long n = 0;
  for (int y = 0; y < h; ++y) {
    const guchar* row = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p);
    for (int x = 0; x < w; ++x) {
      if (row[x * 4 + 3] == 0)
        continue;
      ++n;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  std::printf("%s: %dx%d, %ld pixels not see-through, within x %d..%d y %d..%d\n", path, w, h, n,
              x0, x1, y0, y1);
  return 0;
}

int compare(int count, char** paths) {
  std::vector<GdkPixbuf*> before;
  std::vector<GdkPixbuf*> after;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(paths[i], "--") == 0) {
      for (int j = i + 1; j < count; ++j)
        if (GdkPixbuf* p = load(paths[j]))
          after.push_back(p);
      break;
    }
    if (GdkPixbuf* p = load(paths[i]))
      before.push_back(p);
  }
  for (std::size_t j = 0; j < after.size(); ++j) {
    Diff best;
    for (GdkPixbuf* b : before) {
      Diff d = difference(b, after[j]);
      if (d.pixels >= 0 &&
          (best.pixels < 0 || d.max < best.max || (d.max == best.max && d.pixels < best.pixels)))
        best = d;
    }
    std::printf("after %zu: closest before differs by at most %d in a channel, in %ld pixels\n", j,
                best.max, best.pixels);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "shot") == 0) {
    gdk_init(&argc, &argv);
    return shot(argv[2], argv[3]);
  }
  if (argc == 3 && std::strcmp(argv[1], "opaque") == 0)
    return opaque(argv[2]);
  if (argc > 3 && std::strcmp(argv[1], "compare") == 0)
    return compare(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: window_shot shot <id> <out.png> | opaque <png> | compare <a.png>... -- "
               "<b.png>...\n");
  return 2;
}
