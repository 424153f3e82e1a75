#pragma once
// A modal alert over everything: a title, a message and a row (or column) of buttons. While one
// is on screen it takes every touch, whether on its box or not; alerts shown while another is up
// wait their turn and appear, in order, as each is dismissed. Button index 0 is the cancel button
// when there is one, then the other buttons in order.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "foundation/Ref.h"
#include "ui/View.h"

namespace ui {

class AlertView : public fnd::Ref {
 public:
  using Delegate = std::function<void(AlertView&, int index)>;
  AlertView(std::string title, std::string message, std::optional<std::string> cancel,
            std::vector<std::string> others, Delegate delegate = {});
  static fnd::RefPtr<AlertView> create(std::string title, std::string message, std::optional<std::string> cancel,
                                       std::vector<std::string> others, Delegate delegate = {}) {
    return fnd::makeRef<AlertView>(std::move(title), std::move(message), std::move(cancel), std::move(others),
                                   std::move(delegate));
  }

  void setTag(int t) { tag_ = t; }
  int tag() const { return tag_; }
  void setDelegate(Delegate d) { delegate_ = std::move(d); }
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  int numberOfButtons() const { return int(buttons_.size()); }
  const std::string& buttonTitle(int index) const { return buttons_.at(size_t(index)); }
  int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }

  // Puts the alert on screen, or in the queue behind the one showing. Showing twice does nothing.
  void show();
  // Takes the alert off screen (or out of the queue) and calls the delegate with the index.
  void dismissWithClickedButtonIndex(int index, bool animated = true);
  bool isVisible() const;

  // Layout in view coordinates for the host's window size (the box and each button).
  eng::Rect boxFrame() const;
  eng::Rect buttonFrame(int index) const;
  // The box's fill colour (opaque).
  static constexpr eng::Color4B kBoxColor = {32, 48, 96, 255};

  void draw(UIRenderer& r);
  // A touch that began on a button and ends on it presses that button.
  void touch(eng::TouchPhase phase, int id, eng::Vec2 p);

 private:
  void layout() const;
  std::string title_, message_;
  std::vector<std::string> buttons_;
  bool hasCancel_ = false;
  Delegate delegate_;
  int tag_ = 0;
  bool shown_ = false;  // on screen or queued
  int pressed_ = -1, pressId_ = -1;
  mutable bool laidOut_ = false;
  mutable eng::Rect box_;
  mutable std::vector<eng::Rect> buttonRects_;
  mutable float titleH_ = 0, messageH_ = 0;
  TextCache titleText_, messageText_;
  std::vector<TextCache> buttonText_;
};

}  // namespace ui
