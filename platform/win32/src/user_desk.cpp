// The windows layer behind the desktop entry: the screen as composed, this
// process's top-level windows, and input injected as the SDL back end would
// make it (key, then the character it types, then the key's release).
#include "user_desk.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "user_core.h"
#include "win32/commctrl.h"
#include "win32/controls.h"
#include "win32/desk.h"
#include "win32/system.h"

namespace vistrel::win32::user {

namespace {

namespace desk = vistrel::win32::bus::desk;
using vistrel::desktop::InputEvent;

desk::Reply badRequest(std::string text) { return desk::Reply{desk::Status::BadRequest, std::move(text), {}}; }

// Keys of the US layout that type punctuation: the character without and
// with Shift.
struct PunctuationKey {
  unsigned vk;
  char plain, shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

struct NamedKey {
  const char* name;
  unsigned vk;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", VK_RETURN},      {"Return", VK_RETURN},     {"Escape", VK_ESCAPE},     {"Esc", VK_ESCAPE},
    {"Tab", VK_TAB},           {"Space", VK_SPACE},       {"Backspace", VK_BACK},    {"Delete", VK_DELETE},
    {"Del", VK_DELETE},        {"Insert", VK_INSERT},     {"Ins", VK_INSERT},        {"Home", VK_HOME},
    {"End", VK_END},           {"PageUp", VK_PRIOR},      {"PgUp", VK_PRIOR},        {"PageDown", VK_NEXT},
    {"PgDn", VK_NEXT},         {"Left", VK_LEFT},         {"Right", VK_RIGHT},       {"Up", VK_UP},
    {"Down", VK_DOWN},         {"Pause", VK_PAUSE},       {"PrintScreen", VK_SNAPSHOT}, {"CapsLock", VK_CAPITAL},
    {"NumLock", VK_NUMLOCK},   {"ScrollLock", VK_SCROLL}, {"Apps", VK_APPS},         {"Shift", VK_SHIFT},
    {"Ctrl", VK_CONTROL},      {"Control", VK_CONTROL},   {"Alt", VK_MENU},          {"Multiply", VK_MULTIPLY},
    {"Add", VK_ADD},           {"Subtract", VK_SUBTRACT}, {"Decimal", VK_DECIMAL},   {"Divide", VK_DIVIDE},
};

bool oneKey(const std::string& name, unsigned& vk) {
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (std::isalpha(c)) {
      vk = static_cast<unsigned>(std::toupper(c));
      return true;
    }
    if (std::isdigit(c)) {
      vk = c;
      return true;
    }
    for (const auto& p : kPunctuation)
      if (p.plain == name[0]) {
        vk = p.vk;
        return true;
      }
    return false;
  }
  for (const auto& k : kNamedKeys)
    if (strcasecmp(k.name, name.c_str()) == 0) {
      vk = k.vk;
      return true;
    }
  // F1..F24 and Num0..Num9.
  auto number = [&](std::size_t from, int& value) {
    if (from >= name.size() || name.size() - from > 2) return false;
    value = 0;
    for (std::size_t i = from; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      value = value * 10 + (name[i] - '0');
    }
    return true;
  };
  int n = 0;
  if ((name[0] == 'F' || name[0] == 'f') && number(1, n) && n >= 1 && n <= 24) {
    vk = VK_F1 + static_cast<unsigned>(n - 1);
    return true;
  }
  if (strncasecmp(name.c_str(), "Num", 3) == 0 && number(3, n) && n <= 9 && name.size() == 4) {
    vk = VK_NUMPAD0 + static_cast<unsigned>(n);
    return true;
  }
  return false;
}

// The control character the SDL back end sends after a key's press.
unsigned controlCharOf(unsigned vk, unsigned modifiers) {
  switch (vk) {
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    case VK_RETURN: return 0x0D;
    case VK_ESCAPE: return 0x1B;
    default: break;
  }
  if ((modifiers & (InputEvent::kCtrl | InputEvent::kAlt)) == InputEvent::kCtrl && vk >= 'A' && vk <= 'Z')
    return 1 + (vk - 'A');
  return 0;
}

void inject(InputEvent e) { vistrel::desktop::desktop().inject(e); }

InputEvent keyEvent(InputEvent::Kind kind, unsigned vk, unsigned modifiers) {
  InputEvent e;
  e.kind = kind;
  e.vk = vk;
  e.modifiers = modifiers;
  return e;
}

// Presses and releases one key with the modifier keys held around it; `ch`
// is the character the press types (0: none).
void pressKey(unsigned vk, unsigned modifiers, unsigned ch) {
  struct Modifier {
    unsigned bit, vk;
  };
  static constexpr Modifier kModifiers[] = {
      {InputEvent::kCtrl, VK_CONTROL}, {InputEvent::kAlt, VK_MENU}, {InputEvent::kShift, VK_SHIFT}};
  unsigned held = 0;
  for (const auto& m : kModifiers)
    if ((modifiers & m.bit) && vk != m.vk) {
      held |= m.bit;
      inject(keyEvent(InputEvent::KeyDown, m.vk, held));
    }
  inject(keyEvent(InputEvent::KeyDown, vk, modifiers));
  if (ch) {
    InputEvent c = keyEvent(InputEvent::Char, 0, modifiers);
    c.ch = ch;
    inject(c);
  }
  inject(keyEvent(InputEvent::KeyUp, vk, modifiers));
  for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it)
    if (held & it->bit) {
      held &= ~it->bit;
      inject(keyEvent(InputEvent::KeyUp, it->vk, held));
    }
}

desk::Reply shot() {
  vistrel::desktop::Surface screen;
  vistrel::desktop::desktop().compose(screen);
  return desk::Reply{desk::Status::Ok, {}, desk::wire::encodeScreen(screen.width(), screen.height(), screen.bits())};
}

desk::Reply windows() {
  std::vector<desk::wire::WindowEntry> out;
  {
    Lock g(userLock());
    for (HWND h : state().topLevels) {
      Window* w = find(h);
      if (!w || isDesktop(h)) continue;
      desk::wire::WindowEntry e;
      e.hwnd = reinterpret_cast<std::uint64_t>(h);
      e.title = w->text;
      e.className = w->cls ? w->cls->name : std::string();
      e.left = w->rect.left;
      e.top = w->rect.top;
      e.right = w->rect.right;
      e.bottom = w->rect.bottom;
      e.visible = (w->style & WS_VISIBLE) != 0;
      out.push_back(std::move(e));
    }
  }
  return desk::Reply{desk::Status::Ok, {}, desk::wire::encodeWindows(out)};
}

desk::Reply click(const desk::Request& r) {
  auto& d = vistrel::desktop::desktop();
  const int width = d.width(), height = d.height();
  if (r.x < 0 || r.y < 0 || r.x >= width || r.y >= height)
    return badRequest("the point " + std::to_string(r.x) + "," + std::to_string(r.y) + " is outside the " +
                      std::to_string(width) + "x" + std::to_string(height) + " screen");
  if (r.option > static_cast<std::uint32_t>(desk::Button::Double)) return badRequest("unknown mouse button");
  const auto how = static_cast<desk::Button>(r.option);
  InputEvent e;
  e.x = r.x;
  e.y = r.y;
  e.kind = InputEvent::MouseMove;
  inject(e);
  e.button = how == desk::Button::Right ? 1 : 0;
  for (int i = 0; i < (how == desk::Button::Double ? 2 : 1); ++i) {
    e.kind = InputEvent::ButtonDown;
    inject(e);
    e.kind = InputEvent::ButtonUp;
    inject(e);
  }
  return {};
}

desk::Reply drag(const desk::Request& r) {
  auto& d = vistrel::desktop::desktop();
  const int width = d.width(), height = d.height();
  int x2 = 0, y2 = 0;
  char tail = 0;
  if (std::sscanf(r.text.c_str(), "%d %d%c", &x2, &y2, &tail) != 2) return badRequest("a drag needs its end point");
  for (const auto& [x, y] : {std::pair{r.x, r.y}, std::pair{x2, y2}})
    if (x < 0 || y < 0 || x >= width || y >= height)
      return badRequest("the point " + std::to_string(x) + "," + std::to_string(y) + " is outside the " +
                        std::to_string(width) + "x" + std::to_string(height) + " screen");
  InputEvent e;
  e.kind = InputEvent::MouseMove;
  e.x = r.x;
  e.y = r.y;
  inject(e);
  e.kind = InputEvent::ButtonDown;
  e.button = 0;
  inject(e);
  // The way there in steps, as a hand moves it.
  constexpr int kSteps = 8;
  e.kind = InputEvent::MouseMove;
  for (int i = 1; i <= kSteps; ++i) {
    e.x = r.x + (x2 - r.x) * i / kSteps;
    e.y = r.y + (y2 - r.y) * i / kSteps;
    inject(e);
  }
  e.kind = InputEvent::ButtonUp;
  inject(e);
  return {};
}

using vistrel::win32::desk::quoted;

// What one control holds, asked of its own thread (bounded: a busy program
// leaves the answer short).
constexpr UINT kAskMs = 2000;
LRESULT ask(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(h, message, wParam, lParam, SMTO_ABORTIFHUNG, kAskMs, &result)) return -1;
  return static_cast<LRESULT>(result);
}

std::string rectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

RECT toScreen(HWND h, RECT r) {
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ClientToScreen(h, &a);
  ClientToScreen(h, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// The items of a tab control or a header, a line each: `name`, the item's
// number, its screen rectangle and its text, asked with the control's own
// count, rectangle and item messages.
template <class Item>
void describeItems(HWND h, const char* name, UINT countMessage, UINT rectMessage, UINT itemMessage, UINT textMask,
                   std::string& out) {
  const LRESULT count = ask(h, countMessage, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    RECT r{};
    char text[256] = {};
    Item item{};
    item.mask = textMask;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ask(h, rectMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    ask(h, itemMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    out += std::string("  ") + name + " " + std::to_string(i) + " " + rectText(toScreen(h, r)) + " " + quoted(text) + "\n";
  }
}

void describeContents(HWND h, const std::string& cls, std::string& out) {
  if (strcasecmp(cls.c_str(), WC_LISTVIEWA) == 0) {
    const LRESULT rows = ask(h, LVM_GETITEMCOUNT, 0, 0);
    const HWND header = reinterpret_cast<HWND>(ask(h, LVM_GETHEADER, 0, 0));
    const LRESULT columns = header ? std::max<LRESULT>(1, ask(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    for (LRESULT i = 0; i < rows; ++i) {
      out += "  row " + std::to_string(i);
      for (LRESULT c = 0; c < columns; ++c) {
        char text[1024] = {};
        LVITEMA item{};
        item.iSubItem = static_cast<int>(c);
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ask(h, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        out += " " + quoted(text);
      }
      out += "\n";
    }
    const LRESULT selected = ask(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    out += "  selected " + std::to_string(selected) + "\n";
  } else if (strcasecmp(cls.c_str(), "ListBox") == 0) {
    const LRESULT rows = ask(h, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < rows; ++i) {
      const LRESULT length = ask(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      std::string text(static_cast<std::size_t>(std::clamp<LRESULT>(length, 0, 65536)) + 1, '\0');
      if (length > 0) ask(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      text.resize(std::strlen(text.c_str()));
      out += "  row " + std::to_string(i) + " " + quoted(text) + "\n";
    }
    out += "  selected " + std::to_string(ask(h, LB_GETCURSEL, 0, 0)) + "\n";
  } else if (strcasecmp(cls.c_str(), WC_TABCONTROLA) == 0) {
    describeItems<TCITEMA>(h, "tab", TCM_GETITEMCOUNT, TCM_GETITEMRECT, TCM_GETITEMA, TCIF_TEXT, out);
    out += "  selected " + std::to_string(ask(h, TCM_GETCURSEL, 0, 0)) + "\n";
  } else if (strcasecmp(cls.c_str(), WC_HEADERA) == 0) {
    describeItems<HDITEMA>(h, "item", HDM_GETITEMCOUNT, HDM_GETITEMRECT, HDM_GETITEMA, HDI_TEXT, out);
  } else if (strcasecmp(cls.c_str(), TOOLBARCLASSNAMEA) == 0) {
    const LRESULT buttons = ask(h, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < buttons; ++i) {
      TBBUTTON b{};
      RECT r{};
      ask(h, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
      ask(h, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      out += "  button " + std::to_string(i) + " " + std::to_string(b.idCommand) + " " + rectText(toScreen(h, r)) + "\n";
    }
  }
}

void describeChildren(HWND parent, std::string& out, int depth) {
  if (depth > 16) return;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[256] = {};
    GetClassNameA(c, cls, sizeof cls);
    std::string text(65536, '\0');
    text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextA(c, text.data(), static_cast<int>(text.size())))));
    RECT r{};
    GetWindowRect(c, &r);
    char handle[24];
    std::snprintf(handle, sizeof handle, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(c)));
    out += std::string(handle) + " " + std::to_string(GetDlgCtrlID(c)) + " " + rectText(r) + " " +
           (IsWindowVisible(c) ? "visible" : "hidden") + " " + (IsWindowEnabled(c) ? "enabled" : "disabled") + " " +
           quoted(cls) + " " + quoted(text) + "\n";
    describeContents(c, cls, out);
    describeChildren(c, out, depth + 1);
  }
}

desk::Reply controls(const desk::Request& r) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(r.text.c_str(), &end, 16);
  if (r.text.empty() || !end || *end) return badRequest("\"" + r.text + "\" is not a window handle");
  const HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
  bool ours = false;
  {
    Lock g(userLock());
    for (HWND top : state().topLevels) ours |= top == h && find(h) && !isDesktop(h);
  }
  if (!ours) return badRequest("this program has no top-level window " + r.text);
  std::string out;
  describeChildren(h, out, 0);
  return desk::Reply{desk::Status::Ok, {}, std::vector<std::uint8_t>(out.begin(), out.end())};
}

desk::Reply key(const desk::Request& r) {
  unsigned vk = 0, modifiers = 0;
  if (!keyOfName(r.text, vk, modifiers)) return badRequest("unknown key name \"" + r.text + "\"");
  pressKey(vk, modifiers, controlCharOf(vk, modifiers));
  return {};
}

desk::Reply text(const desk::Request& r) {
  // Checked whole before anything is typed.
  std::vector<unsigned> chars;
  if (!r.text.empty()) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, r.text.data(), static_cast<int>(r.text.size()),
                                      nullptr, 0);
    if (n <= 0) return badRequest("the text is not valid UTF-8");
    std::vector<WCHAR> wide(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, r.text.data(), static_cast<int>(r.text.size()), wide.data(), n);
    for (std::size_t i = 0; i < wide.size(); ++i) {
      unsigned c = wide[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
      if (c < 0x20 && c != '\n' && c != '\t') return badRequest("the text holds a control character; use key for it");
      chars.push_back(c);
    }
  }
  for (unsigned c : chars) {
    unsigned vk = 0;
    bool shift = false;
    if (c == '\n') {
      pressKey(VK_RETURN, 0, 0x0D);
    } else if (keyOfChar(c, vk, shift)) {
      pressKey(vk, shift ? InputEvent::kShift : 0, c);
    } else {
      // Typed through an input method: no key, only the character.
      InputEvent e;
      e.kind = InputEvent::Char;
      e.ch = c;
      inject(e);
    }
  }
  return {};
}

desk::Reply sound(const desk::Request& r) {
  auto& device = vistrel::desktop::desktop().sound();
  if (r.command == desk::Command::SoundMark) {
    device.mark();
    return {};
  }
  vistrel::desktop::SoundDevice::Capture c;
  if (!device.captured(c)) return badRequest("no sound mark was set in this program: mark first");
  if (c.sampleRate == 0)
    return desk::Reply{desk::Status::Failed, "the sound device has played nothing since the mark", {}};
  desk::Reply reply{desk::Status::Ok, {}, desk::wire::encodeSound(c.sampleRate, c.channels, c.bits, c.pcm)};
  if (c.bytesSinceMark > c.pcm.size())
    reply.message = "only the first " + std::to_string(c.pcm.size()) + " of " + std::to_string(c.bytesSinceMark) +
                    " bytes played since the mark were kept";
  return reply;
}

}  // namespace

bool keyOfName(const std::string& name, unsigned& vk, unsigned& modifiers) {
  modifiers = 0;
  std::string rest = name;
  static constexpr struct {
    const char* prefix;
    unsigned bit;
  } kPrefixes[] = {{"Shift+", InputEvent::kShift}, {"Ctrl+", InputEvent::kCtrl}, {"Control+", InputEvent::kCtrl},
                   {"Alt+", InputEvent::kAlt}};
  for (bool found = true; found;) {
    found = false;
    for (const auto& p : kPrefixes) {
      const std::size_t len = std::char_traits<char>::length(p.prefix);
      // "Ctrl++" is Ctrl and the plus key: a prefix needs something after it.
      if (rest.size() > len && strncasecmp(rest.c_str(), p.prefix, len) == 0) {
        modifiers |= p.bit;
        rest.erase(0, len);
        found = true;
      }
    }
  }
  if (rest == "+") {
    vk = VK_OEM_PLUS;
    modifiers |= InputEvent::kShift;
    return true;
  }
  return !rest.empty() && oneKey(rest, vk);
}

bool keyOfChar(unsigned ch, unsigned& vk, bool& shift) {
  shift = false;
  if (ch >= 'a' && ch <= 'z') {
    vk = ch - 'a' + 'A';
    return true;
  }
  if (ch >= 'A' && ch <= 'Z') {
    vk = ch;
    shift = true;
    return true;
  }
  if (ch >= '0' && ch <= '9') {
    vk = ch;
    return true;
  }
  if (ch == ' ') {
    vk = VK_SPACE;
    return true;
  }
  if (ch == '\t') {
    vk = VK_TAB;
    return true;
  }
  for (int d = 0; d < 10; ++d)
    if (static_cast<unsigned char>(kShiftedDigits[d]) == ch) {
      vk = '0' + static_cast<unsigned>(d);
      shift = true;
      return true;
    }
  for (const auto& p : kPunctuation) {
    if (static_cast<unsigned char>(p.plain) == ch || static_cast<unsigned char>(p.shifted) == ch) {
      vk = p.vk;
      shift = static_cast<unsigned char>(p.shifted) == ch;
      return true;
    }
  }
  return false;
}

desk::Reply answerDesk(const desk::Request& r) {
  switch (r.command) {
    case desk::Command::Shot: return shot();
    case desk::Command::Windows: return windows();
    case desk::Command::Click: return click(r);
    case desk::Command::Key: return key(r);
    case desk::Command::Text: return text(r);
    case desk::Command::SoundMark:
    case desk::Command::Sound: return sound(r);
    case desk::Command::Controls: return controls(r);
    case desk::Command::Drag: return drag(r);
  }
  return badRequest("unknown command");
}

void ensureDeskEntry() { desk::serve(answerDesk); }

}  // namespace vistrel::win32::user
