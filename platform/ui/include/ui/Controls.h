#pragma once
// The controls laid over the engine's view: text fields (the first responder takes the keyboard),
// text views, buttons, switches and activity indicators.

#include <functional>
#include <map>
#include <string>

#include "ui/View.h"

namespace ui {

class TextField : public View {
 public:
  enum class Keyboard { Default, ASCIICapable };
  enum class Capitalize { None, AllCharacters };
  enum class ReturnKey { Default, Done };
  struct Delegate {
    virtual ~Delegate() = default;
    // The edit replaces [utf16Loc, utf16Loc + utf16Len) of the text with `repl`; false refuses it.
    virtual bool shouldChange(TextField&, size_t utf16Loc, size_t utf16Len, const std::string& repl) { return true; }
    virtual bool shouldReturn(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
  };

  explicit TextField(eng::Rect frame = {}) : View(frame) {}
  static fnd::RefPtr<TextField> create(eng::Rect frame) { return fnd::makeRef<TextField>(frame); }
  Kind kind() const override { return Kind::TextField; }

  void setText(std::string t) { text_ = std::move(t); }
  const std::string& text() const { return text_; }
  void setFont(std::string face, float pt) { font_ = std::move(face); fontSize_ = pt; }
  void setTextColor(eng::Color4B c) { color_ = c; }
  void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
  void setKeyboardType(Keyboard k) { keyboard_ = k; }
  Keyboard keyboardType() const { return keyboard_; }
  void setAutocapitalization(Capitalize c) { capitalize_ = c; }
  void setAutocorrection(bool on) { autocorrect_ = on; }
  void setReturnKey(ReturnKey k) { returnKey_ = k; }
  void setEnablesReturnKeyAutomatically(bool on) { returnAuto_ = on; }
  void setDelegate(Delegate* d) { delegate_ = d; }

  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;

  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchBegan(eng::Vec2) override {}
  void touchEnded(eng::Vec2 p) override;
  void insertText(const std::string& utf8) override;
  void deleteBackward() override;
  void returnKey() override;

 private:
  std::string text_, placeholder_;
  std::string font_ = "Helvetica";
  float fontSize_ = 17;
  eng::Color4B color_ = {0, 0, 0, 255};
  Keyboard keyboard_ = Keyboard::Default;
  Capitalize capitalize_ = Capitalize::None;
  bool autocorrect_ = true;
  ReturnKey returnKey_ = ReturnKey::Default;
  bool returnAuto_ = false;
  Delegate* delegate_ = nullptr;
  TextCache cache_;
};

class TextView : public View {
 public:
  explicit TextView(eng::Rect frame = {}) : View(frame) { setBackgroundColor({255, 255, 255, 255}); }
  static fnd::RefPtr<TextView> create(eng::Rect frame) { return fnd::makeRef<TextView>(frame); }
  Kind kind() const override { return Kind::TextView; }
  void setText(std::string t) { text_ = std::move(t); }
  const std::string& text() const { return text_; }
  void setFont(std::string face, float pt) { font_ = std::move(face); fontSize_ = pt; }
  void setTextColor(eng::Color4B c) { color_ = c; }
  void setAlignment(eng::HAlign a) { align_ = a; }
  void setEditable(bool on) { editable_ = on; }
  bool isEditable() const { return editable_; }
  void setScrollEnabled(bool on) { scroll_ = on; }
  void draw(UIRenderer& r, eng::Rect hostFrame) override;

 private:
  std::string text_;
  std::string font_ = "Helvetica";
  float fontSize_ = 12;
  eng::Color4B color_ = {0, 0, 0, 255};
  eng::HAlign align_ = eng::HAlign::Left;
  bool editable_ = true, scroll_ = true;
  TextCache cache_;
};

class Button : public View {
 public:
  enum class Type { Custom, RoundedRect, InfoLight };
  enum class State { Normal, Highlighted, Selected };
  explicit Button(Type t = Type::Custom);
  static fnd::RefPtr<Button> create(Type t) { return fnd::makeRef<Button>(t); }
  Kind kind() const override { return Kind::Button; }
  Type buttonType() const { return type_; }

  void setTitle(std::string title, State s) { titles_[s] = std::move(title); }
  std::string title(State s) const;
  void setTitleColor(eng::Color4B c, State s) { colors_[s] = c; }
  eng::Color4B titleColor(State s) const;
  void setFont(std::string face, float pt) { font_ = std::move(face); fontSize_ = pt; }
  void setSelected(bool on) { selected_ = on; }
  bool isHighlighted() const { return highlighted_; }
  State state() const;
  void onTouchUpInside(std::function<void()> action) { action_ = std::move(action); }

  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchBegan(eng::Vec2) override { highlighted_ = true; }
  void touchMoved(eng::Vec2 p) override { highlighted_ = pointInside(p); }
  void touchEnded(eng::Vec2 p) override;
  void touchCancelled() override { highlighted_ = false; }

 private:
  Type type_;
  std::map<State, std::string> titles_;
  std::map<State, eng::Color4B> colors_;
  std::string font_ = "Helvetica-Bold";
  float fontSize_ = 15;
  bool highlighted_ = false, selected_ = false;
  std::function<void()> action_;
  TextCache cache_;
};

class Switch : public View {
 public:
  // A switch is 79 x 27 points whatever frame it is given, as the device draws it.
  explicit Switch(eng::Vec2 origin = {});
  static fnd::RefPtr<Switch> create(eng::Vec2 origin = {}) { return fnd::makeRef<Switch>(origin); }
  Kind kind() const override { return Kind::Switch; }
  void setOn(bool on, bool animated = false) { (void)animated; on_ = on; }
  bool isOn() const { return on_; }
  // Called after a tap has flipped the switch (not for setOn).
  void onValueChanged(std::function<void(bool)> action) { action_ = std::move(action); }
  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchEnded(eng::Vec2 p) override;

 protected:
  void layoutChanged() override;

 private:
  bool on_ = false;
  std::function<void(bool)> action_;
};

class ActivityIndicator : public View {
 public:
  enum class Style { WhiteLarge, White, Gray };
  explicit ActivityIndicator(Style s = Style::White);
  static fnd::RefPtr<ActivityIndicator> create(Style s) { return fnd::makeRef<ActivityIndicator>(s); }
  Kind kind() const override { return Kind::ActivityIndicator; }
  void startAnimating() { animating_ = true; }
  void stopAnimating() { animating_ = false; }
  bool isAnimating() const { return animating_; }
  void setHidesWhenStopped(bool on) { hidesWhenStopped_ = on; }
  // The spinner takes no touches: they go to what lies beneath it.
  View* hitTest(eng::Vec2) override { return nullptr; }
  void draw(UIRenderer& r, eng::Rect hostFrame) override;

 private:
  Style style_;
  bool animating_ = false, hidesWhenStopped_ = true;
};

}  // namespace ui
