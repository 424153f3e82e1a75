#pragma once
// PopupSelectorActions: what the placement tool bar (PopupSelector) asks of the farm it floats on:
// the actions behind its buttons, and the player and game-server client its sell button reads.
// The farm's placement answers it. The tool bar holds it weakly, through lifetime(): once that
// lifetime has ended, a late press reaches nothing.

class NetworkClass;
class User;
namespace eng {
class Node;
}  // namespace eng
namespace fnd {
class Lifetime;
}  // namespace fnd

class PopupSelectorActions {
 public:
  virtual void btnAcceptCallback(eng::Node* sender) = 0;
  virtual void superCancelCallback(eng::Node* sender) = 0;
  virtual void btnFlipCallback(eng::Node* sender) = 0;
  virtual void btnWareHouseCallback(eng::Node* sender) = 0;
  // The sell button's answers: ask before selling, or drop a placement not paid yet.
  virtual void sellCheckWindowMake() = 0;
  virtual void changeDefaultMode() = 0;
  virtual void windowMake() = 0;
  // Null when the farm has none; the tool bar then uses the application's.
  virtual User* user() const = 0;
  virtual NetworkClass* network() const = 0;
  // The actions can be called while this lifetime lasts.
  virtual const fnd::Lifetime& lifetime() const = 0;

 protected:
  ~PopupSelectorActions() = default;
};
