#pragma once
// EventPage: what the limited-event pages (entry, top, previous result, ranking) share. A page is a
// layer over its opener: the opener takes no input while the page shows and takes it again when
// the page goes. The page draws on a node the size of "background01.jpg", centred in the window,
// and places its pieces in fractions of that picture; its buttons sit in one menu at the page's
// lower-left corner. While a server request runs, a spinner over a dimmed screen (the loading
// overlay) shows and the buttons ignore taps.

#include <functional>
#include <optional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Value.h"
#include "ui/Controls.h"

class EventPage : public VLUILayer {
 public:
  static constexpr int kLoadingZ = 9995;
  static constexpr int kDialogZ = 999;
  static constexpr int kConnectionErrorZ = 2999;
  static constexpr int kOverlayZ = 5999;
  static constexpr int kOverlayTag = 95;
  static constexpr eng::Color3B kBlack{0, 0, 0};
  static constexpr eng::Color3B kWhite{255, 255, 255};

  ~EventPage() override;

  eng::Node* base() const { return base_.get(); }
  eng::Sprite* background() const { return background_.get(); }
  eng::Menu* menu() const { return menu_.get(); }
  bool isLoading() const { return nowLoadingBG_ != nullptr; }
  // The dialog shown now (failure or question), if any.
  VLUILayer* dialog() const { return dialog_.get(); }

  void enableLayer();
  void disableLayer();
  void beginNowLoading();
  void endNowLoading();
  // The program-wide dialog at z 999 whose OK runs `ok` on the page.
  void beginAlertMessage(const std::optional<std::string>& title, const std::optional<std::string>& content,
                         std::function<void()> ok);
  // The connection-error dialog over the page saying what failed (`content`, localized), with
  // "Try again" running `retry` and "Back" running `back` on the page.
  void beginRetryMessage(const std::string& content, std::function<void()> retry, std::function<void()> back);
  // The player's points did not come: `label` (their value) says so, in place of "---", and a
  // dialog offers to ask again (`retry`).
  void pointsNotLoaded(eng::TextLabel* label, std::function<void()> retry);
  // Closes the page: platform controls laid over the engine's view go, then the page.
  virtual void quitLayer();
  void onExit() override;

  // --- what the pages show alike ---
  // The record's text under `stem` + the player's language suffix ("_en", "_ja", "_ko", `zh`).
  static std::optional<std::string> languageText(const fnd::Value& record, const std::string& stem,
                                                 const std::string& zh = "zh");
  // "period: start ~ end" in the device's time zone ("yyyy/M/d" for Japanese, else "M/d/yyyy").
  static std::string periodText(const fnd::Value& record);
  // The rank line: "limited_event10" with the rank, "limited_event11" for rank 0.
  static std::string rankText(int rank);
  // Sets the player's rank from a rank reply (the row of the player's code): false for a reply that
  // is not a list. The download date is renewed for a list.
  static bool takeOwnRank(const std::optional<fnd::Value>& reply);

 protected:
  // Builds the page over the opener: textures, the opener's input off, a black screen (opacity
  // 135 on a pad, opaque on a phone), the page node with its background and the menu.
  bool initPage(VLUILayer* opener);
  // The same with another picture under the page and another screen colour; `fallback` is the
  // page's size when the picture is missing.
  bool initFrame(VLUILayer* opener, const std::string& backgroundName, eng::Color4B screen, eng::Size fallback);
  // A point of the page in fractions of the background's size.
  eng::Vec2 at(float fx, float fy) const;
  eng::Size pageSize() const;
  // An image button in the page's menu: pressed picture 1.1 times larger, an optional black text
  // of `textSize` at `textAt` on it (centred when textAt is not given). Its action runs only while
  // the page takes input and shows no loading overlay.
  eng::ImageMenuItem* addButton(const std::string& file, int tag, std::function<void()> action,
                                const std::optional<std::string>& text = std::nullopt, float textSize = 18,
                                std::optional<eng::Vec2> textAt = std::nullopt);
  // The close button, 28 points left of and 27 points below the page's top-right corner on a pad,
  // the window's on a phone.
  eng::ImageMenuItem* addCloseButton(int tag);
  // A bordered label on the page.
  eng::TextLabel* addOutlined(const std::string& text, float size, eng::Color3B textColor, eng::Color3B border,
                              eng::Vec2 anchor, eng::Vec2 where, int z);
  eng::TextLabel* addPlain(const std::string& text, float size, eng::Color3B color, eng::Vec2 anchor, eng::Vec2 where,
                           int z);
  eng::Sprite* addPicture(const std::string& name, eng::Vec2 where, int z);
  // Runs the work only while the page takes input (the buttons' gate).
  bool acting() const { return isInputEnabled() && !isLoading(); }

  fnd::RefPtr<eng::Node> base_;
  fnd::RefPtr<eng::Sprite> background_;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::ColorLayer> nowLoadingBG_;
  fnd::RefPtr<ui::ActivityIndicator> kurukuru_;
  fnd::RefPtr<VLUILayer> dialog_;
};
