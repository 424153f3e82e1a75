#pragma once
// VLUIFriendSerchLayer: a friend request by the other player's six-letter user code. The code is
// typed in a platform text field (full-width letters and small letters are folded to capitals for
// the test), shown on the code button, and sent with the add type "invite_code"; the game
// server's reply is told by the friend-request dialogs the farm visit uses.
//
// While it lives, a built screen observes the application's social-network login-state
// notification: each change says whether the player is now logged in ("n118", and the friends are
// asked for) or not ("n119"), and tells the opening world map that loading is done.
#include <string>

#include "Social/SocialUi.h"
#include "UILayers/VLUILayer.h"
#include "engine/TextLabel.h"
#include "ui/Controls.h"

class VLUIFriendSerchLayer : public VLUILayer, public ui::TextField::Delegate {
 public:
  static fnd::RefPtr<VLUIFriendSerchLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  ~VLUIFriendSerchLayer() override;
  const char* kindName() const override { return "VLUIFriendSerchLayer"; }

  bool prepareMyCode();
  void startInputText();
  void finishInputText();
  void pushAdd();
  bool inviteFriend();
  void pushCancel();
  void startconnectionError();
  // The social-network login state changed.
  void FB35sessionStateChanged();

  // The text field's delegate.
  bool shouldChange(ui::TextField& field, size_t utf16Loc, size_t utf16Len, const std::string& repl) override;
  bool shouldReturn(ui::TextField& field) override;
  void didEndEditing(ui::TextField& field) override;
  void didCancelEditing(ui::TextField& field) override;
  // Whether a typed text may stand: at most 6 characters, every one a letter once folded.
  static bool acceptable(const std::string& text);

  void onExit() override;

  const std::string& myCode() const { return myCode_.code; }
  bool isBuilt() const { return built_; }
  eng::TextLabel* codeLabel() const { return labelCodeAdd_.get(); }
  ui::TextField* textField() const { return myText_.get(); }

 private:
  void removeField();
  social::OwnCode myCode_;
  bool built_ = false;
  fnd::RefPtr<eng::TextLabel> labelCodeAdd_;
  fnd::RefPtr<ui::TextField> myText_;
  eng::Rect textPos_;
};
