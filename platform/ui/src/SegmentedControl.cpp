// The segmented control: equal segments side by side, the selected one filled with the tint.
#include <cmath>

#include "ui/Controls.h"

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

namespace {
constexpr float kTitleSize = 13, kSmallestTitleSize = 8;
}

SegmentedControl::SegmentedControl(std::vector<std::string> items, Rect frame) : View(frame) { setItems(std::move(items)); }

void SegmentedControl::setItems(std::vector<std::string> items) {
  items_ = std::move(items);
  titles_.assign(items_.size(), TextCache{});
  fittedWidth_ = -1;
  selected_ = -1;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  selected_ = index >= 0 && size_t(index) < items_.size() ? index : -1;
}

int SegmentedControl::segmentAt(Vec2 p) const {
  if (items_.empty() || !pointInside(p)) return -1;
  const float width = frame().size.width / float(items_.size());
  return std::min(int(items_.size()) - 1, int(std::floor(p.x / width)));
}

void SegmentedControl::touchEnded(Vec2 p) {
  const int index = segmentAt(p);
  if (index < 0 || index == selected_) return;
  selected_ = index;
  if (action_) {
    auto action = action_;
    fnd::RefPtr<SegmentedControl> keep(this);
    action(index);
  }
}

eng::text::TextRequest SegmentedControl::titleRequest(size_t i, float width) {
  eng::text::TextRequest q;
  q.text = items_[i];
  q.font = "Helvetica-Bold";
  q.scale = viewPixelScale();
  q.fontSize = kTitleSize;
  // A title wider than its segment is drawn smaller, down to a floor; measured once a width.
  if (fittedWidth_ != width) {
    fittedWidth_ = width;
    fitted_.assign(items_.size(), 0);
  }
  if (fitted_[i] == 0) {
    while (q.fontSize > kSmallestTitleSize && eng::text::measure(q).width > width - 4) q.fontSize -= 1;
    fitted_[i] = q.fontSize;
  }
  q.fontSize = fitted_[i];
  return q;
}

void SegmentedControl::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  if (items_.empty()) return;
  const float width = f.size.width / float(items_.size());
  r.fillRect(f, {252, 252, 252, 255});
  for (size_t i = 0; i < items_.size(); ++i) {
    const Rect seg{f.minX() + width * float(i), f.minY(), width, f.size.height};
    const bool on = int(i) == selected_;
    if (on) r.fillRect(seg, tint_);
    if (i > 0) r.fillRect({seg.minX(), seg.minY(), 1, seg.size.height}, {160, 160, 160, 255});
    eng::text::TextRequest q = titleRequest(i, width);
    const eng::Size s = titles_[i].size(q);
    if (const eng::Texture* t = titles_[i].get(q)) {
      r.pushClip(seg);
      r.drawText(*t, {seg.midX() - s.width / 2, seg.midY() - s.height / 2},
                 on ? Color4B{255, 255, 255, 255} : Color4B{70, 70, 70, 255});
      r.popClip();
    }
  }
  r.strokeRect(f, {140, 140, 140, 255});
}

}  // namespace ui
