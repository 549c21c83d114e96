// Confirmation dialogs: the Confirm object and the System rows that set and
// show the dialogs of each kind.
#include <string>

#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

const char* Answered(bool yes) { return yes ? "accepted" : "cancelled"; }

// A quoted type is a type name; an unquoted one a number.
int TypeArg(const ApiCall& c, std::size_t i, int def) {
  if (!c.Has(i)) return def;
  return c.call.args[i].quoted ? ParseDialogType(c.call.args[i].text) : c.Int(i, def);
}

bool Ask(const std::string& kind, int type) {
  GetConfirmDialogContext().slot = -1;
  return ShowConfirmDialog(type, kind, "");
}

void Images(const ApiCall& c, std::size_t first, std::string (&out)[4]) {
  for (std::size_t i = 0; i < 4; ++i) out[i] = c.Text(first + i);
}

// ---- shared bodies of the System and Confirm rows ----

bool SetTypeBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 2) return c.Fail(name + " requires 2 arguments");
  const std::string kind = c.Text(0);
  const int type = TypeArg(c, 1, 0);
  SetDialogType(kind, type);
  return c.Ok(name + ": " + kind + " -> " + std::to_string(type));
}

bool SetImageDirectoryBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 1) return c.Fail(name + " requires 1 argument");
  SetDialogImageDirectory(c.Text(0));
  return c.Ok(name + ": " + c.Text(0));
}

bool SetImageAssetsBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 10) return c.Fail(name + " requires 10 arguments");
  std::string yes[4], no[4];
  Images(c, 2, yes);
  Images(c, 6, no);
  SetDialogImageAssets(c.Text(0), c.Text(1), yes, no);
  return c.Ok(name + ": " + c.Text(0));
}

bool SetImagePanelBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 2) return c.Fail(name + " requires 2 arguments (kind, panelPath)");
  SetDialogImagePanel(c.Text(0), c.Text(1));
  return c.Ok(name + ": " + c.Text(0) + " -> " + c.Text(1));
}

bool SetImageMessageBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 2) return c.Fail(name + " requires 2 arguments (kind, messagePath)");
  SetDialogImageMessage(c.Text(0), c.Text(1));
  return c.Ok(name + ": " + c.Text(0) + " -> " + c.Text(1));
}

bool SetImageLayoutBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 5) return c.Fail(name + " requires 5 arguments");
  SetDialogImageLayout(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0));
  return c.Ok(name + ": " + c.Text(0));
}

bool DumpImageLayoutBody(ApiCall& c, const std::string& name) {
  if (c.Count() != 1) return c.Fail(name + " requires 1 argument");
  const std::string kind = c.Text(0);
  int yes_x = 0, yes_y = 0, no_x = 0, no_y = 0;
  if (!DumpDialogImageLayout(kind, &yes_x, &yes_y, &no_x, &no_y)) {
    return c.Fail(name + " failed (assets missing?): " + kind);
  }
  return c.Ok("Confirm.setImageLayout(\"" + kind + "\", " + std::to_string(yes_x) + ", " + std::to_string(yes_y) +
              ", " + std::to_string(no_x) + ", " + std::to_string(no_y) + ");");
}

// ---- System rows ----

bool SysSetDialogType(ApiCall& c) { return SetTypeBody(c, "System.setDialogType"); }

bool SysGetDialogType(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.getDialogType requires 1 argument");
  return c.Ok("System.getDialogType(" + c.Text(0) + ") -> " + std::to_string(GetDialogType(c.Text(0))));
}

bool SysSetDialogText(ApiCall& c) {
  if (c.Count() < 1 || c.Count() > 3) return c.Fail("System.setDialogText requires kind[, caption, prompt]");
  SetDialogText(c.Text(0), c.Text(1), c.Text(2));
  return c.Ok("System.setDialogText: " + c.Text(0));
}

bool SysGetDialogText(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.getDialogText requires 1 argument");
  std::string caption, prompt;
  const bool custom = GetDialogText(c.Text(0), &caption, &prompt);
  return c.Ok("System.getDialogText(" + c.Text(0) + ") -> caption='" + caption + "' prompt='" + prompt + "'" +
              (custom ? " (custom)" : ""));
}

bool SysShowDialog(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("System.showDialog requires at least 1 argument");
  const std::string kind = c.Has(1) ? c.Text(1) : std::string("exit");
  return c.Ok(std::string("System.showDialog -> ") + Answered(Ask(kind, c.Int(0, 0))));
}

bool SysSetImageDirectory(ApiCall& c) { return SetImageDirectoryBody(c, "System.setDialogImageDirectory"); }

bool SysGetImageDirectory(ApiCall& c) {
  if (c.Count() != 0) return c.Fail("System.getDialogImageDirectory takes no arguments");
  return c.Ok("System.getDialogImageDirectory -> " + GetDialogImageDirectory());
}

bool SysSetImageAssets(ApiCall& c) { return SetImageAssetsBody(c, "System.setDialogImageAssets"); }
bool SysSetImagePanel(ApiCall& c) { return SetImagePanelBody(c, "System.setDialogImagePanel"); }
bool SysSetImageMessage(ApiCall& c) { return SetImageMessageBody(c, "System.setDialogImageMessage"); }
bool SysSetImageLayout(ApiCall& c) { return SetImageLayoutBody(c, "System.setDialogImageLayout"); }
bool SysDumpImageLayout(ApiCall& c) { return DumpImageLayoutBody(c, "System.dumpDialogImageLayout"); }

constexpr ApiMethod kSystemDialogMethods[] = {
    // args: kind: text, type: int; answer: "System.setDialogType: <kind> -> <type>"; does: how the question of the kind
    //   ("exit", "overwrite" and so on) is asked, as Confirm.setType: 0 not at all (it counts as yes), 1 a message box,
    //   2 the exit dialog, 3 the kind's picture dialog
    {"setDialogType", &SysSetDialogType},
    // args: kind: text; answer: "System.getDialogType(<kind>) -> <type>"; does: the type of the kind's dialog (each
    //   kind's until it is set: [settings.md](settings.md#the-questions-their-kinds-and-types))
    {"getDialogType", &SysGetDialogType},
    // args: kind: text, caption: text = none, prompt: text = none; answer: "System.setDialogText: <kind>"; does: the
    //   caption and question of the kind's dialog; both empty give the defaults back
    {"setDialogText", &SysSetDialogText},
    // args: kind: text; answer: "System.getDialogText(<kind>) -> caption='<caption>' prompt='<prompt>'"; does: the
    //   caption and question of the kind's dialog
    {"getDialogText", &SysGetDialogText},
    // args: type: int = 0, kind: text = "exit"; answer: "System.showDialog -> accepted" or "System.showDialog ->
    //   cancelled"; does: asks the kind's question in a dialog of the type (type 0 asks nothing: accepted)
    {"showDialog", &SysShowDialog},
    // args: folder: text; answer: "System.setDialogImageDirectory: <folder>"; does: the folder the dialogs' pictures
    //   are read from
    {"setDialogImageDirectory", &SysSetImageDirectory},
    // args: none; answer: "System.getDialogImageDirectory -> <folder>"; does: the folder the dialogs' pictures are read
    //   from
    {"getDialogImageDirectory", &SysGetImageDirectory},
    // args: kind: text, background: text, then the yes and the no button's normal, over, pressed and off pictures;
    //   answer: "System.setDialogImageAssets: <kind>"; does: the pictures of the kind's picture dialog
    {"setDialogImageAssets", &SysSetImageAssets},
    // args: kind: text, path: text; answer: "System.setDialogImagePanel: <kind> -> <path>"; does: the panel picture of
    //   the kind's picture dialog
    {"setDialogImagePanel", &SysSetImagePanel},
    // args: kind: text, path: text; answer: "System.setDialogImageMessage: <kind> -> <path>"; does: the picture of the
    //   question in the kind's picture dialog
    {"setDialogImageMessage", &SysSetImageMessage},
    // args: kind: text, yesX: int = 0, yesY: int = 0, noX: int = 0, noY: int = 0; answer: "System.setDialogImageLayout:
    //   <kind>"; does: where the yes and no buttons of the kind's picture dialog sit
    {"setDialogImageLayout", &SysSetImageLayout},
    // args: kind: text; answer: the layout call with the default positions; does: writes out the setDialogImageLayout
    //   call that gives the kind's default positions
    {"dumpDialogImageLayout", &SysDumpImageLayout},
};

// ---- Confirm rows ----

bool AskYesNo(ApiCall& c) {
  if (c.Count() < 1 || c.Count() > 4) {
    return c.Fail("Confirm.askYesNo requires message[, caption[, yesLabel[, noLabel]]]");
  }
  const bool yes = ShowYesNoDialog(c.Text(0), c.Text(1), c.Text(2), c.Text(3));
  return c.Ok(std::string("Confirm.askYesNo -> ") + Answered(yes));
}

bool Show(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Confirm.show requires at least 1 argument");
  const std::string kind = c.Text(0);
  const int type = TypeArg(c, 1, GetDialogType(kind));
  const bool yes = Ask(kind, type);
  c.StoreInt("confirm.result", yes ? 1 : 0);
  DebugPrintf("[SaveDiag] Confirm.show kind=%s type=%d -> %d\n", kind.c_str(), type, yes ? 1 : 0);
  return c.Ok("Confirm.show(" + kind + ") -> " + Answered(yes));
}

bool ShowSlot(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Confirm.showSlot requires 2 arguments (kind, slot)");
  const std::string kind = c.Text(0);
  const int slot = c.Int(1, -1);
  const int type = GetDialogType(kind);
  // From the yes to the slot's writes the window menu's actions wait: a load
  // taken in between would hand the save another position.
  const bool overwrite = kind == "overwrite";
  SystemScriptEngine& engine = EngineOf(c);
  ConfirmDialogContext& context = GetConfirmDialogContext();
  context.slot = slot;
  constexpr MenuActionHold::Confirmed kByAnswer = MenuActionHold::Confirmed::kByAnswer;
  if (overwrite) context.on_yes = [&engine] { engine.HoldMenuActionsForSlotSave(kByAnswer); };
  const bool yes = ShowConfirmDialog(type, kind, "");
  context.slot = -1;
  context.on_yes = nullptr;
  if (yes && overwrite) engine.HoldMenuActionsForSlotSave(kByAnswer);
  c.StoreInt("confirm.result", yes ? 1 : 0);
  DebugPrintf("[SaveDiag] Confirm.showSlot kind=%s slot=%d type=%d -> %d\n", kind.c_str(), slot, type, yes ? 1 : 0);
  return c.Ok("Confirm.showSlot(" + kind + ", " + std::to_string(slot) + ") -> " + Answered(yes));
}

bool Exit(ApiCall& c) {
  const std::string kind = c.Text(0, "menuExit");
  const bool yes = Ask(kind, GetDialogType(kind));
  if (yes) {
    if (HostWindow::Get() != nullptr) {
      if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
        window->platform()->Hide();
      }
    }
    PostQuit(0);
  }
  return c.Ok("Confirm.exit(" + kind + ") -> " + Answered(yes));
}

bool SetType(ApiCall& c) { return SetTypeBody(c, "Confirm.setType"); }

bool SetText(ApiCall& c) {
  if (c.Count() < 2 || c.Count() > 3) return c.Fail("Confirm.setText requires kind, caption[, prompt]");
  SetDialogText(c.Text(0), c.Text(1), c.Text(2));
  return c.Ok("Confirm.setText: " + c.Text(0));
}

bool Configure(ApiCall& c) {
  if (c.Count() < 3 || c.Count() > 4) return c.Fail("Confirm.configure requires kind, type, caption[, prompt]");
  const int type = TypeArg(c, 1, 0);
  SetDialogType(c.Text(0), type);
  SetDialogText(c.Text(0), c.Text(2), c.Text(3));
  return c.Ok("Confirm.configure: " + c.Text(0) + " -> type=" + std::to_string(type));
}

bool SetLayout(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("Confirm.setLayout requires 3 arguments (buttonGap, bottomMargin, dontAskH)");
  const int gap = c.Int(0, 24), bottom = c.Int(1, 24), dont_ask = c.Int(2, 30);
  SetConfirmLayout(gap, bottom, dont_ask);
  return c.Ok("Confirm.setLayout: gap=" + std::to_string(gap) + " bottom=" + std::to_string(bottom) +
              " dontAsk=" + std::to_string(dont_ask));
}

bool SetOptOutKey(ApiCall& c) {
  if (c.Count() < 1 || c.Count() > 2) return c.Fail("Confirm.setOptOutKey requires 1..2 arguments (kind[, key])");
  const std::string key = c.Text(1);
  torvex::SetOptOutKey(c.Text(0), key);
  return c.Ok("Confirm.setOptOutKey: " + c.Text(0) + " -> " + (key.empty() ? std::string("(なし)") : key));
}

bool SetOptOutLabel(ApiCall& c) {
  const std::string label = c.Text(0);
  SetDialogOptOutLabel(label);
  return c.Ok("Confirm.setOptOutLabel: " + (label.empty() ? std::string("(既定)") : label));
}

// Answers its text and stores nothing: which image of a kind it would set
// is not settled.
bool SetImage(ApiCall& c) {
  if (c.Count() < 1 || c.Count() > 2) return c.Fail("Confirm.setImage requires 1..2 arguments (kind[, path])");
  const std::string path = c.Text(1);
  return c.Ok("Confirm.setImage: " + c.Text(0) + " -> " + (path.empty() ? std::string("(文字)") : path));
}

bool SetImageDirectory(ApiCall& c) { return SetImageDirectoryBody(c, "Confirm.setImageDirectory"); }
bool SetImageAssets(ApiCall& c) { return SetImageAssetsBody(c, "Confirm.setImageAssets"); }

bool SetImageSuspendAssets(ApiCall& c) {
  if (c.Count() != 5) {
    return c.Fail("Confirm.setImageSuspendAssets requires 5 arguments (kind, normal, rollover, active, inactive)");
  }
  std::string images[4];
  Images(c, 1, images);
  SetDialogImageSuspendAssets(c.Text(0), images);
  return c.Ok("Confirm.setImageSuspendAssets: " + c.Text(0));
}

bool SetImagePanel(ApiCall& c) { return SetImagePanelBody(c, "Confirm.setImagePanel"); }
bool SetImageMessage(ApiCall& c) { return SetImageMessageBody(c, "Confirm.setImageMessage"); }
bool SetImageLayout(ApiCall& c) { return SetImageLayoutBody(c, "Confirm.setImageLayout"); }

bool SetImageAnimation(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Confirm.setImageAnimation requires 2 arguments (kind, type)");
  const int type = c.Int(1, 0);
  SetDialogImageAnimation(c.Text(0), type);
  return c.Ok("Confirm.setImageAnimation: " + c.Text(0) + " -> " + std::to_string(type));
}

bool DumpImageLayout(ApiCall& c) { return DumpImageLayoutBody(c, "Confirm.dumpImageLayout"); }

bool SetAutoCursor(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Confirm.setAutoCursor requires 1 argument (true/false or 1/0)");
  const bool on = c.Bool(0, false);
  const ScriptArg& arg = c.call.args[0];
  DebugOut("[setAutoCursor] arg.value=\"" + arg.text + "\" arg.isString=" + (arg.quoted ? "1" : "0") +
           " toBool=" + (on ? "1" : "0") + "\n");
  UserConfig::Instance().SetMouseAutoMove(on);
  return c.Ok(std::string("Confirm.setAutoCursor: ") + (on ? "on" : "off"));
}

bool SetAutoCursorTarget(ApiCall& c) {
  if (c.Count() < 1) {
    return c.Fail("Confirm.setAutoCursorTarget requires 1 argument (\"yes\", \"no\", \"suspend\")");
  }
  const std::string target = AsciiToLower(c.Text(0));
  SetImageDialogAutoCursorTarget(target);
  return c.Ok("Confirm.setAutoCursorTarget: " + target);
}

constexpr ApiMethod kConfirmMethods[] = {
    // args: message: text, caption: text = none, yesLabel: text = none, noLabel: text = none; answer: "Confirm.askYesNo
    //   -> accepted" or "Confirm.askYesNo -> cancelled"; does: asks the question in a yes-no dialog and waits for the
    //   answer
    {"askYesNo", &AskYesNo},
    // args: kind: text, type: int or type name = the kind's; answer: "Confirm.show(<kind>) -> accepted" or "... ->
    //   cancelled"; does: asks the kind's question ("exit", "title", "save", ...) in the type given, else the kind's;
    //   confirm.result gets 1 (yes, or nothing asked) or 0, which System.getVarInt("confirm.result") reads
    {"show", &Show},
    // args: kind: text, slot: int; answer: "Confirm.showSlot(<kind>, <slot>) -> accepted" or "... -> cancelled"; does:
    //   asks the kind's question about the save slot in the kind's type (its picture dialog shows the slot);
    //   "overwrite" and "load" have type 0 until Confirm.setType gives one, and then nothing is asked and the answer
    //   is yes; confirm.result gets 1 or 0, which System.getVarInt("confirm.result") reads
    {"showSlot", &ShowSlot},
    // args: kind: text = "menuExit"; answer: "Confirm.exit(<kind>) -> accepted" or "... -> cancelled"; does: asks
    //   whether to quit, and quits the game on yes
    {"exit", &Exit},
    // args: kind: text, type: int or type name; answer: "Confirm.setType: <kind> -> <type>"; does: how the kind's
    //   question is asked: 0 not at all (it counts as yes), 1 a message box with the kind's caption and question, 2
    //   the exit dialog (終了確認 whatever the kind), 3 the kind's picture dialog; a quoted text is a type name (the
    //   names, and each kind's type until it is set: [settings.md](settings.md#the-questions-their-kinds-and-types))
    {"setType", &SetType},
    // args: kind: text, caption: text, prompt: text = none; answer: "Confirm.setText: <kind>"; does: the caption and
    //   question of the kind's dialog
    {"setText", &SetText},
    // args: kind: text, type: int or type name, caption: text, prompt: text = none; answer: "Confirm.configure: <kind>
    //   -> type=<type>"; does: setType and setText together
    {"configure", &Configure},
    // args: buttonGap: int = 24, bottomMargin: int = 24, dontAskHeight: int = 30; answer: "Confirm.setLayout: gap=<gap>
    //   bottom=<bottom> dontAsk=<height>"; does: the spacing of the drawn dialog's buttons
    {"setLayout", &SetLayout},
    // args: kind: text, key: text = none; answer: "Confirm.setOptOutKey: <kind> -> <key>" ("(なし)" for none); does: the
    //   setting that remembers "do not ask again" for the kind; none takes the box away
    {"setOptOutKey", &SetOptOutKey},
    // args: label: text = default; answer: "Confirm.setOptOutLabel: <label>" ("(既定)" for the default); does: the text
    //   beside the "do not ask again" box
    {"setOptOutLabel", &SetOptOutLabel},
    // args: kind: text, path: text = none; answer: "Confirm.setImage: <kind> -> <path>" ("(文字)" for none); does:
    //   answers only; it changes nothing
    {"setImage", &SetImage},
    // args: folder: text; answer: "Confirm.setImageDirectory: <folder>"; does: the folder the picture dialogs' pictures
    //   are read from
    {"setImageDirectory", &SetImageDirectory},
    // args: kind: text, background: text, then the yes and the no button's normal, over, pressed and off pictures;
    //   answer: "Confirm.setImageAssets: <kind>"; does: the pictures of the kind's picture dialog (ten arguments)
    {"setImageAssets", &SetImageAssets},
    // args: kind: text, normal: text, rollover: text, active: text, inactive: text; answer:
    //   "Confirm.setImageSuspendAssets: <kind>"; does: the pictures of the picture dialog's suspend button
    {"setImageSuspendAssets", &SetImageSuspendAssets},
    // args: kind: text, path: text; answer: "Confirm.setImagePanel: <kind> -> <path>"; does: the panel picture of the
    //   kind's picture dialog
    {"setImagePanel", &SetImagePanel},
    // args: kind: text, path: text; answer: "Confirm.setImageMessage: <kind> -> <path>"; does: the picture of the
    //   question in the kind's picture dialog
    {"setImageMessage", &SetImageMessage},
    // args: kind: text, yesX: int, yesY: int, noX: int, noY: int; answer: "Confirm.setImageLayout: <kind>"; does: where
    //   the yes and no buttons of the kind's picture dialog sit
    {"setImageLayout", &SetImageLayout},
    // args: kind: text, type: int; answer: "Confirm.setImageAnimation: <kind> -> <type>"; does: how the kind's picture
    //   dialog opens and closes
    {"setImageAnimation", &SetImageAnimation},
    // args: kind: text; answer: the setImageLayout call with the default positions, or "Confirm.dumpImageLayout failed
    //   (assets missing?): <kind>"; does: writes out the call that gives the kind's default button positions
    {"dumpImageLayout", &DumpImageLayout},
    // args: on: bool = false; answer: "Confirm.setAutoCursor: on" or "... off"; does: moves the pointer onto a dialog's
    //   button when it opens (a player setting)
    {"setAutoCursor", &SetAutoCursor},
    // args: target: "yes", "no" or "suspend"; answer: "Confirm.setAutoCursorTarget: <target>"; does: the button the
    //   pointer is moved onto
    {"setAutoCursorTarget", &SetAutoCursorTarget},
};

}  // namespace

std::span<const ApiMethod> SystemDialogMethods() { return kSystemDialogMethods; }

bool ConfirmApiObject(ApiCall& c) { return RunMethodTable(kConfirmMethods, c); }

}  // namespace torvex
