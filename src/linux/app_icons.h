#pragma once
// The pictures carried in the program (drawn from the mascot's sprite by icons/make_icons.py and
// embedded at build time): the tray picture and the default window icon.

#include <gtk/gtk.h>

#include <expected>
#include <span>
#include <string>

#include "linux/gobject_ptr.h"

namespace zimo::linux_shell {

// icons/tray.png: 48 x 48 pixels, RGBA.
std::span<const unsigned char> tray_picture();
// icons/32x32.png: 32 x 32 pixels, RGBA.
std::span<const unsigned char> window_icon();

// Decodes embedded PNG bytes. Fails with the decoder's own text. Main thread.
std::expected<GObjectPtr<GdkPixbuf>, std::string> decode_picture(
    std::span<const unsigned char> png);

// Gives `window` the default window icon. Main thread; a picture that cannot be decoded leaves
// the window without one.
void set_default_window_icon(GtkWindow* window);

}  // namespace zimo::linux_shell
