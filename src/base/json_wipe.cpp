/*
 * Walks a JSON tree depth-first, zeroing each string value in arrays and objects.
 */
#include "base/json.h"
#include "base/secure.h"

namespace zimo {

void wipe_strings(Json& value) {
  if (value.is_string()) {
    wipe_text(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (Json& item : value)
      wipe_strings(item);
  }
}

}  // namespace zimo
