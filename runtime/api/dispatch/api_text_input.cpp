// The TextInput object: one line of text from the player.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/text_input.h"

namespace torvex {
namespace {

bool TextInputShow(ApiCall& c) {
  return c.Ok(ShowTextInput(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 640), c.Int(4, 120), c.Text(5),
                            c.Int(6, 64)));
}

constexpr ApiMethod kTextInput[] = {
    // args: image: text, x: int = 0, y: int = 0, w: int = 640, h: int = 120, initialText: text = none, maxLength: int =
    //   64; answer: "<text>"; does: shows a box for the player to type a text in, and answers what was typed
    {"show", &TextInputShow},
};

}  // namespace

bool TextInputApiObject(ApiCall& c) {
  for (const ApiMethod& row : kTextInput) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.UnknownMethod();
}

}  // namespace torvex
