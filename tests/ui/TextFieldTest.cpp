// The text field's editing rules: what reaches the delegate, what it may refuse, and the keys.
#include <string>
#include <vector>

#include "UiFixture.h"

using namespace uitest;

namespace {

struct Recorder : ui::TextField::Delegate {
  size_t maxLength = 100;  // in UTF-16 units, as the game counts
  std::vector<std::string> calls;
  int returns = 0, ends = 0;
  bool resignOnReturn = false;
  bool shouldChange(ui::TextField& f, size_t loc, size_t len, const std::string& repl) override {
    calls.push_back(std::to_string(loc) + "," + std::to_string(len) + ":" + repl);
    size_t units = 0;
    for (char32_t c : eng::text::decodeUTF8(f.text())) units += c > 0xFFFF ? 2 : 1;
    size_t add = 0;
    for (char32_t c : eng::text::decodeUTF8(repl)) add += c > 0xFFFF ? 2 : 1;
    return units - len + add <= maxLength;
  }
  bool shouldReturn(ui::TextField& f) override {
    ++returns;
    if (resignOnReturn) f.resignFirstResponder();
    return true;
  }
  void didEndEditing(ui::TextField&) override { ++ends; }
};

}  // namespace

class TextFieldRules : public UiFixture {};

TEST_F(TextFieldRules, DelegateSeesEveryEditAndMayRefuse) {
  using K = ui::TextField::Keyboard;
  using C = ui::TextField::Capitalize;
  struct Case {
    const char* name;
    K keyboard;
    C caps;
    size_t maxLength;
    std::vector<std::string> keys;  // "\b" is backspace
    std::string text;
    std::vector<std::string> calls;
  } cases[] = {
      {"plain", K::Default, C::None, 100, {"ab", "c"}, "abc", {"0,0:ab", "2,0:c"}},
      {"all capitals", K::ASCIICapable, C::AllCharacters, 100, {"ab1", "c"}, "AB1C", {"0,0:AB1", "3,0:C"}},
      {"ascii keyboard drops other keys", K::ASCIICapable, C::None, 100, {"a\xC3\xA9" "b", "\xE3\x81\x82"}, "ab", {"0,0:ab"}},
      {"max length refuses the overflow", K::Default, C::None, 3, {"ab", "cd", "c"}, "abc", {"0,0:ab", "2,0:cd", "2,0:c"}},
      {"backspace is an edit", K::Default, C::None, 100, {"abc", "\b", "\b"}, "a", {"0,0:abc", "2,1:", "1,1:"}},
      {"backspace on empty asks nothing", K::Default, C::None, 100, {"\b"}, "", {}},
      {"utf16 places", K::Default, C::None, 100, {"\xF0\x9F\x90\x87", "x", "\b", "\b"}, "", {"0,0:\xF0\x9F\x90\x87", "2,0:x", "2,1:", "0,2:"}},
      {"control characters are not text", K::Default, C::None, 100, {"a\tb\x7f"}, "ab", {"0,0:ab"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    rec.maxLength = c.maxLength;
    auto field = ui::TextField::create({10, 10, 300, 30});
    field->setKeyboardType(c.keyboard);
    field->setAutocapitalization(c.caps);
    field->setDelegate(&rec);
    host().addSubview(field.get());
    ASSERT_TRUE(field->becomeFirstResponder());
    for (auto& k : c.keys) {
      if (k == "\b") host().typeBackspace();
      else host().typeText(k);
    }
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(rec.calls, c.calls);
    field->removeFromSuperview();
  }
}

TEST_F(TextFieldRules, ReturnAndEndOfEditing) {
  Recorder rec;
  auto field = ui::TextField::create({10, 10, 300, 30});
  field->setReturnKey(ui::TextField::ReturnKey::Done);
  field->setDelegate(&rec);
  host().addSubview(field.get());
  host().typeReturn();
  EXPECT_EQ(rec.returns, 0);  // not editing
  field->becomeFirstResponder();
  host().typeReturn();
  EXPECT_EQ(rec.returns, 1);
  EXPECT_TRUE(field->isFirstResponder());  // return alone does not end editing
  rec.resignOnReturn = true;
  host().typeReturn();
  EXPECT_EQ(rec.returns, 2);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(rec.ends, 1);
  field->resignFirstResponder();  // already ended: no second call
  EXPECT_EQ(rec.ends, 1);

  // With the return key enabled only for text, an empty field ignores it.
  field->setEnablesReturnKeyAutomatically(true);
  field->becomeFirstResponder();
  host().typeReturn();
  EXPECT_EQ(rec.returns, 2);
  // Another field taking over ends this one's editing.
  auto other = ui::TextField::create({10, 60, 300, 30});
  host().addSubview(other.get());
  other->becomeFirstResponder();
  EXPECT_EQ(rec.ends, 2);
  EXPECT_TRUE(other->isFirstResponder());
  // setText is the program's, not an edit.
  field->setText("FARM");
  EXPECT_EQ(rec.calls.size(), 0u);
  EXPECT_EQ(field->text(), "FARM");
  // A hidden field cannot start editing.
  field->setHidden(true);
  EXPECT_FALSE(field->becomeFirstResponder());
}

#include <SDL2/SDL.h>

#include <cstdio>

TEST_F(TextFieldRules, WindowKeyboardEventsReachTheField) {
  auto field = ui::TextField::create({10, 10, 300, 30});
  field->setAutocapitalization(ui::TextField::Capitalize::AllCharacters);
  Recorder rec;
  rec.resignOnReturn = true;
  field->setDelegate(&rec);
  host().addSubview(field.get());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "ab");
  EXPECT_FALSE(host().handleSDLEvent(&text));  // nobody editing: the window keeps the event
  field->becomeFirstResponder();
  EXPECT_TRUE(host().handleSDLEvent(&text));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  EXPECT_TRUE(host().handleSDLEvent(&key));
  key.key.keysym.sym = SDLK_LEFT;
  EXPECT_FALSE(host().handleSDLEvent(&key));
  EXPECT_EQ(field->text(), "A");
  key.key.keysym.sym = SDLK_RETURN;
  EXPECT_TRUE(host().handleSDLEvent(&key));
  EXPECT_EQ(rec.returns, 1);
  EXPECT_EQ(rec.ends, 1);
  EXPECT_FALSE(field->isFirstResponder());
}
