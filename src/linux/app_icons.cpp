#include "linux/app_icons.h"

namespace zimo::linux_shell {

std::expected<GObjectPtr<GdkPixbuf>, std::string> decode_picture(
    std::span<const unsigned char> png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader)
    return std::unexpected(std::string("no PNG decoder"));
  GError* raw = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw);
  // The loader must be closed even after a failed write; the first error is the one reported.
  ok = gdk_pixbuf_loader_close(loader.get(), ok ? &raw : nullptr) && ok;
  GErrorPtr error(raw);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!pixbuf)
    return std::unexpected(std::string(error ? error->message : "not a picture"));
  return ref_object(pixbuf);
}

void set_default_window_icon(GtkWindow* window) {
  if (auto icon = decode_picture(window_icon()))
    gtk_window_set_icon(window, icon->get());
}

}  // namespace zimo::linux_shell
