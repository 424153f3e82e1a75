#pragma once
// Platform views laid over the engine's view (the controls are in ui/Controls.h). Frames are in view coordinates (points, origin top left),
// relative to the superview. The host (EngineHostView) is the root every screen adds to; it
// draws its subviews after the scene each frame and sees every touch before the engine does:
// a touch that begins on a visible view goes to that view and never to the engine.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/TextLayout.h"
#include "engine/Texture.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Ref.h"

namespace eng {
class AppWindow;
class RenderContext;
}

namespace ui {

class View;
class AlertView;
class TextField;

// Draws in view coordinates onto the engine's render context (world points, origin bottom left).
class UIRenderer {
 public:
  UIRenderer(eng::RenderContext& ctx, float viewHeight) : ctx_(ctx), height_(viewHeight) {}
  void fillRect(const eng::Rect& viewRect, eng::Color4B color);
  void strokeRect(const eng::Rect& viewRect, eng::Color4B color, float width = 1);
  // A texture of text (white coverage) drawn with its top left at `topLeft`, tinted by `color`.
  void drawText(const eng::Texture& text, eng::Vec2 topLeft, eng::Color4B color);
  void pushClip(const eng::Rect& viewRect);
  void popClip();
  // Multiplies every colour's alpha (a view's alpha applies to its subviews too).
  void setAlpha(float a) { alpha_ = a; }
  float alpha() const { return alpha_; }
  // Squeezes later drawing horizontally towards the line x = pivot (view coordinates) by `scale`
  // (1 draws as given, 0 flattens onto the line): a page folding onto its spine. Rectangles stay
  // rectangles, text is squeezed with them.
  void setHorizontalFold(float pivot, float scale) { foldPivot_ = pivot; foldScale_ = scale; }
  void clearHorizontalFold() { foldPivot_ = 0; foldScale_ = 1; }
  // A rectangle shaded from `left` at its left edge to `right` at its right edge.
  void fillHorizontalGradient(const eng::Rect& viewRect, eng::Color4B left, eng::Color4B right);

 private:
  eng::Color4B faded(eng::Color4B c) const;
  float foldX(float x) const { return foldPivot_ + (x - foldPivot_) * foldScale_; }
  // The rectangle as drawn under the fold (its left and right edges in order).
  eng::Rect folded(const eng::Rect& r) const;
  eng::RenderContext& ctx_;
  float height_;
  float alpha_ = 1;
  float foldPivot_ = 0, foldScale_ = 1;
};

// Pixels per point of the director's screen (1 when it has none).
float viewPixelScale();

// Rendered text for views: a texture made once per (text, font, size, width, alignment).
class TextCache {
 public:
  const eng::Texture* get(const eng::text::TextRequest& request);
  eng::Size size(const eng::text::TextRequest& request);

 private:
  std::string key_;
  fnd::RefPtr<eng::Texture> texture_;
  eng::Size size_;
  bool made_ = false;
};

class View : public fnd::Ref {
 public:
  enum class Kind { Plain, TextField, TextView, Button, Switch, Slider, Segmented, ActivityIndicator, WebView, ImageView, Host };

  View() = default;
  explicit View(eng::Rect frame) : frame_(frame) {}
  ~View() override;
  static fnd::RefPtr<View> create(eng::Rect frame = {}) { return fnd::makeRef<View>(frame); }

  virtual Kind kind() const { return Kind::Plain; }
  void setFrame(eng::Rect frame) { frame_ = frame; layoutChanged(); }
  eng::Rect frame() const { return frame_; }
  eng::Rect bounds() const { return {{0, 0}, frame_.size}; }
  void setCenter(eng::Vec2 c);
  eng::Vec2 center() const;
  void setHidden(bool h) { hidden_ = h; }
  bool isHidden() const { return hidden_; }
  void setAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
  float alpha() const { return alpha_; }
  void setBackgroundColor(eng::Color4B c) { background_ = c; }
  eng::Color4B backgroundColor() const { return background_; }
  void setTag(int t) { tag_ = t; }
  int tag() const { return tag_; }
  void setUserInteractionEnabled(bool on) { interactive_ = on; }
  bool isUserInteractionEnabled() const { return interactive_; }
  // Subviews are drawn cut to this view's bounds (off by default: subviews may draw outside).
  void setClipsToBounds(bool on) { clips_ = on; }
  bool clipsToBounds() const { return clips_; }
  // A control takes its own touches even inside a view that tracks touches itself (a page that
  // turns, a table that scrolls): buttons, switches, sliders, segmented controls, text fields.
  bool isControl() const;

  // Adding a view that has a superview moves it; the newest subview is drawn last (on top).
  void addSubview(View* view);
  void removeFromSuperview();
  void bringSubviewToFront(View* view);
  // This view or the first descendant (depth first, in subview order) with the tag.
  View* viewWithTag(int tag) const;
  const std::vector<fnd::RefPtr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  // Every descendant of type T, depth first in subview order.
  template <class T>
  std::vector<T*> descendantsOfType() const {
    std::vector<T*> out;
    walk([&](View& v) { if (auto* t = dynamic_cast<T*>(&v)) out.push_back(t); });
    return out;
  }
  void walk(const std::function<void(View&)>& visit) const;

  // Frame in the host's coordinates (the sum of the superviews' origins).
  eng::Rect frameInHost() const;
  eng::Vec2 convertFromHost(eng::Vec2 hostPoint) const;
  // Shown: not hidden, alpha above 0.01, and so are all superviews.
  bool isShown() const;
  // The deepest shown, interactive view under a point in this view's coordinates.
  virtual View* hitTest(eng::Vec2 localPoint);
  virtual bool pointInside(eng::Vec2 localPoint) const;

  // Draws the background then the content, then the subviews (cut to the bounds when the view
  // clips them).
  void drawTree(UIRenderer& r, eng::Vec2 origin);
  virtual void draw(UIRenderer& r, eng::Rect hostFrame);

  // Touches in this view's coordinates; a view that answers began gets the rest of the touch.
  virtual void touchBegan(eng::Vec2) {}
  virtual void touchMoved(eng::Vec2) {}
  virtual void touchEnded(eng::Vec2) {}
  virtual void touchCancelled() {}
  // Text input, for the first responder.
  virtual void insertText(const std::string&) {}
  virtual void deleteBackward() {}
  virtual void returnKey() {}

 protected:
  virtual void layoutChanged() {}

 private:
  eng::Rect frame_;
  bool hidden_ = false;
  float alpha_ = 1;
  eng::Color4B background_ = {0, 0, 0, 0};
  int tag_ = 0;
  bool interactive_ = true;
  bool clips_ = false;
  std::vector<fnd::RefPtr<View>> subviews_;
  View* superview_ = nullptr;
};

// The engine's own view, the root of every platform view (the window's size).
class EngineHostView : public View {
 public:
  static EngineHostView& shared();
  Kind kind() const override { return Kind::Host; }

  // Registers the drawing and the touch routing with the director (again after Director::reset),
  // and sizes the host to the director's window.
  void attach();
  // Sends the window's keyboard and text events to the first responder (the window's listener);
  // SDL's text input runs while a text field is the first responder.
  void attachWindow(eng::AppWindow& window);
  // Drops every subview, the alerts, the first responder and the touches in flight.
  void reset();

  // The touch routing (what the engine view calls first); true keeps the touch from the engine.
  bool routeTouch(eng::TouchPhase phase, int id, eng::Vec2 viewPoint);
  // An SDL event (const SDL_Event*): text input, backspace and return for the first responder.
  // True when consumed. AppWindow::setEventListener can call this.
  bool handleSDLEvent(const void* sdlEvent);
  // Keystrokes by hand (tests, scripted input), for the first responder; false when the key went
  // nowhere (no first responder, or an alert in front of it).
  bool typeText(const std::string& utf8);
  bool typeBackspace();
  bool typeReturn();
  // Escape: the text field being edited ends its editing without sending; else a visible alert's
  // cancel button is pressed (its only button when it has no cancel); else the engine's top
  // window's close button (TouchDispatcher::dispatchEscape). False when it went nowhere.
  bool typeEscape();

  View* firstResponder() const { return responder_; }
  void setFirstResponder(View* v);

  // The alert on screen, if any, and those waiting behind it.
  AlertView* visibleAlert() const;
  size_t queuedAlerts() const;

  // Draws every shown subview and the visible alert.
  void drawOverlay(eng::RenderContext& ctx);

 private:
  friend class AlertView;
  EngineHostView();
  void showAlert(AlertView* a);
  void alertDismissed(AlertView* a);

  View* responder_ = nullptr;
  std::vector<fnd::RefPtr<AlertView>> alerts_;  // front is on screen
  std::map<int, fnd::RefPtr<View>> tracking_;   // touch id -> view that took it
  std::map<int, bool> swallowed_;               // touches taken by an alert
};

}  // namespace ui
