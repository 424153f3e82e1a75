#pragma once
// MyDragableMyspriteArray: the foods chosen on the food selection, in plate order, at most three.
// Each is a copy of a card's food standing on its plate picture at one of the table's plate
// places; the screen drags them to swap or take them off.

#include <array>
#include <vector>

#include "MiniGame/MyFood.h"
#include "engine/Touch.h"

class MyDragableMyspriteArray {
 public:
  static constexpr size_t kPlates = 3;
  static constexpr int kFoodZ = -103;
  static constexpr int kPlateZ = -104;

  // Stores the places, the layer the foods stand on (not owned: the layer owns this array) and the
  // kind, and measures the plate's distance below its food.
  void initParameter(const std::array<eng::Vec2, kPlates>& places, eng::Node* targetLayer, int winType);
  void setParameter(const std::array<eng::Vec2, kPlates>& places, eng::Node* targetLayer, int winType);
  // Puts every food on its place, its plate behind it.
  void updatePostion();
  // The first food other than `except` under the touch, or null.
  MyFood* getSelectedObjectFromTouchExcept(const eng::Touch& touch, const MyFood* except) const;
  MyFood* foodAt(eng::Vec2 layerPoint, const MyFood* except) const;

  // False (nothing added) once three foods are chosen.
  bool addObject(fnd::RefPtr<MyFood> food);
  void removeObject(const MyFood* food);
  void exchange(const MyFood* a, const MyFood* b);
  int indexOf(const MyFood* food) const;
  size_t count() const { return foods_.size(); }
  const std::vector<fnd::RefPtr<MyFood>>& foods() const { return foods_; }

  eng::Node* targetLayer() const { return targetLayer_; }
  eng::Vec2 placeHolder(size_t i) const { return i < kPlates ? placeHolder_[i] : eng::Vec2{}; }
  float plateDistance() const { return plateDistance_; }

 private:
  std::vector<fnd::RefPtr<MyFood>> foods_;
  std::array<eng::Vec2, kPlates> placeHolder_{};
  eng::Node* targetLayer_ = nullptr;
  int windowType_ = 0;
  float plateDistance_ = 0;
};
