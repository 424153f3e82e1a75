#pragma once
// What the mini-game's menu, stage selection, food selection and practice round build alike: the
// table background, buttons whose pressed picture is the same one grown and shifted, the swaying
// go and back arrows, the one message box of tag 60, the question before leaving, and the way back
// to the farm with its music.

#include <functional>
#include <string>
#include <string_view>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace selection {

constexpr int kMessageTag = 60;
constexpr int kMessageZ = 1000;
constexpr int kQuestionZ = 255;
constexpr eng::Color3B kPressedTint{180, 180, 180};
constexpr eng::Color3B kDisabledTint{80, 80, 80};
constexpr eng::Color3B kWhite{255, 255, 255};

// The selection screens' name for VLUtil::pictureOrEmpty: the picture of a frame or file, or an
// empty sprite when it is found nowhere (logged by the resolver).
fnd::RefPtr<eng::Sprite> picture(std::string_view name);
// "background01.jpg" centred and "table01.png" standing at the bottom centre of `on` (window
// sized), both scaled to the window height, at the given z orders. Gives that scale. With a
// `tableTop` above 0 the table is scaled instead so that its top edge lies at that height.
float addTableBackground(eng::Node& on, eng::Size win, int backgroundZ, int tableZ, int backgroundTag = 0, float tableTop = 0);
// A button of one picture whose pressed image is the picture grown by `grow` and moved by `shift`.
fnd::RefPtr<eng::ImageMenuItem> pictureButton(std::string_view file, float grow, eng::Vec2 shift,
                                              eng::MenuItem::Callback tap);
// The go arrow "minigame_arrow.png": pressed tinted (180, 180, 180), disabled (80, 80, 80);
// flipped for the back arrow.
fnd::RefPtr<eng::ImageMenuItem> arrowButton(bool flipped, eng::MenuItem::Callback tap);
// Moves the node by dx over 0.5 s with sine easing and back, forever.
void sway(eng::Node& node, float dx);
// The scroll arrows "back01.png" at the left edge and "next01.png" at the right, at 0.4 of the
// height, swaying 4 points sideways, added to `layer` at z.
struct ScrollArrows {
  fnd::RefPtr<eng::Sprite> left, right;
};
ScrollArrows addScrollArrows(eng::Node& layer, eng::Size win, int z);
// The one message box over `layer` (z 1000, tag 60); `onClose` runs when it closes. No second
// box while one shows. The caller has turned its input off.
void showMessage(VLUILayer& layer, const std::string& titleKey, const std::string& textKey, std::function<void()> onClose);
// The question "mini_text21" / "mini_text22" with Yes/No swapped, z 255: Yes runs `onYes`;
// `onClose` runs whenever it goes.
void askToLeave(VLUILayer& layer, std::function<void()> onYes, std::function<void()> onClose);
// A new farm scene through a 1.4 s fade through white, the music fading out meanwhile and the
// farm music starting. False (logged) when the farm cannot be built: the caller stays.
bool leaveToFarm();
// The music fades by 0.025 every 0.05 s on `host` (from its present volume), stops, and the farm
// music starts; with sounds off the music just stops.
void fadeToFarmMusic(eng::Node& host);
// The scene replaced by `next` through a 1.4 s fade through white.
void fadeToScene(eng::Scene* next);

}  // namespace selection
