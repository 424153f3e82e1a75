#pragma once
// The controls laid over the engine's view: text fields (the first responder takes the keyboard),
// text views, labels, buttons, switches, sliders, segmented controls and activity indicators.

#include <functional>
#include <map>
#include <string>
#include <vector>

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
    // The editing ended without sending (Escape, or a tap outside the field).
    virtual void didCancelEditing(TextField&) {}
  };

  explicit TextField(eng::Rect frame = {}) : View(frame) {}
  static fnd::RefPtr<TextField> create(eng::Rect frame) { return fnd::makeRef<TextField>(frame); }
  Kind kind() const override { return Kind::TextField; }

  void setText(std::string t) { text_ = std::move(t); }
  const std::string& text() const { return text_; }
  void setFont(std::string face, float pt) { font_ = std::move(face); fontSize_ = pt; }
  void setTextColor(eng::Color4B c) { color_ = c; }
  // Where the text stands across the field (left by default); the caret follows its end.
  void setAlignment(eng::HAlign a) { align_ = a; }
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
  // Ends the editing without sending: the delegate hears didCancelEditing, not didEndEditing.
  void cancelEditing();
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
  eng::HAlign align_ = eng::HAlign::Left;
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

// One line of text, vertically centred in the frame and cut to it. It takes no touches.
class Label : public View {
 public:
  explicit Label(eng::Rect frame = {}) : View(frame) {}
  static fnd::RefPtr<Label> create(eng::Rect frame = {}) { return fnd::makeRef<Label>(frame); }
  void setText(std::string t) { text_ = std::move(t); }
  const std::string& text() const { return text_; }
  void setFont(std::string face, float pt) { font_ = std::move(face); fontSize_ = pt; }
  float fontSize() const { return fontSize_; }
  void setTextColor(eng::Color4B c) { color_ = c; }
  void setAlignment(eng::HAlign a) { align_ = a; }
  // The width the text takes in points.
  float textWidth();
  View* hitTest(eng::Vec2) override { return nullptr; }
  void draw(UIRenderer& r, eng::Rect hostFrame) override;

 private:
  eng::text::TextRequest request() const;
  std::string text_;
  std::string font_ = "Helvetica";
  float fontSize_ = 17;
  eng::Color4B color_ = {0, 0, 0, 255};
  eng::HAlign align_ = eng::HAlign::Left;
  TextCache cache_;
};

// A horizontal slider. A touch anywhere on it puts the thumb under the finger and drags it; the
// value runs from the minimum at the track's left end to the maximum at its right end (the track
// is inset by half the thumb).
class Slider : public View {
 public:
  static constexpr float kThumb = 23;
  // The frame's height is the device's 23 points unless a frame says otherwise.
  explicit Slider(eng::Rect frame = {0, 0, 118, kThumb}) : View(frame) {}
  static fnd::RefPtr<Slider> create(eng::Rect frame) { return fnd::makeRef<Slider>(frame); }
  Kind kind() const override { return Kind::Slider; }
  // The range; the value is moved into it. A maximum below the minimum is taken as the minimum.
  void setRange(float minimum, float maximum);
  float minimumValue() const { return min_; }
  float maximumValue() const { return max_; }
  // Taken into the range.
  void setValue(float value);
  float value() const { return value_; }
  // The value under a point of the slider's own coordinates.
  float valueAt(float x) const;
  // Each move of the thumb by a finger (not setValue), and the finger lifting inside or outside.
  void onValueChanged(std::function<void(float)> action) { changed_ = std::move(action); }
  void onTouchUp(std::function<void(float)> action) { up_ = std::move(action); }

  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchBegan(eng::Vec2 p) override;
  void touchMoved(eng::Vec2 p) override;
  void touchEnded(eng::Vec2 p) override;
  void touchCancelled() override { tracking_ = false; }

 private:
  void follow(eng::Vec2 p);
  float min_ = 0, max_ = 1, value_ = 0;
  bool tracking_ = false;
  std::function<void(float)> changed_, up_;
};

// A row of segments with a title each, at most one selected (-1: none). A tap selects the
// segment under it and reports it; a tap on the segment already selected reports nothing.
class SegmentedControl : public View {
 public:
  explicit SegmentedControl(std::vector<std::string> items = {}, eng::Rect frame = {0, 0, 0, 30});
  static fnd::RefPtr<SegmentedControl> create(std::vector<std::string> items, eng::Rect frame) {
    return fnd::makeRef<SegmentedControl>(std::move(items), frame);
  }
  Kind kind() const override { return Kind::Segmented; }
  // Replaces the segments; none is selected.
  void setItems(std::vector<std::string> items);
  const std::vector<std::string>& items() const { return items_; }
  size_t numberOfSegments() const { return items_.size(); }
  // An index outside the segments selects none.
  void setSelectedSegmentIndex(int index);
  int selectedSegmentIndex() const { return selected_; }
  // The segment under a point of the control's own coordinates (-1 outside).
  int segmentAt(eng::Vec2 p) const;
  void setTintColor(eng::Color4B c) { tint_ = c; }
  void onValueChanged(std::function<void(int)> action) { action_ = std::move(action); }

  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchEnded(eng::Vec2 p) override;

 private:
  eng::text::TextRequest titleRequest(size_t index, float segmentWidth);
  std::vector<std::string> items_;
  std::vector<TextCache> titles_;
  std::vector<float> fitted_;  // the title sizes that fit segments of fittedWidth_
  float fittedWidth_ = -1;
  int selected_ = -1;
  eng::Color4B tint_ = {0, 110, 225, 255};
  std::function<void(int)> action_;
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
