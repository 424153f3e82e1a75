#pragma once
// The bar across the top of a navigation controller's view: its title in the middle, in white
// on the bar's tint, and an optional bordered button at the right end (a "Done").
#include <functional>
#include <string>

#include "ui/Controls.h"

namespace ui {

class NavigationBar : public View {
 public:
  // The height of a landscape phone's bar.
  static constexpr float kHeight = 32;
  explicit NavigationBar(float width = 0);
  void setTitle(std::string title) { title_->setText(std::move(title)); }
  const std::string& title() const { return title_->text(); }
  void setTintColor(eng::Color4B c) { tint_ = c; }
  eng::Color4B tintColor() const { return tint_; }
  // The button at the right end with its title and action; an empty title takes it away.
  void setRightButton(const std::string& title, std::function<void()> action);
  Button* rightButton() const { return right_.get(); }
  void draw(UIRenderer& r, eng::Rect hostFrame) override;

 protected:
  void layoutChanged() override;

 private:
  fnd::RefPtr<Label> title_;
  fnd::RefPtr<Button> right_;
  eng::Color4B tint_ = {110, 132, 162, 255};
};

}  // namespace ui
