#pragma once
// What the title, options, help and credits screens build alike: a new scene holding a screen, a
// picture button whose pressed picture is the same one larger and moved, the sound of a button.
#include <string_view>

#include "engine/Menu.h"
#include "engine/Node.h"
#include "foundation/Ref.h"

namespace frontend {

// A new engine scene holding `layer` at z 0, tag 0.
fnd::RefPtr<eng::Scene> sceneWith(eng::Node* layer);
// Replaces the running scene, without a transition, by a new scene holding `layer`.
void replaceWith(eng::Node* layer);
// Goes back to a new title scene, without a transition.
void backToTitle();
// A button of a picture (the loaded sheets first, then the files): pressed, the same picture at `pressedScale` moved by
// `shift`.
fnd::RefPtr<eng::MenuItem> pictureButton(std::string_view frame, float pressedScale, eng::Vec2 shift,
                                         eng::MenuItem::Callback tap);
void play(std::string_view effect);
// The sprite sheets of the title and the screens it opens (loaded once; again does nothing new).
void loadTitleSheets();

}  // namespace frontend
